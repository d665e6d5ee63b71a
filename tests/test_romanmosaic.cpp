// Roman mosaic: the check order (with the stone sizes that leave no room for the grout), the
// grid's stone columns worked by hand, a grout width of 1 that leaves nothing to chance, the
// grout disc round the rings' centre, gray grout on gray pictures, and a medallion without a ring.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

TEST(RomanMosaic, ChecksInOrder) {
  // 40 x 30: hw 20, hh 15, r = trunc(sqrt(625) + 1) / 2 = 13.
  const struct {
    const char* what;
    int32_t w;
    uint32_t sw, sh, grout, direction, threshold, flags;
    int32_t expected;
  } cases[] = {
      {"grid", 40, 5, 5, 2, 0, 0, 0x00, STATUS_OK},
      {"flags 0x23", 40, 5, 5, 2, 0, 0, 0x23, STATUS_BAD_PARAMETER},
      {"grid stone width 1", 40, 1, 5, 2, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"grid stone width hw", 40, 20, 5, 2, 0, 0, 0x00, STATUS_OK},
      {"grid stone width past hw", 40, 21, 5, 2, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"grid stone height past hh", 40, 5, 16, 2, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"rings stone width r", 40, 13, 99, 2, 0, 0, 0x01, STATUS_OK},
      {"rings stone width past r", 40, 14, 5, 2, 0, 0, 0x01, STATUS_BAD_PARAMETER},
      {"medallion stone height past hh", 40, 5, 16, 2, 0, 0, 0x02, STATUS_BAD_PARAMETER},
      {"grout 0", 40, 5, 5, 0, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"grout 16", 40, 5, 5, 16, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"shadow direction 8", 40, 5, 5, 2, 8, 0, 0x10, STATUS_BAD_PARAMETER},
      {"shadow threshold 256", 40, 5, 5, 2, 0, 256, 0x22, STATUS_BAD_PARAMETER},
      {"no shadow, no shadow checks", 40, 5, 5, 2, 8, 256, 0x01, STATUS_OK},
      {"layout 3 changes nothing", 40, 1, 1, 2, 0, 0, 0x03, STATUS_OK},
      // w = 34: hw - 15 = 2, so a stone of 2 takes the grout of 2 off and leaves no tile.
      {"stones that leave no room", 34, 2, 5, 2, 0, 0, 0x00, STATUS_BAD_PARAMETER},
      {"the same with less grout", 34, 2, 5, 1, 0, 0, 0x00, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(c.w, 30, 24);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    LeakCheck leaks;
    EXPECT_EQ(Px_RomanMosaicBitmap(b.get(), c.sw, c.sh, c.grout, c.direction, c.threshold, 0x102030,
                                   c.flags),
              c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.expected == STATUS_OK && (c.flags & 0xF) < 3);
  }
  TestBitmap b(40, 30, 32);
  b->ColorOrder = PX_ORDER_GRAY;
  EXPECT_EQ(Px_RomanMosaicBitmap(b.get(), 5, 5, 2, 0, 0, 0, 0), STATUS_UNSUPPORTED_FORMAT);
  b->ColorOrder = PX_ORDER_RGB;
  EXPECT_EQ(Px_RomanMosaicBitmap(nullptr, 5, 5, 2, 0, 0, 0, 0), STATUS_NULL_BITMAP);
}

// 100 x 100 gray of level 200, black grout, stones of 20 with grout 4: hw - 15 = 35, so the tile
// is 24, nx = 4 and remx = 4 (not above nx), offx = 2: stone columns start at 2, 26, 50 and 74
// plus an inset of 1 or 2 (J = 2) and end 1 or 2 before the next; the same down the rows.
TEST(RomanMosaic, GridStonesWorkedByHand) {
  for (uint32_t seed : {1u, 5u}) {
    TestBitmap b(100, 100, 8);
    FillGray(b, [](int, int) { return 200; });
    PxSeedRandom(seed);
    ASSERT_EQ(Px_RomanMosaicBitmap(b.get(), 20, 20, 4, 0, 0, 0, 0x00), STATUS_OK);
    for (int a : {0, 1, 2, 26, 50, 74, 98, 99})
      for (int t = 0; t < 100; ++t) {
        EXPECT_EQ(Gray(b, a, t), 0) << "grout column " << a << " row " << t;
        EXPECT_EQ(Gray(b, t, a), 0) << "grout row " << a << " column " << t;
      }
    for (int x : {5, 20, 30, 45, 55, 70, 78, 94})
      for (int y : {5, 20, 30, 45, 55, 70, 78, 94}) EXPECT_EQ(Gray(b, x, y), 200) << x << ", " << y;
  }
}

TEST(RomanMosaic, GroutOfOnePixelInsetsEveryStoneByOne) {
  // J = 1: every inset is 1 whatever the generator gives, so the grid comes out the same.
  TestBitmap a(60, 40, 24), b(60, 40, 24);
  a.FillPattern(5);
  b.FillPattern(5);
  PxSeedRandom(1);
  ASSERT_EQ(Px_RomanMosaicBitmap(a.get(), 6, 5, 1, 0, 0, 0x808080, 0x00), STATUS_OK);
  PxSeedRandom(2);
  ASSERT_EQ(Px_RomanMosaicBitmap(b.get(), 6, 5, 1, 0, 0, 0x808080, 0x00), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
}

TEST(RomanMosaic, RingsLeaveTheCentreDiscInGrout) {
  // Stones of 6 and grout 3 round (30, 20): the first ring starts at 6 + 3 from the centre, less
  // an inset of at most 3; a stone's inner edge is a chord (sagging 0.4 at radius 6), its corners
  // are floored and its outline is a pixel wide, so every pixel nearer than 3.5 shows the grout.
  // The rings go on to about half the diagonal, so most of the picture is stone.
  TestBitmap b(60, 40, 8);
  FillGray(b, [](int, int) { return 200; });
  ASSERT_EQ(Px_RomanMosaicBitmap(b.get(), 6, 6, 3, 0, 0, 0, 0x01), STATUS_OK);
  int stone = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      if (std::hypot(x - 30.0, y - 20.0) < 3.5) {
        EXPECT_EQ(Gray(b, x, y), 0) << x << ", " << y;
      }
      stone += Gray(b, x, y) == 200;
    }
  EXPECT_GT(stone, 60 * 40 / 3);
}

TEST(RomanMosaic, GrayPicturesGetGrayGrout) {
  // A red grout on a gray picture is its gray level (2 x 255 + 4) / 8 = 64, unscaled by depth
  // but widened to 16 bits by 257 like any 8-bit level.
  TestBitmap g8(40, 30, 8), g16(40, 30, 16, PX_ORDER_GRAY);
  ASSERT_EQ(Px_RomanMosaicBitmap(g8.get(), 5, 5, 2, 0, 0, 0x0000FF, 0x00), STATUS_OK);
  ASSERT_EQ(Px_RomanMosaicBitmap(g16.get(), 5, 5, 2, 0, 0, 0x0000FF, 0x00), STATUS_OK);
  EXPECT_EQ(Gray(g8, 0, 0), 64);
  EXPECT_EQ(pxtest::Gray16(g16, 0, 0), 64 * 257);
}

TEST(RomanMosaic, AMedallionWithoutARingIsTheGridAlone) {
  // 24 x 24, stones of 8 and grout 4: the medallion's disc has a radius of 12, below one ring's
  // 2 x 4 + 8 = 16, so no ring is drawn and no random number is taken for one.
  TestBitmap a(24, 24, 24), b(24, 24, 24);
  a.FillPattern(3);
  b.FillPattern(3);
  PxSeedRandom(8);
  ASSERT_EQ(Px_RomanMosaicBitmap(a.get(), 8, 8, 4, 0, 0, 0x404040, 0x02), STATUS_OK);
  PxSeedRandom(8);
  ASSERT_EQ(Px_RomanMosaicBitmap(b.get(), 8, 8, 4, 0, 0, 0x404040, 0x00), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
}

TEST(RomanMosaic, TheMedallionKeepsItsRingsInsideItsSquare) {
  // Outside the square round the last ring the picture is the grid of the stone pass; inside it
  // the rings of the copy. A region limits both.
  TestBitmap b(80, 60, 24);
  b.FillPattern(1);
  const RECT r{10, 5, 70, 55};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  const std::vector<uint8_t> before = b.Snapshot();
  LeakCheck leaks;
  ASSERT_EQ(Px_RomanMosaicBitmap(b.get(), 4, 4, 2, 0, 0, 0, 0x12), STATUS_OK);
  EXPECT_EQ(leaks.NewBlocks(), "");
  EXPECT_FALSE(b->Region == nullptr) << "the caller's region stays";
  const std::vector<uint8_t> after = b.Snapshot();
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      if (x < 10 || x >= 70 || y < 5 || y >= 55) {
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(after[(y * 80 + x) * 3 + k], before[(y * 80 + x) * 3 + k]);
      }
  EXPECT_NE(after, before);
}

}  // namespace
