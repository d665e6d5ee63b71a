// Ripple: its check order (fill mode, then amplitude 0, then the ranges), the displacement on a
// linear gradient worked out by hand with and without damping, a window height that cannot wrap,
// and the same geometry at both depths.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::LeakCheck;
using pxtest::TestBitmap;
using pxtest::Gray;

struct CheckCase {
  const char* what;
  int32_t amplitude, waveCount, phase;
  uint32_t damping;
  POINT center;
  uint32_t fillMode;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
  bool changes;
};

TEST(Ripple, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const auto unallocated = pxtest::Unallocate;
  const auto emptyRegion = pxtest::EmptyRegion;
  const CheckCase cases[] = {
      {"unallocated", 3, 4, 0, 100, {10, 8}, 1, unallocated, STATUS_BAD_BITMAP, false},
      {"fill mode 3 even with amplitude 0",
       0,
       4,
       0,
       100,
       {10, 8},
       3,
       none,
       STATUS_BAD_PARAMETER,
       false},
      {"amplitude 0 before every other check",
       0,
       0,
       99999,
       5000,
       {99, 99},
       2,
       emptyRegion,
       STATUS_OK,
       false},
      {"negative amplitude", -1, 4, 0, 100, {10, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"no wave", 3, 0, 0, 100, {10, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"phase 36001", 3, 4, 36001, 100, {10, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"phase -36001", 3, 4, -36001, 100, {10, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"damping 1001", 3, 4, 0, 1001, {10, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"ranges before the rectangle",
       3,
       4,
       0,
       1001,
       {10, 8},
       1,
       emptyRegion,
       STATUS_OUT_OF_RANGE,
       false},
      {"limits accepted", 3, 4, -36000, 1000, {10, 8}, 1, none, STATUS_OK, true},
      {"phase 36000", 3, 4, 36000, 0, {10, 8}, 0, none, STATUS_OK, true},
      {"empty region", 3, 4, 0, 100, {10, 8}, 1, emptyRegion, STATUS_EMPTY_RECT, false},
      {"centre two pixels left", 3, 4, 0, 100, {-2, 8}, 1, none, STATUS_OUT_OF_RANGE, false},
      {"centre past the right and bottom", 3, 4, 0, 100, {20, 16}, 1, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_RippleBitmap(b.get(), c.amplitude, c.waveCount, c.phase, c.damping, c.center,
                              0x00FF00, c.fillMode),
              c.expected);
    b->Flags |= PX_BITMAP_ALLOCATED;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_RippleBitmap(nullptr, 3, 4, 0, 100, {0, 0}, 0, 1), STATUS_BAD_BITMAP);
}

// 61 x 11 gray, level 3x + 10, centre (0, 5): along row 5 the displacement is horizontal. The
// farthest corner is D = sqrt(61^2 + 6^2) = 61.294 away; 3 waves, phase 90 degrees, amplitude
// 4: d = 4 cos(0.30752 x) / (x a + 1), a = damping / D / 10. The window is 9 of 11 rows.
TEST(Ripple, DisplacementWorkedByHand) {
  const struct {
    uint32_t damping;
    int32_t x;
    int expected;
  } cases[] = {
      {0, 1, 24},                        // d 3.812
      {0, 20, 81},                       // d 3.965
      {0, 45, 148},                      // d 1.176
      {0, 52, 154},                      // d -3.841: as large far out as near the centre
      {1000, 1, 17},                     // d 1.449
      {1000, 20, 70},                    // d 0.118
      {1000, 45, 145}, {1000, 52, 165},  // d -0.045
  };
  for (const auto& c : cases) {
    TestBitmap b(61, 11, 8);
    pxtest::FillGray(b, [](int x, int) { return 3 * x + 10; });
    ASSERT_EQ(Px_RippleBitmap(b.get(), 4, 3, 9000, c.damping, {0, 5}, 0, FILL_EDGE), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, 5), c.expected) << "damping " << c.damping << " x " << c.x;
  }
}

TEST(Ripple, EveryPixelOfTheRectangleIsRemapped) {
  // No radius limits the waves: the rectangle's corners move too.
  TestBitmap b(41, 41, 8);
  b.FillPattern(4);
  const std::vector<uint8_t> before = b.Snapshot();
  ASSERT_EQ(Px_RippleBitmap(b.get(), 3, 5, 4500, 0, {20, 20}, 0, FILL_EDGE), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  int cornerChanges = 0;
  for (int32_t y = 0; y < 41; ++y)
    for (int32_t x = 0; x < 41; ++x) {
      const int32_t dx = x - 20, dy = y - 20;
      const size_t i = static_cast<size_t>(y) * 41 + x;
      if (dx * dx + dy * dy > 20 * 20) cornerChanges += after[i] != before[i];
    }
  EXPECT_GT(cornerChanges, 100);
}

TEST(Ripple, HugeAmplitudesUseTheWholeRectangleWithoutWrapping) {
  // 2 x amplitude + 1 does not fit in 32 bits; the window is the rectangle's height.
  for (uint32_t fill : {0u, 1u, 2u}) {
    for (int32_t amplitude : {INT32_MAX, 1 << 30, 9}) {
      SCOPED_TRACE("amplitude " + std::to_string(amplitude) + " fill " + std::to_string(fill));
      TestBitmap b(20, 16, 24, PX_ORDER_BGR);
      b.FillPattern(5);
      LeakCheck leaks;
      TrackedResetPeak();
      const size_t base = TrackedLiveBytes();
      EXPECT_EQ(Px_RippleBitmap(b.get(), amplitude, 3, 1234, 10, {7, 9}, 0x00FF00, fill),
                STATUS_OK);
      EXPECT_LT(TrackedPeakBytes() - base, 64u * 1024u);
      EXPECT_EQ(leaks.NewBlocks(), "");
    }
  }
}

TEST(Ripple, DeepBitmapsHaveTheSameGeometry) {
  for (uint32_t fill : {0u, 1u}) {
    TestBitmap b24(37, 29, 24, PX_ORDER_BGR);
    TestBitmap b48(37, 29, 48, PX_ORDER_BGR);
    pxtest::FillTwins(b24, b48, 2);
    ASSERT_EQ(Px_RippleBitmap(b24.get(), 6, 4, 3000, 200, {15, 12}, 0x0000FF, fill), STATUS_OK);
    ASSERT_EQ(Px_RippleBitmap(b48.get(), 6, 4, 3000, 200, {15, 12}, 0x0000FF, fill), STATUS_OK);
    SCOPED_TRACE(fill);
    pxtest::ExpectSameGeometry(b24, b48, 1, true);
  }
}

}  // namespace
