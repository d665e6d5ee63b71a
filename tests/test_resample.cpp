// Whole-bitmap operations of the platform layer that the light effects brought: resizing in its
// three modes, the gray conversion, the screen merge of CombineBitmaps and the palette query.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "support/bitmaps.h"

using pxtest::AllFormats;
using pxtest::FillGray;
using pxtest::Format;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

namespace {

// One 24-bit pixel in host order (ColorOrder RGB: red first).
struct Rgb8 {
  uint8_t r, g, b;
};

void SetRgb(TestBitmap& b, int x, int y, Rgb8 c) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  row[static_cast<size_t>(x) * 3 + 0] = c.r;
  row[static_cast<size_t>(x) * 3 + 1] = c.g;
  row[static_cast<size_t>(x) * 3 + 2] = c.b;
  PxBitmapSetRow(b.get(), y, row.data());
}

Rgb8 GetRgb(TestBitmap& b, int x, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  const uint8_t* p = &row[static_cast<size_t>(x) * 3];
  return Rgb8{p[0], p[1], p[2]};
}

std::vector<int> GrayRow(TestBitmap& b, int y) {
  std::vector<int> out;
  for (int x = 0; x < b->Width; ++x) out.push_back(Gray(b, x, y));
  return out;
}

// A flat picture stays flat and keeps its exact colour (alpha included) in every format and
// mode, shrinking and enlarging: the weights of every new pixel sum to one.
TEST(ResizeBitmap, FlatPictureKeepsItsValueInEveryFormatAndMode) {
  for (const Format& f : AllFormats()) {
    for (int32_t mode : {0, 2, 4}) {
      for (auto size : {std::pair{5, 3}, std::pair{29, 17}}) {
        SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode) + " to " +
                     std::to_string(size.first) + "x" + std::to_string(size.second));
        TestBitmap b(11, 7, f);
        const int32_t rowBytes = PxBitmapRowBytes(b.get());
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        // 12-bit levels stay within 0..4095: 0x0321 in every 16-bit sample, 0x21 in every byte.
        const bool wide = f.bitsPerPixel == 12 || f.bitsPerPixel == 16 || f.bitsPerPixel >= 48;
        auto flat = [wide](size_t i) { return wide && i % 2 ? 0x03 : 0x21; };
        for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(flat(i));
        for (int y = 0; y < b->Height; ++y) PxBitmapSetRow(b.get(), y, row.data());
        ASSERT_EQ(ResizeBitmap(b.get(), size.first, size.second, mode), STATUS_OK);
        ASSERT_EQ(b->Width, size.first);
        ASSERT_EQ(b->Height, size.second);
        std::vector<uint8_t> out(static_cast<size_t>(PxBitmapRowBytes(b.get())));
        for (int y = 0; y < b->Height; ++y) {
          PxBitmapGetRow(b.get(), y, out.data());
          for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], flat(i)) << "row " << y;
        }
      }
    }
  }
}

// Enlarging a two-pixel row 0, 255 to four pixels. New centres fall at old positions -0.25, 0.25,
// 0.75 and 1.25 (centre = (o + 0.5) x 2 / 4 - 0.5).
// - box: each new pixel takes the old pixel under its centre: 0 0 255 255;
// - linear: 0.25 lies a quarter of the way from 0 to 255: 63.75 + 0.5 -> 64; 0.75 -> 191.75 ->
//   191; the outer two clamp to the edge pixels;
// - cubic: symmetric, and without the overshoot a sharper cubic would give beyond 0 and 255.
TEST(ResizeBitmap, EnlargingARowByHand) {
  const struct {
    int32_t mode;
    std::vector<int> expected;
  } cases[] = {{0, {0, 0, 255, 255}}, {2, {0, 64, 191, 255}}};
  for (const auto& c : cases) {
    TestBitmap b(2, 1, 8);
    FillGray(b, [](int x, int) { return x ? 255 : 0; });
    ASSERT_EQ(ResizeBitmap(b.get(), 4, 1, c.mode), STATUS_OK);
    EXPECT_EQ(GrayRow(b, 0), c.expected) << "mode " << c.mode;
  }
  TestBitmap b(2, 1, 8);
  FillGray(b, [](int x, int) { return x ? 255 : 0; });
  ASSERT_EQ(ResizeBitmap(b.get(), 4, 1, 4), STATUS_OK);
  const std::vector<int> cubic = GrayRow(b, 0);
  EXPECT_EQ(cubic[0] + cubic[3], 255);
  EXPECT_EQ(cubic[1] + cubic[2], 255);
  EXPECT_LT(cubic[1], 128);
  EXPECT_GT(cubic[1], cubic[0]);
}

// A one-pixel checkerboard holds nothing a smaller picture can show: shrunk, it must come out an
// even mid gray, not a pattern of its own (what sampling every k-th pixel would give). The edge
// pixels repeat beyond the picture, which tilts the balance a little in the outermost ring.
TEST(ResizeBitmap, ShrinkingAveragesInsteadOfAliasing) {
  const struct {
    int32_t mode, size, tolerance;
  } cases[] = {{0, 16, 1}, {2, 16, 1}, {4, 16, 1}, {2, 21, 12}, {4, 21, 12}, {2, 5, 6}};
  for (const auto& c : cases) {
    TestBitmap b(64, 64, 8);
    FillGray(b, [](int x, int y) { return (x + y) % 2 ? 255 : 0; });
    ASSERT_EQ(ResizeBitmap(b.get(), c.size, c.size, c.mode), STATUS_OK);
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) {
        const bool edge = x == 0 || y == 0 || x == c.size - 1 || y == c.size - 1;
        ASSERT_NEAR(Gray(b, x, y), 128, edge ? c.tolerance + 8 : c.tolerance)
            << "mode " << c.mode << " size " << c.size << " at " << x << "," << y;
      }
  }
}

TEST(ResizeBitmap, ZeroSizesRefusalsAndRecord) {
  TestBitmap b(6, 4, 24);
  b.FillPattern();
  EXPECT_EQ(ResizeBitmap(b.get(), -1, 4, 4), STATUS_BAD_PARAMETER);
  EXPECT_EQ(ResizeBitmap(b.get(), 4, 4, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(ResizeBitmap(b.get(), 4, 4, 3), STATUS_BAD_PARAMETER);
  EXPECT_EQ(ResizeBitmap(nullptr, 4, 4, 4), STATUS_NULL_BITMAP);
  EXPECT_EQ(b->Width, 6);
  // To nothing and back: a zero size is an allocated bitmap without pixels, and enlarging it
  // gives black.
  ASSERT_EQ(ResizeBitmap(b.get(), 0, 4, 4), STATUS_OK);
  EXPECT_EQ(b->Width, 0);
  EXPECT_EQ(b->Height, 4);
  EXPECT_TRUE(b->Flags & PX_BITMAP_ALLOCATED);
  ASSERT_EQ(ResizeBitmap(b.get(), 3, 2, 2), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), std::vector<uint8_t>(18, 0));
  TestBitmap unallocated(3, 3, 24);
  unallocated->Flags &= ~PX_BITMAP_ALLOCATED;
  EXPECT_EQ(ResizeBitmap(unallocated.get(), 4, 4, 4), STATUS_BAD_BITMAP);
  unallocated->Flags |= PX_BITMAP_ALLOCATED;
}

// Resizing a turned view resizes the picture as that view shows it, and the region follows.
TEST(ResizeBitmap, WorksOnTheViewAndScalesTheRegion) {
  TestBitmap upright(9, 5, 24), turned(9, 5, 24);
  upright.FillPattern(3);
  turned.FillPattern(3);
  const RECT left{0, 0, 4, 5};
  ASSERT_EQ(PxSetRegionRect(upright.get(), &left), STATUS_OK);
  ASSERT_EQ(PxSetRegionRect(turned.get(), &left), STATUS_OK);
  ASSERT_EQ(PxSetViewPerspective(turned.get(), 6), STATUS_OK);
  ASSERT_EQ(ResizeBitmap(upright.get(), 18, 10, 4), STATUS_OK);
  ASSERT_EQ(ResizeBitmap(turned.get(), 10, 18, 4), STATUS_OK);
  EXPECT_EQ(turned->ViewPerspective, 6);
  ASSERT_EQ(PxSetViewPerspective(turned.get(), 1), STATUS_OK);
  EXPECT_EQ(turned.Snapshot(), upright.Snapshot());
  RECT bounds;
  GetRegionBounds(upright.get(), nullptr, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 8);
  EXPECT_EQ(bounds.bottom, 10);
  GetRegionBounds(turned.get(), nullptr, &bounds);
  EXPECT_EQ(bounds.right, 8);
  EXPECT_EQ(bounds.bottom, 10);
}

// (2R + 5G + B + 4) >> 3 of R 200, G 100, B 50 is 954 >> 3 = 119; at 48 bits the samples are
// 257 times larger and the 16-bit level 30519 keeps 119 as its high byte.
TEST(ConvertToGray, LevelsFormatViewAndRegion) {
  for (int32_t bpp : {24, 48}) {
    TestBitmap b(5, 3, bpp);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
    for (int x = 0; x < 5; ++x)
      for (int s = 0; s < 3; ++s) {
        const uint32_t v8 = s == 0 ? 200 : s == 1 ? 100 : 50;
        if (bpp == 24) {
          row[static_cast<size_t>(x) * 3 + s] = static_cast<uint8_t>(v8);
        } else {
          const uint16_t v = static_cast<uint16_t>(v8 * 257);
          std::memcpy(&row[(static_cast<size_t>(x) * 3 + s) * 2], &v, 2);
        }
      }
    for (int y = 0; y < 3; ++y) PxBitmapSetRow(b.get(), y, row.data());
    const RECT r{1, 0, 3, 2};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    RECT before;
    GetRegionBounds(b.get(), nullptr, &before);
    ASSERT_EQ(ConvertToGray(b.get(), 8), STATUS_OK);
    EXPECT_EQ(b->BitsPerPixel, 8);
    EXPECT_EQ(IsGrayscaleBitmap(b.get()), 1);
    EXPECT_EQ(b->ViewPerspective, 6);
    EXPECT_EQ(b->Width, 3);
    EXPECT_EQ(Gray(b, 2, 4), 119);
    RowAccess* ctx = nullptr;
    ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
    EXPECT_EQ(RowChannels(ctx), 1);
    EXPECT_EQ(RowBitsPerChannel(ctx), 8);
    CloseRowAccess(ctx);
    RECT after;
    GetRegionBounds(b.get(), nullptr, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(RECT)), 0);
  }
  TestBitmap g(2, 2, 8);
  FillGray(g, [](int, int) { return 200; });
  ASSERT_EQ(ConvertToGray(g.get(), 16), STATUS_OK);
  EXPECT_EQ(g->BitsPerPixel, 16);
  EXPECT_EQ(g->ColorOrder, PX_ORDER_GRAY);
  EXPECT_EQ(pxtest::Gray16(g, 1, 1), 200 * 257);
  EXPECT_EQ(ConvertToGray(g.get(), 12), STATUS_BAD_PARAMETER);
}

// Screen: t + ((255 - t) x s + 127) / 255. t 100, s 128: 100 + (19840 + 127) / 255 = 178.
TEST(CombineBitmaps, ScreenByHand) {
  const struct {
    int t, s, expected;
  } cases[] = {{100, 0, 100}, {100, 255, 255}, {100, 128, 178}, {0, 77, 77}, {255, 3, 255}};
  for (const auto& c : cases) {
    TestBitmap target(1, 1, 8), source(1, 1, 8);
    FillGray(target, [&](int, int) { return c.t; });
    FillGray(source, [&](int, int) { return c.s; });
    ASSERT_EQ(CombineBitmaps(target.get(), 0, 0, 1, 1, source.get(), 0, 0, kCombineScreen),
              STATUS_OK);
    EXPECT_EQ(Gray(target, 0, 0), c.expected) << c.t << " screen " << c.s;
  }
}

// The merge is clipped against both bitmaps: the 3 x 3 source placed at (-1, 2) of a 6 x 4
// target, read from its own (1, 0), reaches target columns 0..1 (source 2, then off the source
// at 3) and rows 2..3; every source pixel is white, so exactly those pixels turn white.
TEST(CombineBitmaps, ClipsAgainstBothBitmapsAndKeepsToTheRegion) {
  TestBitmap target(6, 4, 8), source(3, 3, 8);
  FillGray(target, [](int, int) { return 10; });
  FillGray(source, [](int, int) { return 255; });
  ASSERT_EQ(CombineBitmaps(target.get(), -1, 2, 6, 4, source.get(), 1, 0, kCombineScreen),
            STATUS_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(Gray(target, x, y), (x == 0 && y >= 2) ? 255 : 10) << x << "," << y;
  // Wholly outside either bitmap: nothing changes and nothing fails.
  EXPECT_EQ(CombineBitmaps(target.get(), 6, 0, 5, 5, source.get(), 0, 0, kCombineScreen),
            STATUS_OK);
  EXPECT_EQ(CombineBitmaps(target.get(), 0, 0, 5, 5, source.get(), 3, 0, kCombineScreen),
            STATUS_OK);
  EXPECT_EQ(CombineBitmaps(target.get(), 0, 0, 5, 5, source.get(), 0, 0, 0x7777),
            STATUS_BAD_PARAMETER);

  TestBitmap masked(4, 1, 8);
  FillGray(masked, [](int, int) { return 10; });
  const RECT r{1, 0, 3, 1};
  ASSERT_EQ(PxSetRegionRect(masked.get(), &r), STATUS_OK);
  ASSERT_EQ(CombineBitmaps(masked.get(), 0, 0, 4, 1, source.get(), 0, 0, kCombineScreen),
            STATUS_OK);
  EXPECT_EQ(GrayRow(masked, 0), (std::vector<int>{10, 255, 255, 10}));
}

// Formats convert on the way: a red source over a gray target gives the red's gray level
// (2 x 255 + 4) >> 3 = 64, and an 8-bit gray source over a 48-bit target lights all three
// channels by the level times 257.
TEST(CombineBitmaps, ConvertsBetweenFormats) {
  TestBitmap gray(1, 1, 8), red(1, 1, 24);
  FillGray(gray, [](int, int) { return 0; });
  SetRgb(red, 0, 0, Rgb8{255, 0, 0});
  ASSERT_EQ(CombineBitmaps(gray.get(), 0, 0, 1, 1, red.get(), 0, 0, kCombineScreen), STATUS_OK);
  EXPECT_EQ(Gray(gray, 0, 0), 64);

  TestBitmap wide(1, 1, 48), level(1, 1, 8);
  FillGray(level, [](int, int) { return 100; });
  ASSERT_EQ(CombineBitmaps(wide.get(), 0, 0, 1, 1, level.get(), 0, 0, kCombineScreen), STATUS_OK);
  const std::vector<uint8_t> px = wide.Snapshot();
  for (int s = 0; s < 3; ++s) {
    uint16_t v;
    std::memcpy(&v, &px[static_cast<size_t>(s) * 2], 2);
    EXPECT_EQ(v, 100 * 257);
  }
  TestBitmap colour(1, 1, 24);
  SetRgb(colour, 0, 0, Rgb8{10, 20, 30});
  ASSERT_EQ(CombineBitmaps(colour.get(), 0, 0, 1, 1, level.get(), 0, 0, kCombineScreen), STATUS_OK);
  const Rgb8 lit = GetRgb(colour, 0, 0);
  // 10 + (245 x 100 + 127) / 255 = 10 + 96 = 106; 20 + 92 = 112; 30 + 88 = 118.
  EXPECT_EQ(lit.r, 106);
  EXPECT_EQ(lit.g, 112);
  EXPECT_EQ(lit.b, 118);
}

// Each allocation of the three operations can fail: the failure is reported, nothing is left
// allocated and the bitmap is still the one it was.
TEST(ResampleOperations, EveryAllocationCanFail) {
  const struct {
    const char* name;
    std::function<int32_t(BitmapRecord*, BitmapRecord*)> run;
  } cases[] = {
      {"ResizeBitmap", [](BitmapRecord* b, BitmapRecord*) { return ResizeBitmap(b, 13, 4, 4); }},
      {"ConvertToGray", [](BitmapRecord* b, BitmapRecord*) { return ConvertToGray(b, 8); }},
      {"CombineBitmaps",
       [](BitmapRecord* b, BitmapRecord* s) {
         return CombineBitmaps(b, 1, 1, 5, 5, s, 0, 0, kCombineScreen);
       }},
  };
  for (const auto& c : cases) {
    for (unsigned k = 1;; ++k) {
      SCOPED_TRACE(std::string(c.name) + " allocation " + std::to_string(k));
      TestBitmap b(7, 5, 24), s(3, 3, 8);
      b.FillPattern();
      FillGray(s, [](int x, int) { return 40 * x; });
      const RECT r{1, 1, 6, 4};
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
      const std::vector<uint8_t> before = b.Snapshot();
      LeakCheck leaks;
      TrackedFailAllocation(k);
      const int32_t status = c.run(b.get(), s.get());
      const bool reached = !TrackedFailurePending();
      TrackedFailAllocation(0);
      if (!reached) {
        EXPECT_EQ(status, STATUS_OK);
        break;
      }
      EXPECT_EQ(leaks.NewBlocks(), "");
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(b->Width, 7);
      EXPECT_EQ(b->BitsPerPixel, 24);
      EXPECT_EQ(b.Snapshot(), before);
      if (::testing::Test::HasFailure() || k > 100) break;
    }
  }
}

TEST(GetBitmapPalette, GrayRampOrZeros) {
  RGBQUAD palette[256];
  TestBitmap gray(2, 2, 8), colour(2, 2, 24);
  ASSERT_EQ(GetBitmapPalette(gray.get(), 0, 256, palette), STATUS_OK);
  EXPECT_EQ(palette[0].rgbRed, 0);
  EXPECT_EQ(palette[200].rgbRed, 200);
  EXPECT_EQ(palette[200].rgbGreen, 200);
  EXPECT_EQ(palette[200].rgbBlue, 200);
  ASSERT_EQ(GetBitmapPalette(colour.get(), 0, 256, palette), STATUS_OK);
  EXPECT_EQ(palette[200].rgbRed, 0);
  // A bitmap created with no rows is a valid, allocated bitmap that reads nothing.
  BitmapRecord empty;
  ASSERT_EQ(CreateBitmap(&empty, 176, 1, 520, 0, 24, PX_ORDER_BGR, palette, 1, 0, 0), STATUS_OK);
  EXPECT_TRUE(empty.Flags & PX_BITMAP_ALLOCATED);
  EXPECT_EQ(FillBitmap(&empty, 0), STATUS_OK);
  ASSERT_EQ(ResizeBitmap(&empty, 4, 3, 4), STATUS_OK);
  EXPECT_EQ(empty.Height, 3);
  FreeBitmap(&empty);
}

}  // namespace
