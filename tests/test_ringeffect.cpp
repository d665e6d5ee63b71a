// Ring effect: the check order (and the refused flags without a ring size), the ring geometry of
// both size modes, turned sources worked by hand, the edge modes on a corner centre, the seed,
// and a host's own answer to a stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

// A 24-bit picture whose pixel (x, y) holds red x, green y and blue 7, so every source shows.
void FillCoordinates(TestBitmap& b) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  for (int y = 0; y < b->Height; ++y) {
    for (int x = 0; x < b->Width; ++x) {
      row[x * 3 + 0] = static_cast<uint8_t>(x);
      row[x * 3 + 1] = static_cast<uint8_t>(y);
      row[x * 3 + 2] = 7;
    }
    PxBitmapSetRow(b.get(), y, row.data());
  }
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << c.r << "," << c.g << "," << c.b;
}

Rgb At(TestBitmap& b, int x, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
}

TEST(RingEffect, ChecksInOrder) {
  // 40 x 30 upright (the effect turns the caller's view back): D = 50, so sizes 2 .. 50 and
  // counts 1 .. 25.
  const struct {
    const char* what;
    int32_t cx, cy;
    uint32_t size, count, seed;
    int32_t angle;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"valid", 15, 20, 5, 4, 1, 0, 0x100, STATUS_OK},
      {"centre on the right and bottom edges", 40, 30, 5, 4, 1, 0, 0x100, STATUS_OK},
      {"centre left", -1, 20, 5, 4, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"centre below", 15, 31, 5, 4, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"seed 501", 15, 20, 5, 4, 501, 0, 0x100, STATUS_BAD_PARAMETER},
      {"flags 0x213", 15, 20, 5, 4, 1, 0, 0x213, STATUS_BAD_PARAMETER},
      {"angle 18001", 15, 20, 5, 4, 1, 18001, 0x110, STATUS_BAD_PARAMETER},
      {"angle -18000", 15, 20, 5, 4, 1, -18000, 0x110, STATUS_OK},
      {"size 1", 15, 20, 1, 4, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"size past the diagonal", 15, 20, 51, 4, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"size the diagonal", 15, 20, 50, 4, 1, 0, 0x200, STATUS_OK},
      {"count 0", 15, 20, 5, 0, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"count past half the diagonal", 15, 20, 5, 26, 1, 0, 0x100, STATUS_BAD_PARAMETER},
      {"no ring width and no outer radius", 15, 20, 5, 4, 1, 0, 0x13, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(40, 30, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    LeakCheck leaks;
    EXPECT_EQ(
        Px_RingEffectBitmap(b.get(), c.cx, c.cy, c.size, c.count, c.seed, 0, c.angle, c.flags),
        c.expected);
    EXPECT_EQ(b->ViewPerspective, 6);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  EXPECT_EQ(Px_RingEffectBitmap(nullptr, 1, 1, 5, 4, 1, 0, 0, 0x100), STATUS_NULL_BITMAP);
}

// 101 x 101, centre (50, 50), every ring turned half round (progressive step 18000 turns ring i
// by (i + 1) x 180 degrees, so even rings by 180 and odd ones by 360).
TEST(RingEffect, RingWidthFromTheOuterRadius) {
  const struct {
    uint32_t size, count;
    int width;
  } cases[] = {
      {100, 4, 20},  // 100 / 5 = 20
      {100, 60, 2},  // 100 / 61 = 1, raised to 2; then 100 rings
  };
  for (const auto& c : cases) {
    TestBitmap b(101, 101, 24);
    FillCoordinates(b);
    ASSERT_EQ(Px_RingEffectBitmap(b.get(), 50, 50, c.size, c.count, 0, 0, 18000, 0x210), STATUS_OK);
    EXPECT_EQ(At(b, 50 + c.width - 1, 50), (Rgb{50 + c.width - 1, 50, 7}))
        << "inside the first ring";
    // Ring 0 at distance `width` turns by 180 degrees: the source is the mirror point.
    EXPECT_EQ(At(b, 50 + c.width, 50), (Rgb{50 - c.width, 50, 7})) << c.size << "/" << c.count;
  }
}

TEST(RingEffect, ProgressiveAnglesWorkedByHand) {
  // Rings 10 wide round (50, 50), step 15 degrees: ring 0 turns by 15, ring 1 by 30.
  TestBitmap b(101, 101, 24);
  FillCoordinates(b);
  ASSERT_EQ(Px_RingEffectBitmap(b.get(), 50, 50, 10, 3, 0, 0, 1500, 0x110), STATUS_OK);
  // (65, 50): d = 15, ring 0; source (50 + 15 cos 15, 50 + 15 sin 15) = (64.49, 53.88) -> (64, 53).
  EXPECT_EQ(At(b, 65, 50), (Rgb{64, 53, 7}));
  // (75, 50): d = 25, ring 1; source (50 + 25 cos 30, 50 + 25 sin 30) = (71.65, 62.5) -> (71, 62).
  EXPECT_EQ(At(b, 75, 50), (Rgb{71, 62, 7}));
  // (50, 30): d = 20, ring 1; source (50 + 20 sin 30, 50 - 20 cos 30) = (60, 32.68), but the
  // degree constant 3.1415926535 / 180 makes sin 30 a hair below 1/2: 59.99999999 -> (59, 32).
  EXPECT_EQ(At(b, 50, 30), (Rgb{59, 32, 7}));
  // The disc inside the first ring and everything past the outermost ring (40) stay.
  EXPECT_EQ(At(b, 55, 55), (Rgb{55, 55, 7}));
  EXPECT_EQ(At(b, 50, 9), (Rgb{50, 9, 7}));
  EXPECT_EQ(At(b, 95, 95), (Rgb{95, 95, 7}));
}

TEST(RingEffect, EdgeModesOnACornerCentre) {
  // Centre (0, 0), rings 5 wide, turned by 90 degrees. (7, 0) takes (0, 7), inside the picture;
  // (0, 7) would take (-7, 0), outside it.
  const struct {
    uint32_t edge;
    Rgb expected;
  } cases[] = {
      {0, {0x11, 0x22, 0x33}},  // the fill colour
      {1, {0, 0, 7}},           // the nearest pixel of the ring area: (0, 0)
      {2, {0, 7, 7}},           // unchanged
      {3, {0, 0, 7}},           // as 1
  };
  for (const auto& c : cases) {
    TestBitmap b(30, 30, 24);
    FillCoordinates(b);
    ASSERT_EQ(Px_RingEffectBitmap(b.get(), 0, 0, 5, 3, 0, 0x332211, 9000, 0x110 | c.edge),
              STATUS_OK);
    EXPECT_EQ(At(b, 7, 0), (Rgb{0, 7, 7})) << "edge " << c.edge;
    EXPECT_EQ(At(b, 0, 7), c.expected) << "edge " << c.edge;
  }
}

TEST(RingEffect, FillColourOnGrayRows) {
  const struct {
    int32_t bpp, order;
    COLORREF fill;
    int expected;
  } cases[] = {
      {8, PX_ORDER_RGB, 0x0000FF, 64},                   // (2 x 255 + 4) >> 3
      {16, PX_ORDER_GRAY, 0x0000FF, 64 * 257},           // the same, times 257
      {16, PX_ORDER_GRAY, (1u << 26) | 0x1234, 0x1234},  // a 16-bit level given directly
  };
  for (const auto& c : cases) {
    TestBitmap b(30, 30, c.bpp, c.order);
    ASSERT_EQ(Px_RingEffectBitmap(b.get(), 0, 0, 5, 3, 0, c.fill, 9000, 0x110), STATUS_OK);
    const int level = c.bpp == 8 ? pxtest::Gray(b, 0, 7) : pxtest::Gray16(b, 0, 7);
    EXPECT_EQ(level, c.expected) << c.bpp;
  }
}

TEST(RingEffect, TheSameSeedTurnsTheSameWay) {
  TestBitmap a(60, 50, 24), b(60, 50, 24), c(60, 50, 24);
  a.FillPattern();
  b.FillPattern();
  c.FillPattern();
  const std::vector<uint8_t> before = a.Snapshot();
  ASSERT_EQ(Px_RingEffectBitmap(a.get(), 30, 25, 4, 6, 9, 0, 0, 0x101), STATUS_OK);
  ASSERT_EQ(Px_RingEffectBitmap(b.get(), 30, 25, 4, 6, 9, 0, 0, 0x101), STATUS_OK);
  ASSERT_EQ(Px_RingEffectBitmap(c.get(), 30, 25, 4, 6, 10, 0, 0, 0x101), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
  EXPECT_NE(a.Snapshot(), before);
  EXPECT_NE(a.Snapshot(), c.Snapshot());
}

TEST(RingEffect, AHostStopReturnsTheHostsAnswer) {
  TestBitmap b(40, 30, 24);
  b.FillPattern();
  LeakCheck leaks;
  ProgressRecorder progress(2, 5);
  EXPECT_EQ(Px_RingEffectBitmap(b.get(), 20, 15, 3, 4, 1, 0, 0, 0x100), 5);
  EXPECT_EQ(leaks.NewBlocks(), "");
}

}  // namespace
