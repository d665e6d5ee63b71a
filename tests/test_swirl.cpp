// Swirl: check order, a few source points worked out by hand on a linear gradient (which the
// bilinear sampler reproduces exactly), what stays unchanged, and the rectangle limit.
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
using pxtest::FillGray;
using pxtest::Gray;

struct CheckCase {
  const char* what;
  int32_t angle;
  POINT center;
  uint32_t flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
  bool changes;
};

TEST(Swirl, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const auto unallocated = pxtest::Unallocate;
  const auto emptyRegion = pxtest::EmptyRegion;
  const CheckCase cases[] = {
      {"flags before everything", 300, {10, 8}, 1, unallocated, STATUS_BAD_PARAMETER, false},
      {"flags before the angle", 0, {10, 8}, 0x100, none, STATUS_BAD_PARAMETER, false},
      {"unallocated", 300, {10, 8}, 0, unallocated, STATUS_BAD_BITMAP, false},
      {"angle 0 before the centre", 0, {99, 99}, 0, none, STATUS_OK, false},
      {"centre above and left", 300, {-1, -1}, 0, none, STATUS_OK, true},
      {"centre past the right and bottom", 300, {20, 16}, 0, none, STATUS_OK, true},
      {"centre two pixels left", 300, {-2, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"centre two pixels below", 300, {10, 17}, 0, none, STATUS_OUT_OF_RANGE, false},
      {"a rectangle without rows changes nothing", 300, {0, 0}, 0, emptyRegion, STATUS_OK, false},
      {"negative angle", -300, {10, 8}, 0, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_SwirlBitmap(b.get(), c.angle, c.center, c.flags), c.expected);
    b->Flags |= PX_BITMAP_ALLOCATED;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_SwirlBitmap(nullptr, 300, {0, 0}, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_SwirlBitmap(nullptr, 300, {0, 0}, 0), STATUS_BAD_BITMAP);
}

// 21 x 21 gray, level 4x + 2y + 10, centre (10, 10): hw = hh = 10, so R = 10 everywhere.
// (15, 10) with angle 360: r = 5, phi = 2 ln 2, source (10.917, 14.915), level 83.499.
TEST(Swirl, SourcePointsWorkedByHand) {
  const struct {
    int32_t x, y, angle;
    int expected;
  } cases[] = {
      {15, 10, 360, 83},   // (10.917, 14.915)
      {15, 10, -360, 63},  // (10.917, 5.085): the other sense
      {10, 14, 360, 52},   // (6.136, 8.965)
      {10, 14, -360, 83},  // (13.864, 8.965)
      {7, 6, 1000, 78},    // (9.672, 14.989)
      {3, 10, -360, 57},   // (4.707, 14.581)
      {12, 11, 1000, 65},  // (8.206, 11.335)
  };
  for (const auto& c : cases) {
    TestBitmap b(21, 21, 8);
    FillGray(b, [](int32_t x, int32_t y) { return static_cast<uint8_t>(4 * x + 2 * y + 10); });
    ASSERT_EQ(Px_SwirlBitmap(b.get(), c.angle, {10, 10}, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected) << c.x << ", " << c.y << " angle " << c.angle;
  }
}

TEST(Swirl, TheCentreTheEllipseAndBeyondStay) {
  for (int32_t angle : {360, -5000, 100000}) {
    TestBitmap b(21, 21, 8);
    b.FillPattern(2);
    const std::vector<uint8_t> before = b.Snapshot();
    ASSERT_EQ(Px_SwirlBitmap(b.get(), angle, {10, 10}, 0), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    int changed = 0;
    for (int32_t y = 0; y < 21; ++y)
      for (int32_t x = 0; x < 21; ++x) {
        const int32_t d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
        const size_t i = static_cast<size_t>(y) * 21 + x;
        if (d2 == 0 || d2 >= 100)
          EXPECT_EQ(after[i], before[i]) << x << ", " << y << " angle " << angle;
        else
          changed += after[i] != before[i];
      }
    EXPECT_GT(changed, 100);
  }
}

TEST(Swirl, SourcesStayInsideTheProcessedRectangle) {
  // A bright frame around a dark region rectangle: no pixel of the rectangle may pick up the
  // frame, even with the centre on its corner where turned points leave it. A source point just
  // short of the right edge blends in the column beyond it (the sampler sees whole rows), so
  // that column is dark too.
  for (POINT centre : {POINT{12, 10}, POINT{4, 3}, POINT{20, 17}}) {
    TestBitmap b(26, 22, 8);
    const RECT r{4, 3, 20, 17};
    FillGray(b, [&](int32_t x, int32_t y) {
      const bool sampled = x >= r.left && x <= r.right && y >= r.top && y < r.bottom;
      return static_cast<uint8_t>(sampled ? (x * 3 + y * 2) : 255);
    });
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    ASSERT_EQ(Px_SwirlBitmap(b.get(), 2000, centre, 0), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    EXPECT_NE(after, before);
    for (int32_t y = 0; y < 22; ++y)
      for (int32_t x = 0; x < 26; ++x) {
        const size_t i = static_cast<size_t>(y) * 26 + x;
        const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (inside)
          EXPECT_LT(after[i], 100) << x << ", " << y;
        else
          EXPECT_EQ(after[i], before[i]) << x << ", " << y;
      }
  }
}

TEST(Swirl, DeepBitmapsHaveTheSameGeometry) {
  TestBitmap b24(37, 29, 24, PX_ORDER_BGR);
  TestBitmap b48(37, 29, 48, PX_ORDER_BGR);
  pxtest::FillTwins(b24, b48, 2);
  ASSERT_EQ(Px_SwirlBitmap(b24.get(), 900, {15, 12}, 0), STATUS_OK);
  ASSERT_EQ(Px_SwirlBitmap(b48.get(), 900, {15, 12}, 0), STATUS_OK);
  pxtest::ExpectSameGeometry(b24, b48, 1, true);
}

}  // namespace
