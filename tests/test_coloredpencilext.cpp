// Extended colored pencil: the check order of the export and its two pipelines, the progress
// percentages of each, a stop that leaves the picture as it was, the split and the merges that
// give the picture back when nothing is stroked or lined, gray rows split by their one sample,
// and the filters and merge codes the pipelines use, by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imageutil/imageutil.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

struct Call {
  uint32_t dimension = 3, gain = 12, threshold = 8, a = 300, b = 16, c = 150;
  int32_t angle = 4500;
  uint32_t flags = 0x01;
  int32_t Run(BitmapRecord* bmp) const {
    return Px_ColoredPencilBitmapExt(bmp, dimension, gain, threshold, a, b, c, angle, flags);
  }
};

TEST(ColoredPencilExt, ChecksInOrder) {
  const struct {
    const char* what;
    int32_t bpp, order;
    std::function<void(Call&)> change;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  } cases[] = {
      {"no pipeline", 24, PX_ORDER_RGB, [](Call& c) { c.flags = 0x10; }, pxtest::NoSetup,
       STATUS_BAD_PARAMETER},
      {"no flags", 24, PX_ORDER_RGB, [](Call& c) { c.flags = 0; }, pxtest::NoSetup,
       STATUS_BAD_PARAMETER},
      {"size", 24, PX_ORDER_RGB, [](Call&) {}, [](TestBitmap& b) { b->StructSize = 177; },
       STATUS_BAD_STRUCT_SIZE},
      {"storage", 24, PX_ORDER_RGB, [](Call& c) { c.threshold = 999; },
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE},
      {"threshold 256 at 24 bits", 24, PX_ORDER_RGB, [](Call& c) { c.threshold = 256; },
       pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"threshold 4095 at 12 bits", 12, PX_ORDER_GRAY, [](Call& c) { c.threshold = 4095; },
       pxtest::NoSetup, STATUS_OK},
      {"threshold 4096 at 12 bits", 12, PX_ORDER_GRAY, [](Call& c) { c.threshold = 4096; },
       pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"threshold 65535 at 48 bits", 48, PX_ORDER_RGB, [](Call& c) { c.threshold = 65535; },
       pxtest::NoSetup, STATUS_OK},
      {"value A 1001", 24, PX_ORDER_RGB, [](Call& c) { c.a = 1001; }, pxtest::NoSetup,
       STATUS_BAD_PARAMETER},
      {"value C 1001", 24, PX_ORDER_RGB, [](Call& c) { c.c = 1001; }, pxtest::NoSetup,
       STATUS_BAD_PARAMETER},
      {"angle 18001 in the short pipeline", 24, PX_ORDER_RGB,
       [](Call& c) {
         c.angle = 18001;
         c.flags = 0x02;
       },
       pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"angle 18001 not looked at in the full one", 24, PX_ORDER_RGB,
       [](Call& c) { c.angle = 18001; }, pxtest::NoSetup, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, c.bpp, c.order);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    Call call;
    c.change(call);
    pxtest::LeakCheck leaks;
    EXPECT_EQ(call.Run(b.get()), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  // A null bitmap is refused by the pipelines' checks, also when its picture was to be kept.
  for (uint32_t flags : {0x01u, 0x02u, 0x11u, 0x12u}) {
    Call call;
    call.flags = flags;
    EXPECT_EQ(call.Run(nullptr), STATUS_BAD_PARAMETER) << flags;
  }
}

TEST(ColoredPencilExt, ProgressOfEachPipeline) {
  const int h = 3;
  std::vector<int32_t> full = {5, 8, 10, 13, 15, 17, 20};
  for (int i = 0; i < h; ++i) full.push_back(20);
  for (int32_t p : {33, 35, 38, 40, 43, 45, 48, 50, 53, 55}) full.push_back(p);
  for (int i = 0; i < h; ++i) full.push_back(57);
  full.push_back(70);
  for (int i = 0; i < h; ++i) full.push_back(73);
  for (int32_t p : {85, 90, 95, 100}) full.push_back(p);
  const struct {
    uint32_t flags;
    std::vector<int32_t> want;
  } cases[] = {
      {0x02, {15, 30, 45, 60, 75, 90, 100}}, {0x12, {15, 30, 45, 60, 75, 90, 100}}, {0x01, full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    TestBitmap b(5, h, 24);
    b.FillPattern();
    Call call;
    call.flags = c.flags;
    pxtest::ProgressRecorder progress;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(progress.percents(), c.want);
  }
}

// The full pipeline writes the caller's picture only at its end: a stop before leaves it whole.
TEST(ColoredPencilExt, StopBeforeTheEndKeepsThePicture) {
  for (int stopAt : {1, 8, 20, 27}) {
    SCOPED_TRACE(stopAt);
    TestBitmap b(5, 3, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    pxtest::LeakCheck leaks;
    {
      pxtest::ProgressRecorder progress(stopAt, 3);
      EXPECT_EQ(Call().Run(b.get()), 3);
    }
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

// With no sharpening, no strokes and a glow of gain 0 (black: it darkens nothing), the split
// into dark and bright parts and their merge give back every pixel: a pixel goes to the part(s)
// its samples fall in and the brighter of the two is the pixel itself; black is black in both.
// On gray rows the split looks at the one sample only.
TEST(ColoredPencilExt, SplitAndMergeGiveThePictureBack) {
  for (const auto& f : pxtest::AllFormats()) {
    SCOPED_TRACE(f.name);
    TestBitmap b(7, 5, f);
    b.FillPattern();
    const auto before = b.Snapshot();
    Call call;
    call.gain = 0;
    call.a = call.b = call.c = 0;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
  }
}

// The short pipeline without sharpening or strokes, with a glow of dimension 1 (which leaves its
// copy as it is): the picture is darkened by its own light, t' = (t (255 - t) + 127) / 255, and
// with 0x10 mixed back with the kept original, (t' + t + 1) / 2. For t = 49: t' = 40, 45.
TEST(ColoredPencilExt, OriginalMixedBackIn) {
  for (uint32_t flags : {0x02u, 0x12u}) {
    SCOPED_TRACE(flags);
    TestBitmap b(4, 3, 8);
    FillGray(b, [](int x, int y) { return 40 * x + 30 * y + 9; });
    Call call;
    call.flags = flags;
    call.a = call.b = call.c = 0;
    call.dimension = 1;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        const int t = 40 * x + 30 * y + 9, dark = (t * (255 - t) + 127) / 255;
        EXPECT_EQ(Gray(b, x, y), flags & 0x10 ? (dark + t + 1) / 2 : dark) << x << "," << y;
      }
  }
}

// The filters and merges by hand.
TEST(ColoredPencilExt, FiltersAndMergesByHand) {
  // Sharpening 250: 100 among eight 10s: mean 20, 100 + (900 - 180) x 250 / 2250 = 180; the
  // corner 10 sees four samples repeated at the edge: 9 x 10 - (8 x 10 + 100) = -90 ->
  // 10 - 10 = 0.
  TestBitmap s(3, 3, 8);
  FillGray(s, [](int x, int y) { return x == 1 && y == 1 ? 100 : 10; });
  ASSERT_EQ(ApplyAmountFilter(s.get(), 250, 0), STATUS_OK);
  EXPECT_EQ(Gray(s, 1, 1), 180);
  EXPECT_EQ(Gray(s, 0, 0), 0);
  EXPECT_EQ(ApplyAmountFilter(s.get(), 1001, 0), STATUS_BAD_PARAMETER);
  // A stroke 2 long at 0 degrees: the mean of each pixel and its neighbours on the row.
  TestBitmap d(4, 1, 8);
  FillGray(d, [](int x, int) { return x == 1 ? 90 : 0; });
  ASSERT_EQ(ApplyDirectionalFilter(d.get(), 2, 0, 1), STATUS_OK);
  EXPECT_EQ(std::vector<int>({Gray(d, 0, 0), Gray(d, 1, 0), Gray(d, 2, 0), Gray(d, 3, 0)}),
            std::vector<int>({30, 30, 30, 0}));
  // At 90 degrees the same row only meets itself (rows above and below repeat it).
  TestBitmap v(4, 1, 8);
  FillGray(v, [](int x, int) { return x == 1 ? 90 : 0; });
  ASSERT_EQ(ApplyDirectionalFilter(v.get(), 2, 9000, 1), STATUS_OK);
  EXPECT_EQ(Gray(v, 1, 0), 90);
  // Merges: lighten max(200, 51) = 200; darken by light 200 x (255 - 51) / 255 = 160, by white
  // 0; mix (200 + 51 + 1) / 2 = 126.
  const struct {
    uint32_t op;
    int t0, t1;
  } merges[] = {
      {kCombineLighten, 200, 255}, {kCombineDarkenByLight, 160, 0}, {kCombineMix, 126, 228}};
  for (const auto& m : merges) {
    TestBitmap t(2, 1, 8), src(2, 1, 8);
    FillGray(t, [](int, int) { return 200; });
    FillGray(src, [](int x, int) { return x == 0 ? 51 : 255; });
    ASSERT_EQ(CombineBitmaps(t.get(), 0, 0, 2, 1, src.get(), 0, 0, m.op), STATUS_OK);
    EXPECT_EQ(Gray(t, 0, 0), m.t0) << m.op;
    EXPECT_EQ(Gray(t, 1, 0), m.t1) << m.op;
  }
}

}  // namespace
