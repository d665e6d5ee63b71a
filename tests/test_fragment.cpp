// Fragment: the check order, pixels of the four shifted copies worked by hand, the opacity scale,
// distances past the rectangle, negative distances and deep images left alone.
#include <gtest/gtest.h>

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

TEST(Fragment, ChecksInOrder) {
  TestBitmap b(8, 6, 24);
  b.FillPattern();
  ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
  const std::vector<uint8_t> before = b.Snapshot();
  EXPECT_EQ(Px_FragmentBitmap(nullptr, 2, 50, 1), STATUS_NULL_BITMAP);
  EXPECT_EQ(Px_FragmentBitmap(b.get(), 2, 50, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_FragmentBitmap(b.get(), 2, 101, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(b.Snapshot(), before);
  EXPECT_EQ(Px_FragmentBitmap(b.get(), 2, 100, 0), STATUS_OK);
  EXPECT_EQ(b->ViewPerspective, 4);
  EXPECT_NE(b.Snapshot(), before);
}

// Levels of a 3 x 3 gray picture:   0 100   0
//                                  50   0 200
//                                  10  20  30
TEST(Fragment, FourShiftedCopiesWorkedByHand) {
  const struct {
    int x, y;
    uint32_t opacity;
    int expected;
  } cases[] = {
      // Rows 0 and 2, columns 0 and 2: p = (0 + 30) / 2 = 15, q = (10 + 0) / 2 = 5; (15 + 5) / 2.
      {1, 1, 100, 10},
      // Rows 0 and 1 (row -1 is row 0), columns 0 and 1: p = (0 + 0) / 2, q = (50 + 100) / 2 = 75.
      {0, 0, 100, 37},
      // Rows 1 and 2 (row 3 is row 2), columns 1 and 2: p = (0 + 30) / 2, q = (20 + 200) / 2 = 110.
      {2, 2, 100, 62},
      // Opacity 50, f = 1/4: rows 0 and 1, columns 0 and 2: p = 200 / 4 = 50, q = 50 / 4 = 12.
      {1, 0, 50, 31},
  };
  for (const auto& c : cases) {
    TestBitmap b(3, 3, 8);
    const int levels[3][3] = {{0, 100, 0}, {50, 0, 200}, {10, 20, 30}};
    FillGray(b, [&](int x, int y) { return levels[y][x]; });
    ASSERT_EQ(Px_FragmentBitmap(b.get(), 1, c.opacity, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected) << c.x << ", " << c.y << " opacity " << c.opacity;
  }
}

TEST(Fragment, DistanceZeroScalesEverySample) {
  const struct {
    uint32_t opacity;
    int level, expected;
  } cases[] = {{100, 201, 201}, {50, 201, 100}, {0, 201, 0}, {37, 255, 94}};
  for (const auto& c : cases) {
    TestBitmap b(4, 3, 8);
    FillGray(b, [&](int, int) { return c.level; });
    ASSERT_EQ(Px_FragmentBitmap(b.get(), 0, c.opacity, 0), STATUS_OK);
    // trunc(2v x opacity / 200) averaged with itself: 255 at 37 gives trunc(94.35) = 94.
    EXPECT_EQ(Gray(b, 2, 1), c.expected) << "opacity " << c.opacity;
  }
}

TEST(Fragment, DistancesPastTheRectangleGiveTheCornersMean) {
  // Every pixel takes rows 0 and h - 1 and columns 0 and w - 1: the mean of the four corners,
  // channel by channel. Corners (B, G, R): (0, 10, 200) (100, 20, 0) (50, 30, 100) (10, 40, 60).
  TestBitmap b(4, 3, 24, PX_ORDER_BGR);
  std::vector<uint8_t> row(12, 0);
  const uint8_t corners[4][3] = {{0, 10, 200}, {100, 20, 0}, {50, 30, 100}, {10, 40, 60}};
  for (int y = 0; y < 3; ++y) {
    std::fill(row.begin(), row.end(), 77);
    if (y != 1)
      for (int k = 0; k < 3; ++k) {
        row[k] = corners[y == 0 ? 0 : 2][k];
        row[9 + k] = corners[y == 0 ? 1 : 3][k];
      }
    PxBitmapSetRow(b.get(), y, row.data());
  }
  for (int32_t distance : {5, -9, 1000000}) {
    TestBitmap c(4, 3, 24, PX_ORDER_BGR);
    for (int y = 0; y < 3; ++y) {
      PxBitmapGetRow(b.get(), y, row.data());
      PxBitmapSetRow(c.get(), y, row.data());
    }
    ASSERT_EQ(Px_FragmentBitmap(c.get(), distance, 100, 0), STATUS_OK);
    // Blue: p = (0 + 10) / 2 = 5, q = (50 + 100) / 2 = 75, 40. Green: p = (10 + 40) / 2 = 25,
    // q = (30 + 20) / 2 = 25, 25. Red: p = (200 + 60) / 2 = 130, q = (100 + 0) / 2 = 50, 90.
    for (int y = 0; y < 3; ++y) {
      PxBitmapGetRow(c.get(), y, row.data());
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(row[x * 3 + 0], 40) << distance;
        EXPECT_EQ(row[x * 3 + 1], 25) << distance;
        EXPECT_EQ(row[x * 3 + 2], 90) << distance;
      }
    }
  }
}

TEST(Fragment, ANegativeDistanceShiftsLikeItsSize) {
  TestBitmap a(17, 13, 24), b(17, 13, 24);
  a.FillPattern(4);
  b.FillPattern(4);
  LeakCheck leaks;
  ASSERT_EQ(Px_FragmentBitmap(a.get(), 3, 80, 0), STATUS_OK);
  ASSERT_EQ(Px_FragmentBitmap(b.get(), -3, 80, 0), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
  EXPECT_EQ(leaks.NewBlocks(), "");
}

TEST(Fragment, DeepImagesComeBackUnchanged) {
  for (int32_t bpp : {16, 48}) {
    TestBitmap b(9, 7, bpp, bpp == 16 ? PX_ORDER_GRAY : PX_ORDER_RGB);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    EXPECT_EQ(Px_FragmentBitmap(b.get(), 2, 50, 0), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
  }
}

}  // namespace
