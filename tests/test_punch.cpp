// Punch: its check order (ranges, then flags, then the unchanged cases), the two radial laws on
// a linear gradient worked out by hand, the no-pass-through fill and what stays unchanged.
#include <gtest/gtest.h>

#include <cmath>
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
  int32_t amount;
  uint32_t rampRate;
  POINT center;
  uint32_t flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
  bool changes;
};

TEST(Punch, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const auto unallocated = pxtest::Unallocate;
  const auto emptyRegion = pxtest::EmptyRegion;
  const CheckCase cases[] = {
      {"unallocated", 100, 20, {10, 8}, 0, unallocated, STATUS_BAD_BITMAP, false},
      {"amount 501", 501, 20, {10, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"most negative amount", INT32_MIN, 20, {10, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"ramp 1001", 100, 1001, {10, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"ranges before flags", 100, 2000, {10, 8}, 0x25, none, STATUS_OUT_OF_RANGE, false},
      {"flags 0x20 before amount 0", 0, 20, {10, 8}, 0x20, none, STATUS_BAD_PARAMETER, false},
      {"fill mode 3 before amount 0", 0, 20, {10, 8}, 3, none, STATUS_BAD_PARAMETER, false},
      {"amount 0 before the rectangle and centre",
       0,
       20,
       {99, 99},
       0,
       emptyRegion,
       STATUS_OK,
       false},
      {"ramp 0 with a positive amount", 300, 0, {99, 99}, 0, none, STATUS_OK, false},
      {"ramp 0 with a negative amount runs", -300, 0, {10, 8}, 0, none, STATUS_OK, true},
      {"empty region", 100, 20, {10, 8}, 0, emptyRegion, STATUS_EMPTY_RECT, false},
      {"centre two pixels left", 100, 20, {-2, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"centre one pixel above and left", -100, 20, {-1, -1}, 0, none, STATUS_OK, true},
      {"limits accepted", 500, 1000, {10, 8}, 0x11, none, STATUS_OK, true},
      {"bits above 7 are not examined", -500, 20, {10, 8}, 0x112, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_PunchBitmap(b.get(), c.amount, c.rampRate, c.center, 0x00FF00, c.flags),
              c.expected);
    b->Flags |= PX_BITMAP_ALLOCATED;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_PunchBitmap(nullptr, 100, 20, {0, 0}, 0, 0), STATUS_BAD_BITMAP);
}

// 41 x 41 gray, level 3x + 2y + 10, centre (20, 20), R = 20 in every direction.
class PunchGradient : public ::testing::Test {
 protected:
  PunchGradient() : b(41, 41, 8) {
    pxtest::FillGray(b, [](int x, int y) { return 3 * x + 2 * y + 10; });
  }
  TestBitmap b;
};

TEST_F(PunchGradient, InwardLawRampsWithDistance) {
  // amount 100, ramp 100: k = 1, k2 = -0.1, rho = r + (1 - e^(-0.1 r)) (sqrt(20 r) - r). The
  // source lies rho from the centre on the pixel's own ray; on the ramp 3x + 2y + 10 the bilinear
  // sample is the ramp's value there, truncated.
  ASSERT_EQ(Px_PunchBitmap(b.get(), 100, 100, {20, 20}, 0, 0), STATUS_OK);
  // r 5: rho = 5 + (1 - 0.60653) x (10 - 5) = 6.967, source (26.967, 20): 80.90 + 40 + 10.
  EXPECT_EQ(Gray(b, 25, 20), 130);
  // r 8: rho = 8 + (1 - 0.44933) x (12.649 - 8) = 10.560, source (20, 9.440): 60 + 18.88 + 10.
  EXPECT_EQ(Gray(b, 20, 12), 88);
  EXPECT_EQ(Gray(b, 20, 20), 60 + 40 + 10) << "the centre samples itself";
}

TEST_F(PunchGradient, OutwardLawPushesFromTheCentre) {
  // amount -150: k = 1.5, rho = r + 1.5 (r^2 / 20 - r); levels as above.
  ASSERT_EQ(Px_PunchBitmap(b.get(), -150, 0, {20, 20}, 0, 0), STATUS_OK);
  // r 10: rho = 10 + 1.5 x (5 - 10) = 2.5, source (22.5, 20): 67.5 + 40 + 10 = 117.5.
  EXPECT_EQ(Gray(b, 30, 20), 117);
  // r 16: rho = 16 + 1.5 x (12.8 - 16) = 11.2, source (20, 31.2): 60 + 62.4 + 10 = 132.4.
  EXPECT_EQ(Gray(b, 20, 36), 132);
}

TEST_F(PunchGradient, FullOutwardStrengthPassesThroughTheCentre) {
  // amount -500: rho = r (r / 4 - 4), at most 0 up to r = 16.
  ASSERT_EQ(Px_PunchBitmap(b.get(), -500, 0, {20, 20}, 0x505050, 0x00), STATUS_OK);
  EXPECT_EQ(Gray(b, 30, 20), 65) << "r 10: rho -15, from the opposite side at x 5";
}

TEST_F(PunchGradient, NoPassThroughWithFillColourPaintsTheMiddle) {
  ASSERT_EQ(Px_PunchBitmap(b.get(), -500, 0, {20, 20}, 0x505050, 0x10), STATUS_OK);
  for (int32_t x : {20, 21, 30, 34}) EXPECT_EQ(Gray(b, x, 20), 80) << x;
  EXPECT_EQ(Gray(b, 20, 10), 80);
  EXPECT_EQ(Gray(b, 37, 20), 122) << "r 17: rho 4.25 lies on the near side";
}

TEST(Punch, PixelsOutsideTheEllipseNeverChange) {
  const struct {
    int32_t amount;
    uint32_t rampRate;
    POINT center;
    uint32_t flags;
  } cases[] = {
      {500, 1000, {20, 15}, 0x00},
      {80, 20, {5, 25}, 0x01},
      {-500, 0, {40, 30}, 0x10},
      {-200, 0, {-1, -1}, 0x02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("amount " + std::to_string(c.amount));
    TestBitmap b(41, 31, 8);
    b.FillPattern(3);
    const std::vector<uint8_t> before = b.Snapshot();
    ASSERT_EQ(Px_PunchBitmap(b.get(), c.amount, c.rampRate, c.center, 0x00FFFFFF, c.flags),
              STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    int changed = 0;
    for (int32_t y = 0; y < 31; ++y)
      for (int32_t x = 0; x < 41; ++x) {
        const int32_t dx = x - c.center.x, dy = y - c.center.y;
        const double t = std::atan2(dy, dx);
        const double R = std::sqrt(15.0 * 15.0 * std::sin(t) * std::sin(t) +
                                   20.0 * 20.0 * std::cos(t) * std::cos(t));
        const size_t i = static_cast<size_t>(y) * 41 + x;
        if (std::hypot(dx, dy) > R + 1e-9)
          EXPECT_EQ(after[i], before[i]) << x << ", " << y;
        else
          changed += after[i] != before[i];
      }
    EXPECT_GT(changed, 0);
  }
}

TEST(Punch, DegenerateRectanglesLeaveTheirCentreUnchanged) {
  // At most two pixels across, the ellipse's radius at the centre is 0 and r / R would be 0 / 0;
  // the fill colour (white) must not reach the centre.
  const struct {
    int32_t w, h;
    POINT center;
  } shapes[] = {{1, 1, {0, 0}}, {2, 2, {1, 1}}, {1, 7, {0, 3}}, {2, 9, {0, 4}}, {2, 1, {0, 0}}};
  for (const auto& s : shapes) {
    for (int32_t amount : {500, 60, -500}) {
      for (uint32_t flags : {0x00u, 0x01u, 0x10u}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " amount " +
                     std::to_string(amount) + " flags " + std::to_string(flags));
        TestBitmap b(s.w, s.h, 8);
        b.FillPattern(9);
        const uint8_t centre = Gray(b, s.center.x, s.center.y);
        ASSERT_EQ(Px_PunchBitmap(b.get(), amount, 300, s.center, 0x00FFFFFF, flags), STATUS_OK);
        EXPECT_EQ(Gray(b, s.center.x, s.center.y), centre);
      }
    }
  }
}

TEST(Punch, DeepBitmapsHaveTheSameGeometry) {
  for (int32_t amount : {120, -350}) {
    TestBitmap b24(37, 29, 24, PX_ORDER_BGR);
    TestBitmap b48(37, 29, 48, PX_ORDER_BGR);
    pxtest::FillTwins(b24, b48, 2);
    ASSERT_EQ(Px_PunchBitmap(b24.get(), amount, 40, {15, 12}, 0x0000FF, 0x10), STATUS_OK);
    ASSERT_EQ(Px_PunchBitmap(b48.get(), amount, 40, {15, 12}, 0x0000FF, 0x10), STATUS_OK);
    SCOPED_TRACE(amount);
    pxtest::ExpectSameGeometry(b24, b48, 1, true);
  }
}

}  // namespace

namespace {

// On a tall, narrow rectangle the pinch reaches beyond the sliding window. The window is the
// sphere's W rows (12 here, an even count, so the ring holds 13): a source beyond the window's
// last row takes that row, it is not blended with the ring's extra one.
TEST(Punch, SourcesBeyondTheWindowTakeItsLastRow) {
  TestBitmap b(20, 120, 8);
  pxtest::FillGray(b, [](int x, int y) { return (x * 7 + y * 13) & 255; });
  ASSERT_EQ(Px_PunchBitmap(b.get(), -35, 0, POINT{10, 60}, 0, 0), STATUS_OK);
  const struct {
    int x, y, expected;
  } cases[] = {{11, 26, 222}, {8, 27, 218}, {12, 27, 241}, {10, 28, 243}};
  for (const auto& c : cases) EXPECT_EQ(Gray(b, c.x, c.y), c.expected) << c.x << "," << c.y;
}

}  // namespace
