// Spherize: its check order, what it leaves alone, the pass through the centre, and the sliding
// row window (same pixels as the whole rectangle, a few rows of memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/Sphere.h"
#include "kernel/kernel.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::LeakCheck;
using pxtest::TestBitmap;

uint8_t Gray(BitmapRecord* b, int32_t x, int32_t y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b)));
  PxBitmapGetRow(b, y, row.data());
  return row[static_cast<size_t>(x)];
}

void SetGray(BitmapRecord* b, int32_t x, int32_t y, uint8_t v) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b)));
  PxBitmapGetRow(b, y, row.data());
  row[static_cast<size_t>(x)] = v;
  PxBitmapSetRow(b, y, row.data());
}

struct CheckCase {
  const char* what;
  int32_t amount;
  POINT center;
  uint32_t flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
};

TEST(Spherize, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const auto unallocated = pxtest::Unallocate;
  const auto emptyRegion = pxtest::EmptyRegion;
  const CheckCase cases[] = {
      {"unallocated bitmap", 100, {10, 8}, 0, unallocated, STATUS_BAD_BITMAP},
      {"amount 501", 501, {10, 8}, 0, none, STATUS_OUT_OF_RANGE},
      {"amount -501", -501, {10, 8}, 0, none, STATUS_OUT_OF_RANGE},
      {"most negative amount", INT32_MIN, {10, 8}, 0, none, STATUS_OUT_OF_RANGE},
      {"amount 500", 500, {10, 8}, 0, none, STATUS_OK},
      {"amount -500", -500, {10, 8}, 0, none, STATUS_OK},
      {"amount out of range before bad flags", 501, {10, 8}, 0x20, none, STATUS_OUT_OF_RANGE},
      {"amount 0 before the rectangle, centre and flags",
       0,
       {99, 99},
       0x23,
       emptyRegion,
       STATUS_OK},
      {"empty region", 100, {10, 8}, 0, emptyRegion, STATUS_EMPTY_RECT},
      {"empty region before the centre", 100, {99, 99}, 0, emptyRegion, STATUS_EMPTY_RECT},
      {"centre one pixel above and left", 100, {-1, -1}, 0, none, STATUS_OK},
      {"centre one pixel past the right and bottom", 100, {20, 16}, 0, none, STATUS_OK},
      {"centre two pixels left", 100, {-2, 8}, 0, none, STATUS_OUT_OF_RANGE},
      {"centre two pixels below", 100, {10, 17}, 0, none, STATUS_OUT_OF_RANGE},
      {"centre checked before the flags", 100, {-2, 8}, 0x20, none, STATUS_OUT_OF_RANGE},
      {"no-pass-through flag", 100, {10, 8}, 0x10, none, STATUS_OK},
      {"flags 0x20", 100, {10, 8}, 0x20, none, STATUS_BAD_PARAMETER},
      {"flags 0x30", 100, {10, 8}, 0x30, none, STATUS_BAD_PARAMETER},
      {"fill mode 3", 100, {10, 8}, 3, none, STATUS_BAD_PARAMETER},
      {"fill mode 15 with the flag", 100, {10, 8}, 0x1F, none, STATUS_BAD_PARAMETER},
      {"bits above 7 are not examined", 100, {10, 8}, 0x112, none, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_SpherizeBitmap(b.get(), c.amount, c.center, 0x00FF00, c.flags), c.expected);
    b->Flags |= PX_BITMAP_ALLOCATED;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (c.expected != STATUS_OK || c.amount == 0) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Px_SpherizeBitmap(nullptr, 100, {0, 0}, 0, 0), STATUS_BAD_BITMAP);
}

// R(theta) of the ellipse inscribed in a w x h rectangle at the origin.
double EllipseRadius(int32_t w, int32_t h, int32_t dx, int32_t dy) {
  const double hw = (w - 1) / 2, hh = (h - 1) / 2;
  const double t = std::atan2(dy, dx);
  return std::sqrt(hh * hh * std::sin(t) * std::sin(t) + hw * hw * std::cos(t) * std::cos(t));
}

TEST(Spherize, PixelsOutsideTheEllipseNeverChange) {
  const struct {
    int32_t amount;
    POINT center;
    uint32_t flags;
  } cases[] = {
      {500, {20, 15}, 0x10},  {120, {5, 25}, 0x00}, {-300, {40, 30}, 0x01},
      {-500, {-1, -1}, 0x00}, {300, {33, 4}, 0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("amount " + std::to_string(c.amount) + " flags " + std::to_string(c.flags));
    TestBitmap b(41, 31, 8);
    b.FillPattern(3);
    const std::vector<uint8_t> before = b.Snapshot();
    ASSERT_EQ(Px_SpherizeBitmap(b.get(), c.amount, c.center, 0x00FFFFFF, c.flags), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    int changed = 0;
    for (int32_t y = 0; y < 31; ++y)
      for (int32_t x = 0; x < 41; ++x) {
        const int32_t dx = x - c.center.x, dy = y - c.center.y;
        const size_t i = static_cast<size_t>(y) * 41 + x;
        if (std::hypot(dx, dy) > EllipseRadius(41, 31, dx, dy) + 1e-9)
          EXPECT_EQ(after[i], before[i]) << x << ", " << y;
        else
          changed += after[i] != before[i];
      }
    EXPECT_GT(changed, 0);
  }
}

// A 41 x 41 gray square, centre (20, 20): R is 20 in every direction. With amount 500 the
// neighbours of the centre map to rho = 1 + 5 (20 asin(1/20) / 1.57079632675 - 1) = -0.8156,
// beyond the centre.
class PassThrough : public ::testing::Test {
 protected:
  PassThrough() : b(41, 41, 8) {
    b.FillPattern(5);
    SetGray(b.get(), 19, 20, 100);
    SetGray(b.get(), 20, 20, 200);
    SetGray(b.get(), 21, 20, 250);
  }
  TestBitmap b;
  static constexpr COLORREF kColor = 0x505050;  // gray level 80
};

TEST_F(PassThrough, WithoutTheFlagTheSourceIsOnTheOppositeSide) {
  ASSERT_EQ(Px_SpherizeBitmap(b.get(), 500, {20, 20}, kColor, 0x00), STATUS_OK);
  // (21, 20) samples x = 19.1844: 100 + 100 x 0.1844; (19, 20) samples x = 20.8156.
  EXPECT_EQ(Gray(b.get(), 21, 20), 118);
  EXPECT_EQ(Gray(b.get(), 19, 20), 240);
  EXPECT_EQ(Gray(b.get(), 20, 20), 200) << "the centre maps onto itself";
}

TEST_F(PassThrough, TheFlagWithFillColourPaintsTheCentreAndItsNeighbours) {
  ASSERT_EQ(Px_SpherizeBitmap(b.get(), 500, {20, 20}, kColor, 0x10), STATUS_OK);
  EXPECT_EQ(Gray(b.get(), 19, 20), 80);
  EXPECT_EQ(Gray(b.get(), 20, 20), 80);
  EXPECT_EQ(Gray(b.get(), 21, 20), 80);
  EXPECT_EQ(Gray(b.get(), 20, 21), 80);
}

TEST_F(PassThrough, TheFlagWithEdgeFillTakesTheCentreAndUnchangedKeeps) {
  TestBitmap other(41, 41, 8);
  other.FillPattern(5);
  SetGray(other.get(), 19, 20, 100);
  SetGray(other.get(), 20, 20, 200);
  SetGray(other.get(), 21, 20, 250);
  ASSERT_EQ(Px_SpherizeBitmap(b.get(), 500, {20, 20}, kColor, 0x11), STATUS_OK);
  EXPECT_EQ(Gray(b.get(), 19, 20), 200);
  EXPECT_EQ(Gray(b.get(), 21, 20), 200);
  ASSERT_EQ(Px_SpherizeBitmap(other.get(), 500, {20, 20}, kColor, 0x12), STATUS_OK);
  EXPECT_EQ(Gray(other.get(), 19, 20), 100);
  EXPECT_EQ(Gray(other.get(), 21, 20), 250);
}

TEST_F(PassThrough, ASmallAmountLeavesTheCentreUnpainted) {
  // The centre always has rho = 0; it takes the colour only from neighbours that pass through.
  ASSERT_EQ(Px_SpherizeBitmap(b.get(), 100, {20, 20}, kColor, 0x10), STATUS_OK);
  EXPECT_EQ(Gray(b.get(), 20, 20), 200);
  EXPECT_NE(Gray(b.get(), 21, 20), 80);
}

TEST_F(PassThrough, ACentreOutsideTheRectangleIsNotPaintedOutsideTheRow) {
  // Centre one pixel left of (right of) the rectangle: the pixel at dx = 1 (dx = -1) is the
  // row's first (last) pixel and paints only itself, not the centre beyond the row's end
  // (which the sanitizer build would report).
  for (POINT centre : {POINT{-1, 20}, POINT{41, 20}}) {
    TestBitmap edge(41, 41, 8);
    edge.FillPattern(5);
    ASSERT_EQ(Px_SpherizeBitmap(edge.get(), 500, centre, kColor, 0x10), STATUS_OK);
    EXPECT_EQ(Gray(edge.get(), centre.x < 0 ? 0 : 40, 20), 80);
  }
}

TEST(Spherize, DegenerateRectanglesLeaveTheirCentreUnchanged) {
  // At most two pixels across, the ellipse's radius at the centre is 0 and r / R would be 0 / 0.
  const struct {
    int32_t w, h;
    POINT center;
  } shapes[] = {{1, 1, {0, 0}}, {2, 2, {0, 0}}, {2, 2, {1, 1}}, {1, 7, {0, 3}}, {2, 9, {0, 4}}};
  for (const auto& s : shapes) {
    for (int32_t amount : {500, 37, -500}) {
      for (uint32_t flags : {0x00u, 0x01u, 0x10u, 0x11u}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " amount " +
                     std::to_string(amount) + " flags " + std::to_string(flags));
        TestBitmap b(s.w, s.h, 8);
        b.FillPattern(9);
        const uint8_t centre = Gray(b.get(), s.center.x, s.center.y);
        ASSERT_EQ(Px_SpherizeBitmap(b.get(), amount, s.center, 0x00FFFFFF, flags), STATUS_OK);
        EXPECT_EQ(Gray(b.get(), s.center.x, s.center.y), centre);
      }
    }
  }
}

TEST(Spherize, DeepBitmapsHaveTheSameGeometry) {
  for (uint32_t flags : {0x00u, 0x01u, 0x10u}) {
    TestBitmap b24(37, 29, 24, PX_ORDER_BGR);
    TestBitmap b48(37, 29, 48, PX_ORDER_BGR);
    pxtest::FillTwins(b24, b48, 2);
    ASSERT_EQ(Px_SpherizeBitmap(b24.get(), 450, {15, 12}, 0x0000FF, flags), STATUS_OK);
    ASSERT_EQ(Px_SpherizeBitmap(b48.get(), 450, {15, 12}, 0x0000FF, flags), STATUS_OK);
    SCOPED_TRACE(flags);
    pxtest::ExpectSameGeometry(b24, b48, 1, true);
  }
}

// The sliding window and the whole rectangle give the same pixels when the window covers the
// displacement, as the window height is chosen to.
TEST(Spherize, SlidingWindowMatchesTheWholeRectangle) {
  const struct {
    int32_t amount;
    POINT center;
    uint32_t fill;
    bool noPassThrough;
  } cases[] = {
      {10, {20, 300}, FILL_COLOR, false},    {-10, {20, 300}, FILL_COLOR, false},
      {40, {0, 0}, FILL_EDGE, false},        {-40, {40, 600}, FILL_EDGE, false},
      {25, {-1, 450}, FILL_UNCHANGED, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("amount " + std::to_string(c.amount));
    pxfx::SpherizeArgs args{
        c.amount, static_cast<int32_t>(c.fill), {255, 0, 128}, c.noPassThrough, c.center};
    // 40 x 600: the window is 3 + 0.44 k sqrt(19^2 + 299^2) rows, at most 55 of 600.
    TestBitmap sliding(40, 600, 24, PX_ORDER_BGR);
    TestBitmap full(40, 600, 24, PX_ORDER_BGR);
    sliding.FillPattern(11);
    full.FillPattern(11);
    const std::vector<uint8_t> before = full.Snapshot();
    ASSERT_EQ(pxfx::SpherizeWorker(sliding.get(), args, pxfx::WindowMode::Auto), STATUS_OK);
    ASSERT_EQ(pxfx::SpherizeWorker(full.get(), args, pxfx::WindowMode::Full), STATUS_OK);
    EXPECT_NE(full.Snapshot(), before);
    EXPECT_EQ(sliding.Snapshot(), full.Snapshot());
  }
}

TEST(Spherize, SlidingWindowHoldsOnlyItsRows) {
  // 400 x 20000 gray with amount 1: the window is 3 + 0.44 x 0.01 x 10001 = 47 rows of 404
  // bytes (a row and its slack); the picture is 8 000 000 bytes.
  TestBitmap b(400, 20000, 8);
  ASSERT_EQ(b.status(), STATUS_OK);
  b.FillPattern(4);
  const size_t base = TrackedLiveBytes();
  TrackedResetPeak();
  ASSERT_EQ(Px_SpherizeBitmap(b.get(), 1, {200, 10000}, 0, 0), STATUS_OK);
  const size_t used = TrackedPeakBytes() - base;
  EXPECT_LT(used, 64u * 404u) << "the worker held " << used << " bytes";

  // The same amount on the whole rectangle would hold every row.
  TrackedResetPeak();
  pxfx::SpherizeArgs args{1, FILL_COLOR, {0, 0, 0}, false, {200, 10000}};
  ASSERT_EQ(pxfx::SpherizeWorker(b.get(), args, pxfx::WindowMode::Full), STATUS_OK);
  EXPECT_GT(TrackedPeakBytes() - base, 20000u * 400u);
}

TEST(Spherize, WindowRowsHoldFourBytesOfSlackPerChannel) {
  // 20 x 16, amount 100: the window is 3 + 0.44 sqrt(9^2 + 7^2) = 8 rows, so the ring holds
  // 2 x 4 + 1 = 9. Nine ring rows and the output row of RowBytes + 4 x channels bytes each, and
  // the ring and view arrays of 9 pointers, at every depth.
  const struct {
    int32_t bitsPerPixel, colorOrder;
    size_t rowBytes;
  } cases[] = {
      {8, PX_ORDER_RGB, 20 + 4},         {16, PX_ORDER_GRAY, 40 + 4}, {24, PX_ORDER_BGR, 60 + 12},
      {48, PX_ORDER_BGR, 120 + 12},      {64, PX_ORDER_BGR, 120 + 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bits " + std::to_string(c.bitsPerPixel));
    TestBitmap b(20, 16, c.bitsPerPixel, c.colorOrder);
    b.FillPattern(6);
    // Sizes of the blocks the worker holds while its pass runs, taken at the first progress step.
    pxtest::BlocksDuringPass held("Common/Sphere");
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(pxtest::BlocksDuringPass::Take, &held, &oldCallback, &oldUserData);
    const int32_t status = Px_SpherizeBitmap(b.get(), 100, {10, 8}, 0, 0);
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    std::vector<size_t> expected(10, c.rowBytes);
    expected.push_back(9 * sizeof(uint8_t*));
    expected.push_back(9 * sizeof(uint8_t*));
    std::sort(expected.begin(), expected.end());
    std::sort(held.sizes.begin(), held.sizes.end());
    EXPECT_EQ(held.sizes, expected);
  }
}

}  // namespace
