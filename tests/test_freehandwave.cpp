// Free-hand wave: its checks, the shortcut that looks at every value but the last, a constant
// shape that shifts every pixel by the same amount, and a last value larger than the others,
// whose shift the window must still hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

struct HandArgs {
  std::vector<int32_t> values{0, 1000, 0, -1000, 0};
  uint32_t scale = 600, wavelength = 30;
  int32_t angle = 0;
  COLORREF fill = 0;
  uint32_t flags = 1;
  bool nullValues = false;
};

int32_t HandWave(TestBitmap& b, const HandArgs& a) {
  return Px_FreeHandWaveBitmap(b.get(), a.nullValues ? nullptr : a.values.data(),
                               static_cast<uint32_t>(a.values.size()), a.scale, a.wavelength,
                               a.angle, a.fill, a.flags);
}

TEST(FreeHandWave, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(HandArgs&)> args;
    int32_t expected;
    bool changes;
  };
  const Case cases[] = {
      {"one value", [](HandArgs& a) { a.values = {500}; }, STATUS_BAD_PARAMETER, false},
      {"wavelength 0", [](HandArgs& a) { a.wavelength = 0; }, STATUS_BAD_PARAMETER, false},
      {"no values", [](HandArgs& a) { a.nullValues = true; }, STATUS_BAD_PARAMETER, false},
      {"angle 36001", [](HandArgs& a) { a.angle = 36001; }, STATUS_BAD_PARAMETER, false},
      {"scale 0", [](HandArgs& a) { a.scale = 0; }, STATUS_BAD_PARAMETER, false},
      {"edge mode 3", [](HandArgs& a) { a.flags = 3; }, STATUS_BAD_PARAMETER, false},
      {"wavelength mode 0x20", [](HandArgs& a) { a.flags = 0x21; }, STATUS_BAD_PARAMETER, false},
      {"all values 0", [](HandArgs& a) { a.values = {0, 0, 0}; }, STATUS_OK, false},
      {"only the last value set", [](HandArgs& a) { a.values = {0, 0, 3000}; }, STATUS_OK, false},
      {"angle -36000", [](HandArgs& a) { a.angle = -36000; }, STATUS_OK, true},
      {"periods", [](HandArgs& a) { a.flags = 0x12; a.wavelength = 3; }, STATUS_OK, true},
  };
  EXPECT_EQ(Px_FreeHandWaveBitmap(nullptr, nullptr, 0, 0, 0, 0, 0, 0), STATUS_BAD_BITMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(30, 20, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    HandArgs a;
    c.args(a);
    LeakCheck leaks;
    EXPECT_EQ(HandWave(b, a), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

// A constant shape: every pixel moves by value x scale / 100000 = 3 pixels across the angle
// direction. At angle 0 (270 degrees once the export adds them) that is 3 columns to the right;
// edge mode 0 fills the three columns whose source is off the bitmap. (The cosine of 270
// degrees with this pi is a hair below 0, so row 0's sources lie just above the bitmap: it is
// left out.)
TEST(FreeHandWave, ConstantShapeShiftsEveryPixelAlike) {
  TestBitmap b(40, 12, 8);
  pxtest::FillGray(b, [](int x, int y) { return 6 * x + y; });
  HandArgs a;
  a.values = {1000, 1000, 1000};
  a.scale = 300;
  a.fill = 0xFFFFFF;
  a.flags = 0;
  ASSERT_EQ(HandWave(b, a), STATUS_OK);
  for (int y = 1; y < 12; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Gray(b, x, y), 255) << x << "," << y;
    for (int x = 3; x < 40; ++x)
      EXPECT_NEAR(Gray(b, x, y), 6 * (x - 3) + y, 1) << x << "," << y;
  }
}

// A source up to one pixel past the right or bottom edge is inside (its truncated position equals
// the width or the height) and blends the last column or row with itself; one pixel further takes
// the fill colour. A constant shape shifts every pixel by 3.5: at angle 0 to the right
// (sx = x + 3.5, picture 6x + y), at 90 degrees downwards (sy = y + 3.5, picture 10y).
TEST(FreeHandWave, SourcesOnePixelPastTheEdgeAreInside) {
  {
    TestBitmap b(40, 12, 8);
    pxtest::FillGray(b, [](int x, int y) { return 6 * x + y; });
    HandArgs a;
    a.values = {-1000, -1000, -1000};
    a.scale = 350;
    a.fill = 0xFFFFFF;
    a.flags = 0;
    ASSERT_EQ(HandWave(b, a), STATUS_OK);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 36; ++x) EXPECT_NEAR(Gray(b, x, y), 6 * x + 21 + y, 1) << x << "," << y;
      for (int x : {36, 37}) EXPECT_EQ(Gray(b, x, y), 6 * 39 + y) << x << "," << y;
      for (int x : {38, 39}) EXPECT_EQ(Gray(b, x, y), 255) << x << "," << y;
    }
  }
  {
    TestBitmap b(40, 12, 8);
    pxtest::FillGray(b, [](int, int y) { return 10 * y; });
    HandArgs a;
    a.values = {1000, 1000, 1000};
    a.scale = 350;
    a.angle = 9000;
    a.fill = 0xFFFFFF;
    a.flags = 0;
    ASSERT_EQ(HandWave(b, a), STATUS_OK);
    for (int x = 0; x < 40; ++x) {
      for (int y = 0; y < 8; ++y) EXPECT_NEAR(Gray(b, x, y), 10 * y + 35, 1) << x << "," << y;
      for (int y : {8, 9}) EXPECT_EQ(Gray(b, x, y), 110) << x << "," << y;
      for (int y : {10, 11}) EXPECT_EQ(Gray(b, x, y), 255) << x << "," << y;
    }
  }
}

// The window is sized from every value, the last included: a last value of 20000 shifts rows by
// up to 20 pixels at the end of each period although the other values would size a window of 5
// rows. At 90 degrees (360 once the export adds 270) the shift runs down the columns; with one
// period across the rectangle, column x shifts by the profile at u = 2x / 60.
TEST(FreeHandWave, LastValueShiftsBeyondTheOthers) {
  TestBitmap b(60, 64, 8);
  pxtest::FillGray(b, [](int, int y) { return 3 * y; });
  HandArgs a;
  a.values = {100, 100, 20000};
  a.scale = 100;
  a.wavelength = 1;
  a.angle = 9000;
  a.flags = 0x11;
  ASSERT_EQ(HandWave(b, a), STATUS_OK);
  const int x = 57;  // u = 1.9: 0.9 x 20000 + 0.1 x 100, over 1000: 18.01 rows
  const double shift = (0.9 * 20000 + 0.1 * 100) / 1000.0;
  for (int y = 0; y + 20 < 64; ++y)
    EXPECT_NEAR(Gray(b, x, y), 3 * (y + shift), 1.5) << y;
}

// Values and scale at their ends: the largest shift, 2^31 x (2^32 - 1) / 100000 pixels, asks for
// a window far past 32 bits, which the worker holds as the bitmap itself. A constant shape of
// that shift at angle 0 sends every source 9.2e13 columns right and, the cosine of 270 degrees
// being a hair below 0, some 12000 rows down: edge mode 1 samples the bottom-right pixel for all.
TEST(FreeHandWave, HugeShiftsHoldTheBitmapAsItsWindow) {
  const size_t kWeightTable = 101u * 101u * 16u + 101u * sizeof(void*);
  for (uint32_t flags : {0x00u, 0x01u, 0x12u}) {
    SCOPED_TRACE(flags);
    TestBitmap b(20, 16, 24);
    b.FillPattern(5);
    LeakCheck leaks;
    TrackedResetPeak();
    const size_t base = TrackedLiveBytes();
    HandArgs a;
    a.values = {INT32_MIN, INT32_MAX, 0, 1};
    a.scale = 0xFFFFFFFFu;
    a.flags = flags;
    a.angle = 3000;
    EXPECT_EQ(HandWave(b, a), STATUS_OK);
    EXPECT_LT(TrackedPeakBytes() - base, kWeightTable + 16u * 1024u);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  TestBitmap b(20, 16, 24);
  b.FillPattern(5);
  const auto before = b.Snapshot();
  HandArgs a;
  a.values = {INT32_MIN, INT32_MIN, INT32_MIN};
  a.scale = 0xFFFFFFFFu;
  a.flags = 1;
  ASSERT_EQ(HandWave(b, a), STATUS_OK);
  const auto after = b.Snapshot();
  const std::vector<uint8_t> corner(before.end() - 3, before.end());
  for (size_t i = 0; i < after.size(); i += 3)
    ASSERT_TRUE(std::equal(corner.begin(), corner.end(), after.begin() + i)) << i / 3;
}

// As a percentage the wavelength has no upper bound, so (L - 1) x wavelength can wrap to 0 in 32
// bits: 32 x 2^27 on a 32-column bitmap at 90 degrees (L = 33). The periods would divide by it;
// one period per extent stands in, the same picture as wavelength 1 counted in periods.
TEST(FreeHandWave, WrappedPercentageStandsInForOnePeriod) {
  for (uint32_t edge : {0u, 1u, 2u}) {
    SCOPED_TRACE(edge);
    TestBitmap wrapped(32, 20, 24), periods(32, 20, 24);
    wrapped.FillPattern(2);
    periods.FillPattern(2);
    const auto before = wrapped.Snapshot();
    HandArgs a;
    a.angle = 9000;
    a.wavelength = 1u << 27;
    a.flags = edge;
    ASSERT_EQ(HandWave(wrapped, a), STATUS_OK);
    a.wavelength = 1;
    a.flags = 0x10 | edge;
    ASSERT_EQ(HandWave(periods, a), STATUS_OK);
    EXPECT_NE(wrapped.Snapshot(), before);
    EXPECT_EQ(wrapped.Snapshot(), periods.Snapshot());
  }
}

}  // namespace
