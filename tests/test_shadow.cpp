// Add shadow: the directional kernels by hand, the threshold in each mode, the limits by depth,
// and the picture read before any row is written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

// The 4 x 3 gray fixture v = 10 x + 40 y:
//    0  10  20  30
//   40  50  60  70
//   80  90 100 110
void FillRamp(TestBitmap& b) {
  FillGray(b, [](int x, int y) { return 10 * x + 40 * y; });
}

std::vector<std::vector<int>> Pixels(TestBitmap& b) {
  std::vector<std::vector<int>> rows;
  for (int y = 0; y < b->Height; ++y) {
    rows.emplace_back();
    for (int x = 0; x < b->Width; ++x) rows.back().push_back(Gray(b, x, y));
  }
  return rows;
}

// Worked on the ramp, with the edge rows and columns repeated beyond the bitmap:
// - direction 0 (above -1 0 1, current -2 0 2): inside a row the differences across x are 20, so
//   delta = 20 + 2 x 20 = 60; at either end the repeated pixel halves it to 30, in every row.
// - direction 6 (above -1 -2 -1, below 1 2 1): rows are 40 apart, so delta = 4 x 40 = 160 where
//   the row above or below is repeated (top and bottom rows) and 4 x 80 = 320 in the middle row;
//   the middle row reads row 0 as it was before the call (had it read the lit row, its delta
//   would be 320 - 4 x 160), and its sums clip at 255.
// - direction 5 (above 0 -1 -2, current 1 0 -1, below 2 1 0), pixel (1, 1): above -10 - 40 =
//   -50, current 40 - 60 = -20, below 160 + 90 = 250: delta 180, 50 + 180 = 230. Pixel (0, 0):
//   above (row 0 again) -0 - 20 = -20, current 0 - 10 = -10, below 80 + 40 = 120: 0 + 90 = 90.
// - direction 0 with threshold 50: samples below 50 keep their value.
TEST(AddShadow, KernelsAndThresholdByHand) {
  const struct {
    uint32_t direction, threshold;
    std::vector<std::vector<int>> expected;
  } cases[] = {
      {0, 0, {{30, 70, 80, 60}, {70, 110, 120, 100}, {110, 150, 160, 140}}},
      {6, 0, {{160, 170, 180, 190}, {255, 255, 255, 255}, {240, 250, 255, 255}}},
      {0, 50, {{0, 10, 20, 30}, {40, 110, 120, 100}, {110, 150, 160, 140}}},
  };
  for (const auto& c : cases) {
    TestBitmap b(4, 3, 8);
    FillRamp(b);
    ASSERT_EQ(Px_AddShadowBitmap(b.get(), c.direction, c.threshold, 0), STATUS_OK);
    EXPECT_EQ(Pixels(b), c.expected) << "direction " << c.direction << " threshold " << c.threshold;
  }
  TestBitmap b(4, 3, 8);
  FillRamp(b);
  ASSERT_EQ(Px_AddShadowBitmap(b.get(), 5, 0, 0), STATUS_OK);
  EXPECT_EQ(Gray(b, 1, 1), 230);
  EXPECT_EQ(Gray(b, 0, 0), 90);
}

// Every kernel sums to zero: a flat picture keeps its value in every direction and mode.
TEST(AddShadow, FlatPictureIsUnchangedInEveryDirection) {
  for (int32_t bpp : {8, 24, 48}) {
    for (uint32_t direction = 0; direction < 8; ++direction) {
      for (uint32_t grayMode : {0u, 1u}) {
        TestBitmap b(7, 5, bpp);
        const std::vector<uint8_t> flat(static_cast<size_t>(PxBitmapRowBytes(b.get())), 0x5A);
        for (int y = 0; y < b->Height; ++y) PxBitmapSetRow(b.get(), y, flat.data());
        const std::vector<uint8_t> before = b.Snapshot();
        ASSERT_EQ(Px_AddShadowBitmap(b.get(), direction, 0, grayMode), STATUS_OK);
        EXPECT_EQ(b.Snapshot(), before) << bpp << " bits, direction " << direction;
      }
    }
  }
}

// Three colour pixels in a row (host order R, G, B), direction 0, threshold 100. With one row,
// the rows above and below are that row again, so delta = 3 (s[x + 1] - s[x - 1]).
//   p0 (8, 8, 8): gray 8;  p1 (200, 100, 50): gray 954 >> 3 = 119;  p2 (120, 120, 120): gray 120.
// Gray mode: p0 and p1 have blue below 100 and keep all three channels, red 200 included; p2
// takes 3 (120 - 119) = 3 in every channel.
// Per channel: p1 red 200 + 3 (120 - 8) -> 255, green 100 (not below 100) -> 255, blue 50 kept;
// p2 red 120 + 3 (120 - 200) -> 0, green 120 + 60 = 180, blue 120 + 210 -> 255.
TEST(AddShadow, GrayModeDecidesByTheFirstChannel) {
  const uint8_t pixels[] = {8, 8, 8, 200, 100, 50, 120, 120, 120};
  const struct {
    uint32_t grayMode;
    std::vector<uint8_t> expected;
  } cases[] = {{1, {8, 8, 8, 200, 100, 50, 123, 123, 123}},
               {0, {8, 8, 8, 255, 255, 50, 0, 180, 255}}};
  for (const auto& c : cases) {
    TestBitmap b(3, 1, 24);
    PxBitmapSetRow(b.get(), 0, pixels);
    ASSERT_EQ(Px_AddShadowBitmap(b.get(), 0, 100, c.grayMode), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), c.expected) << "gray mode " << c.grayMode;
  }
}

// The 16-bit routine is the 8-bit one at 257 times the scale: the ramp at 48 bits gives 257 times
// the 8-bit results wherever nothing clips.
TEST(AddShadow, SixteenBitRowsMatchEightBit) {
  TestBitmap b8(4, 3, 24), b16(4, 3, 48);
  pxtest::FillTwins(b8, b16, 5);
  ASSERT_EQ(Px_AddShadowBitmap(b8.get(), 3, 0, 0), STATUS_OK);
  ASSERT_EQ(Px_AddShadowBitmap(b16.get(), 3, 0, 0), STATUS_OK);
  pxtest::ExpectSameGeometry(b8, b16, 1);
}

TEST(AddShadow, ChecksAndThresholdLimits) {
  const struct {
    int32_t bpp, order;
    uint32_t direction, threshold, grayMode;
    int32_t expected;
  } cases[] = {
      {24, PX_ORDER_RGB, 0, 255, 0, STATUS_OK},
      {24, PX_ORDER_RGB, 0, 256, 0, STATUS_BAD_PARAMETER},
      {8, PX_ORDER_RGB, 0, 256, 0, STATUS_BAD_PARAMETER},
      {48, PX_ORDER_RGB, 0, 65535, 0, STATUS_OK},
      {64, PX_ORDER_RGB, 0, 65536, 0, STATUS_BAD_PARAMETER},
      {16, PX_ORDER_GRAY, 0, 65535, 1, STATUS_OK},
      {12, PX_ORDER_GRAY, 0, 4095, 1, STATUS_OK},
      {12, PX_ORDER_GRAY, 0, 4096, 0, STATUS_BAD_PARAMETER},
      {24, PX_ORDER_RGB, 8, 0, 0, STATUS_BAD_PARAMETER},
      {24, PX_ORDER_RGB, 7, 0, 2, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    TestBitmap b(5, 4, c.bpp, c.order);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    EXPECT_EQ(Px_AddShadowBitmap(b.get(), c.direction, c.threshold, c.grayMode), c.expected)
        << c.bpp << " bits, direction " << c.direction << " threshold " << c.threshold;
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
}

// A 12-bit gray threshold is in 12-bit levels, though those levels work as 16 x the level:
// threshold 200 keeps level 100 (working 1600) and shadows level 300.
TEST(AddShadow, TwelveBitThresholdIsInTwelveBitLevels) {
  TestBitmap b(4, 1, 12, PX_ORDER_GRAY);
  pxtest::FillGray16(b, [](int x, int) { return x < 2 ? 100 : 300; });
  ASSERT_EQ(Px_AddShadowBitmap(b.get(), 0, 200, 0), STATUS_OK);
  // delta = 3 (v[x + 1] - v[x - 1]): 0 at x = 0, 600 at x = 1 (kept), 600 at x = 2, 0 at x = 3.
  EXPECT_EQ(pxtest::Gray16(b, 0, 0), 100);
  EXPECT_EQ(pxtest::Gray16(b, 1, 0), 100);
  EXPECT_EQ(pxtest::Gray16(b, 2, 0), 900);
  EXPECT_EQ(pxtest::Gray16(b, 3, 0), 300);
}

}  // namespace
