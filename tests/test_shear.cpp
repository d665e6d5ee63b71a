// Free-hand shear: the check order and the unchanged shortcuts, the shift and the two-tap blend
// worked by hand on a ramp (both signs, the edge modes, the bitmap's inclusive right bound),
// the curve spread down the rectangle, a curve of one value, empty and one-pixel-wide
// pictures, the direction of the vertical shear, a caller's turned view, the fill colour at
// every depth, progress over a region, the working memory and the same geometry at both depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::FillTwins;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

constexpr uint32_t kFill = 0x00, kRepeat = 0x01, kKeep = 0x02, kColumns = 0x10;

struct ShearCall {
  std::vector<int32_t> curve{0, 600, -400};
  bool nullCurve = false;
  std::optional<int32_t> count;  // the curve's size unless given
  uint32_t strength = 50;
  COLORREF fill = 0;
  uint32_t flags = kRepeat;
  int32_t Run(BitmapRecord* b) const {
    return Px_FreeHandShearBitmap(b, nullCurve ? nullptr : curve.data(),
                                  count ? *count : static_cast<int32_t>(curve.size()), strength,
                                  fill, flags);
  }
};

TEST(FreeHandShear, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(TestBitmap&, ShearCall&)> prepare;
    int32_t expected;
    bool changes;
  };
  const Case cases[] = {
      {"size before format",
       [](TestBitmap& b, ShearCall&) {
         b->StructSize = 175;
         b->ColorOrder = PX_ORDER_GRAY;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE, false},
      {"format before storage",
       [](TestBitmap& b, ShearCall&) {
         b->ColorOrder = PX_ORDER_GRAY;
         b->BitsPerPixel = 32;
         b->Flags |= PX_BITMAP_REFUSED_STORAGE;
       },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage before strength",
       [](TestBitmap& b, ShearCall& c) {
         b->Flags |= PX_BITMAP_REFUSED_STORAGE;
         c.strength = 101;
       },
       STATUS_UNSUPPORTED_STORAGE, false},
      {"strength 101 before the curve",
       [](TestBitmap&, ShearCall& c) {
         c.strength = 101;
         c.curve = {1001};
       },
       STATUS_BAD_PARAMETER, false},
      {"strength 0 with a curve out of range",
       [](TestBitmap&, ShearCall& c) {
         c.strength = 0;
         c.curve = {0, 5000};
       },
       STATUS_OK, false},
      {"strength 0 with no curve",
       [](TestBitmap&, ShearCall& c) {
         c.strength = 0;
         c.nullCurve = true;
         c.count = 4;
       },
       STATUS_OK, false},
      {"strength 0 with unknown flags",
       [](TestBitmap&, ShearCall& c) {
         c.strength = 0;
         c.flags = 0x23;
       },
       STATUS_OK, false},
      {"no curve for four values",
       [](TestBitmap&, ShearCall& c) {
         c.nullCurve = true;
         c.count = 4;
       },
       STATUS_BAD_PARAMETER, false},
      {"no curve and no values",
       [](TestBitmap&, ShearCall& c) {
         c.nullCurve = true;
         c.count = 0;
       },
       STATUS_OK, false},
      {"a value of 1001",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {0, 1001};
       },
       STATUS_BAD_PARAMETER, false},
      {"a value of -1001",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {-1001, 0};
       },
       STATUS_BAD_PARAMETER, false},
      {"the most negative value", [](TestBitmap&, ShearCall& c) { c.curve = {INT32_MIN}; },
       STATUS_BAD_PARAMETER, false},
      {"values beyond count are not read",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {300, 5000};
         c.count = 1;
       },
       STATUS_OK, true},
      {"a flat curve",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {0, 0, 0};
       },
       STATUS_OK, false},
      {"count 0", [](TestBitmap&, ShearCall& c) { c.count = 0; }, STATUS_OK, false},
      {"negative count", [](TestBitmap&, ShearCall& c) { c.count = -5; }, STATUS_OK, false},
      {"a flat curve with unknown flags",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {0};
         c.flags = 0x23;
       },
       STATUS_OK, false},
      {"the curve before the flags",
       [](TestBitmap&, ShearCall& c) {
         c.curve = {1001};
         c.flags = 0x23;
       },
       STATUS_BAD_PARAMETER, false},
      {"direction 0x20", [](TestBitmap&, ShearCall& c) { c.flags = 0x21; }, STATUS_BAD_PARAMETER,
       false},
      {"edge mode 3", [](TestBitmap&, ShearCall& c) { c.flags = 0x03; }, STATUS_BAD_PARAMETER,
       false},
      {"edge mode 15 with columns", [](TestBitmap&, ShearCall& c) { c.flags = 0x1F; },
       STATUS_BAD_PARAMETER, false},
      {"bits from 8 not examined", [](TestBitmap&, ShearCall& c) { c.flags = 0xFFFFFF12u; },
       STATUS_OK, true},
      {"columns", [](TestBitmap&, ShearCall& c) { c.flags = kColumns | kFill; }, STATUS_OK, true},
      // No allocated test of its own: the row access refuses an empty record.
      {"unallocated", [](TestBitmap& b, ShearCall&) { pxtest::Unallocate(b); }, STATUS_BAD_BITMAP,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(16, 12, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    const BitmapRecord saved = *b.get();
    ShearCall call;
    c.prepare(b, call);
    LeakCheck leaks;
    EXPECT_EQ(call.Run(b.get()), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    b->StructSize = saved.StructSize;
    b->ColorOrder = saved.ColorOrder;
    b->BitsPerPixel = saved.BitsPerPixel;
    b->Flags = saved.Flags;
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_FreeHandShearBitmap(nullptr, nullptr, 0, 0, 0, 0), STATUS_NULL_BITMAP);
}

// The shortcuts stand for a whole pass: the host's answer to the 100 percent they report is
// the result.
TEST(FreeHandShear, UnchangedShortcutsReturnTheHostsAnswer) {
  for (bool flat : {false, true}) {
    TestBitmap b(16, 12, 24);
    ShearCall call;
    if (flat)
      call.curve = {0, 0};
    else
      call.strength = 0;
    ProgressRecorder progress(1, 7);
    EXPECT_EQ(call.Run(b.get()), 7);
    EXPECT_EQ(progress.percents(), std::vector<int32_t>{100});
  }
}

// A 20 x 3 ramp, level 10x, shifted by a curve of one value: the shift range is half the
// rectangle's width (10), so 500 at strength 50 is 2.5 pixels and 1000 at strength 50 is 5. The
// weight entry k = 100 - trunc(frac x -100) puts a whole shift's weight on the second tap and
// a positive fraction f on the first, so positive shifts land one pixel short of d (a sample at
// x - d + 1) while negative ones land on x - d. 8 bits divide by 9990.
TEST(FreeHandShear, ShiftWorkedByHand) {
  const struct {
    const char* what;
    int32_t value;
    uint32_t edge;
    int x, expected;
  } cases[] = {
      {"+2.5: (s[8] + s[9]) / 2", 500, kFill, 10, 85},
      {"+2.5 at the left edge: (s[0] + s[1]) / 2", 500, kFill, 2, 5},
      {"+2.5 off the bitmap: the fill colour", 500, kFill, 1, 0x42},
      {"+2.5 off the bitmap: its own value", 500, kKeep, 1, 10},
      {"+2.5 off the bitmap: sampled at the edge", 500, kRepeat, 1, 5},
      {"-2.5: (s[12] + s[13]) / 2", -500, kFill, 10, 125},
      {"-2.5: one past the last column still counts as inside", -500, kFill, 18, 185},
      {"-2.5: two past it is outside", -500, kFill, 19, 0x42},
      {"-2.5 two past, repeated: the last pair", -500, kRepeat, 19, 185},
      {"+5: s[x - 4]", 1000, kFill, 10, 60},
      {"-5: s[x + 6]", -1000, kFill, 10, 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 3, 8);
    FillGray(b, [](int x, int) { return 10 * x; });
    ShearCall call;
    call.curve = {c.value};
    call.flags = c.edge;
    call.fill = 0x00424242;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Gray(b, c.x, y), c.expected) << "row " << y;
  }
}

// The curve spreads from the rectangle's top to its bottom: with {0, 1000} on 4 rows at full
// strength row j shifts by j / 4 of the range (10): 0, 2.5, 5, 7.5. The last value is only
// reached one row below the rectangle.
TEST(FreeHandShear, CurveSpreadDownTheRectangle) {
  TestBitmap b(20, 4, 8);
  FillGray(b, [](int x, int) { return 10 * x; });
  ShearCall call;
  call.curve = {0, 1000};
  call.strength = 100;
  call.flags = kFill;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  // At x = 12: shift 0 reads s[13]; 2.5 blends s[10], s[11]; 5 reads s[8]; 7.5 blends s[5], s[6].
  const int expected[4] = {130, 105, 80, 55};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Gray(b, 12, y), expected[y]) << "row " << y;
}

// The shift range and the rows come from the processed rectangle; the edge test from the
// bitmap, so a source left of a region but inside the bitmap is sampled.
TEST(FreeHandShear, RegionSetsTheRangeBitmapTheEdges) {
  TestBitmap b(40, 3, 8);
  FillGray(b, [](int x, int) { return 5 * x; });
  RECT r{10, 0, 20, 3};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  ShearCall call;
  call.curve = {500};  // 2.5 pixels of a range of 5
  call.strength = 100;
  call.flags = kFill;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(Gray(b, 10, 1), 42);  // (s[8] + s[9]) / 2 = 42.5
  EXPECT_EQ(Gray(b, 9, 1), 45);   // outside the region
  EXPECT_EQ(Gray(b, 20, 1), 100);
}

// A curve of one value is a constant shift: only that value is read.
TEST(FreeHandShear, OneValueIsReadAlone) {
  TestBitmap b(20, 6, 8);
  FillGray(b, [](int x, int) { return 10 * x; });
  std::vector<int32_t> one{1000};  // a block of exactly one value: a read past it shows
  ASSERT_EQ(Px_FreeHandShearBitmap(b.get(), one.data(), 1, 50, 0, kFill), STATUS_OK);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(Gray(b, 10, y), 60);
}

// An empty rectangle has no rows and a bitmap one pixel wide one column: neither reads outside
// what it has. Both taps of the narrow picture read its only column, so it keeps its value.
TEST(FreeHandShear, EmptyAndNarrowPictures) {
  {
    TestBitmap b(8, 6, 24);
    b.FillPattern();
    pxtest::EmptyRegion(b);
    const std::vector<uint8_t> before = b.Snapshot();
    EXPECT_EQ(ShearCall{}.Run(b.get()), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
  }
  // Shifts of +-0.5 (the whole range of a picture one pixel wide) weigh the taps 5000 and 5000.
  for (const auto& f : pxtest::AllFormats()) {
    for (uint32_t flags : {kRepeat, kFill, kKeep, kColumns | kRepeat}) {
      for (int32_t value : {1000, -1000}) {
        SCOPED_TRACE(std::string(f.name) + " flags " + std::to_string(flags) + " value " +
                     std::to_string(value));
        TestBitmap b(flags & kColumns ? 9 : 1, flags & kColumns ? 1 : 9, f);
        b.FillPattern(4);
        const std::vector<uint8_t> before = b.Snapshot();
        ShearCall call;
        call.curve = {value};
        call.strength = 100;
        call.flags = flags;
        EXPECT_EQ(call.Run(b.get()), STATUS_OK);
        EXPECT_EQ(b.Snapshot(), before);
      }
    }
  }
}

// The vertical shear runs in orientation 8, where each row is a picture column read from the
// bottom up. So a positive curve moves columns up, where the horizontal shear moves rows right:
// the transposed picture, mirrored top to bottom.
TEST(FreeHandShear, VerticalShearMovesColumnsUp) {
  const int A = 20, B = 5;  // the horizontal picture is A x B, the vertical one B x A
  auto level = [](int t) { return t == 10 ? 250 : 20; };
  TestBitmap h(A, B, 8), v(B, A, 8);
  FillGray(h, [&](int x, int) { return level(x); });
  FillGray(v, [&](int, int y) { return level(A - 1 - y); });
  ShearCall call;
  call.curve = {500};  // 2.5 pixels at strength 50 of a range of 10
  call.strength = 50;
  call.flags = kFill;
  ASSERT_EQ(call.Run(h.get()), STATUS_OK);
  call.flags = kColumns | kFill;
  ASSERT_EQ(call.Run(v.get()), STATUS_OK);
  EXPECT_EQ(v->ViewPerspective, 1);
  for (int i = 0; i < A; ++i)
    for (int j = 0; j < B; ++j) EXPECT_EQ(Gray(v, j, A - 1 - i), Gray(h, i, j)) << i << "," << j;
  // The bright line: column 10 of h lands on 11 and 12; row 9 of v lands on 8 and 7.
  EXPECT_EQ(Gray(h, 11, 0), 135);
  EXPECT_EQ(Gray(h, 12, 0), 135);
  EXPECT_EQ(Gray(v, 0, 8), 135);
  EXPECT_EQ(Gray(v, 0, 7), 135);
  EXPECT_EQ(Gray(v, 0, 10), 20);
}

// A caller's turned view gives the picture of the upright one, in both directions, and gets its
// own view back.
TEST(FreeHandShear, WorksOnTheUprightPicture) {
  for (uint32_t flags : {kRepeat, kColumns | kFill}) {
    for (int32_t perspective : {3, 5, 6, 8}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " view " + std::to_string(perspective));
      const RECT r{2, 3, 20, 14};
      ShearCall call;
      call.curve = {100, 900, -700, 300};
      call.strength = 80;
      call.fill = 0x3366CC;
      call.flags = flags;
      pxtest::ExpectViewGivesUprightPicture(64, 6, perspective, &r,
                                            [&](BitmapRecord* b) { return call.Run(b); });
    }
  }
}

// Edge mode 0 paints the fill colour as a working pixel: the gray level (2R + 5G + B + 4) >> 3
// on gray rows, 16-bit samples times 257. A shift of 10 leaves columns 0 to 9 with no source.
TEST(FreeHandShear, FillColourAtEveryDepth) {
  const COLORREF fill = 0x00336699;  // red 153, green 102, blue 51; gray level 108
  const std::vector<uint32_t> expected[] = {
      {108},
      {108 * 257 >> 4},
      {108 * 257},
      {153, 102, 51},
      {51, 102, 153},
      {153, 102, 51},
      {153 * 257, 102 * 257, 51 * 257},
      {153 * 257, 102 * 257, 51 * 257},
  };
  for (size_t index = 0; index < pxtest::AllFormats().size(); ++index) {
    const auto& f = pxtest::AllFormats()[index];
    SCOPED_TRACE(f.name);
    TestBitmap b(20, 3, f);
    b.FillPattern();
    ShearCall call;
    call.curve = {1000};
    call.strength = 100;
    call.fill = fill;
    call.flags = kFill;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
    PxBitmapGetRow(b.get(), 1, row.data());
    const bool wide = f.bitsPerPixel == 12 || f.bitsPerPixel == 16 || f.bitsPerPixel >= 48;
    const size_t at = 9 * (row.size() / 20);
    for (size_t k = 0; k < expected[index].size(); ++k) {
      uint32_t v = row[at + k];
      if (wide) v = static_cast<uint32_t>(row[at + 2 * k] | row[at + 2 * k + 1] << 8);
      EXPECT_EQ(v, expected[index][k]) << "sample " << k;
    }
  }
}

// Progress runs over the rows the pass writes: the region's rows, and for the vertical shear the
// region's columns, which are the rows of the turned view.
TEST(FreeHandShear, ProgressOverTheRegionsRows) {
  const struct {
    uint32_t flags;
    bool region;
    int rows;
  } cases[] = {{kRepeat, false, 12},
               {kRepeat, true, 5},
               {kColumns | kRepeat, false, 16},
               {kColumns | kRepeat, true, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.region ? " region" : ""));
    TestBitmap b(16, 12, 24);
    b.FillPattern();
    RECT r{4, 3, 13, 8};
    if (c.region) {
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    ProgressRecorder progress;
    ShearCall call;
    call.flags = c.flags;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(progress.calls(), c.rows);
    ASSERT_FALSE(progress.percents().empty());
    EXPECT_EQ(progress.percents().back(), 100);
  }
}

// Its own blocks while the pass runs: the shift table of one double per row of the rectangle and
// one more, the 200 two-tap weights and one fill pixel of three working samples (the row
// buffers come from the row access).
TEST(FreeHandShear, WorkingMemory) {
  const struct {
    int32_t bitsPerPixel, colorOrder, sampleBytes;
    bool region;
  } cases[] = {{8, PX_ORDER_RGB, 1, false},
               {16, PX_ORDER_GRAY, 2, true},
               {24, PX_ORDER_RGB, 1, true},
               {48, PX_ORDER_RGB, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitsPerPixel) + (c.region ? " bits, region" : " bits"));
    TestBitmap b(16, 12, c.bitsPerPixel, c.colorOrder);
    b.FillPattern();
    RECT r{4, 3, 13, 8};
    if (c.region) {
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    pxtest::BlocksDuringPass blocks("Common/Shear");
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(&pxtest::BlocksDuringPass::Take, &blocks, &oldCallback, &oldUserData);
    const int32_t status = ShearCall{}.Run(b.get());
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    const size_t rows = c.region ? 5 : 12;
    std::vector<size_t> expected = {(rows + 1) * sizeof(double), 200 * 2 * sizeof(uint32_t),
                                    static_cast<size_t>(3 * c.sampleBytes)};
    std::sort(expected.begin(), expected.end());
    std::sort(blocks.sizes.begin(), blocks.sizes.end());
    EXPECT_EQ(blocks.sizes, expected);
  }
}

TEST(FreeHandShear, SameGeometryAtBothDepths) {
  for (const bool gray : {false, true})
    for (uint32_t flags : {kFill, kRepeat, kKeep, kColumns | kFill, kColumns | kRepeat}) {
      SCOPED_TRACE(std::string(gray ? "gray " : "colour ") + std::to_string(flags));
      TestBitmap b24(31, 20, gray ? 8 : 24),
          b48(31, 20, gray ? 16 : 48, gray ? PX_ORDER_GRAY : PX_ORDER_RGB);
      FillTwins(b24, b48, 21);
      ShearCall call;
      call.curve = {0, 300, 1000, -250, -900, 100};
      call.strength = 70;
      call.flags = flags;
      call.fill = 0x3366CC;
      ASSERT_EQ(call.Run(b24.get()), STATUS_OK);
      ASSERT_EQ(call.Run(b48.get()), STATUS_OK);
      pxtest::ExpectSameGeometry(b24, b48);
    }
}

}  // namespace
