// Zoom wave: its check order (the unchanged shortcut after the centre test), the push read off
// 16-bit ramps for each share at the centre, the edge modes, an amplitude whose window cannot be
// held in 32 bits, an empty rectangle with no far radius, and the same geometry at both depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray16;
using pxtest::Gray16;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

struct ZoomArgs {
  uint32_t amplitude = 4;
  int32_t frequency = 6, angle = 0;
  uint32_t centerPercent = 20;
  POINT center{15, 10};
  COLORREF fill = 0;
  int32_t edgeMode = 1;
};

int32_t ZoomWave(TestBitmap& b, const ZoomArgs& a) {
  return Px_ZoomWaveBitmap(b.get(), a.amplitude, a.frequency, a.angle, a.centerPercent, a.center,
                           a.fill, a.edgeMode);
}

TEST(ZoomWave, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(ZoomArgs&)> args;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const auto still = [](ZoomArgs& a) {
    a.amplitude = 1;
    a.frequency = 1;
  };
  const Case cases[] = {
      {"struct size", [](ZoomArgs&) {}, [](TestBitmap& b) { b->StructSize = 175; },
       STATUS_BAD_STRUCT_SIZE, false},
      {"gray 32 bits", [](ZoomArgs&) {}, [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage bit", [](ZoomArgs&) {},
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE,
       false},
      {"amplitude 0", [](ZoomArgs& a) { a.amplitude = 0; }, none, STATUS_BAD_PARAMETER, false},
      {"frequency 0", [](ZoomArgs& a) { a.frequency = 0; }, none, STATUS_BAD_PARAMETER, false},
      {"angle 36001", [](ZoomArgs& a) { a.angle = 36001; }, none, STATUS_BAD_PARAMETER, false},
      {"angle -36001", [](ZoomArgs& a) { a.angle = -36001; }, none, STATUS_BAD_PARAMETER, false},
      {"centerPercent 101", [](ZoomArgs& a) { a.centerPercent = 101; }, none, STATUS_BAD_PARAMETER,
       false},
      {"edge mode 3", [](ZoomArgs& a) { a.edgeMode = 3; }, none, STATUS_BAD_PARAMETER, false},
      {"edge mode -1", [](ZoomArgs& a) { a.edgeMode = -1; }, none, STATUS_BAD_PARAMETER, false},
      {"centre two pixels above",
       [](ZoomArgs& a) {
         a.center = {15, -2};
       },
       none, STATUS_BAD_PARAMETER, false},
      {"centre one pixel outside on every side",
       [](ZoomArgs& a) {
         a.center = {-1, 20};
       },
       none, STATUS_OK, true},
      {"amplitude 1 with frequency 1 leaves the image", still, none, STATUS_OK, false},
      {"after the edge mode",
       [&](ZoomArgs& a) {
         still(a);
         a.edgeMode = 3;
       },
       none, STATUS_BAD_PARAMETER, false},
      {"after the centre",
       [&](ZoomArgs& a) {
         still(a);
         a.center = {32, 10};
       },
       none, STATUS_BAD_PARAMETER, false},
      {"amplitude 1 with frequency 2 is processed",
       [](ZoomArgs& a) {
         a.amplitude = 1;
         a.frequency = 2;
       },
       none, STATUS_OK, true},
      {"limits accepted",
       [](ZoomArgs& a) {
         a.angle = -36000;
         a.centerPercent = 100;
         a.frequency = -3;
       },
       none, STATUS_OK, true},
      {"a record without pixels is refused by the row access", [](ZoomArgs&) {}, pxtest::Unallocate,
       STATUS_BAD_BITMAP, false},
  };
  EXPECT_EQ(Px_ZoomWaveBitmap(nullptr, 4, 6, 0, 20, {0, 0}, 0, 1), STATUS_BAD_BITMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(30, 20, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const auto before = b.Snapshot();
    c.setup(b);
    ZoomArgs a;
    c.args(a);
    LeakCheck leaks;
    EXPECT_EQ(ZoomWave(b, a), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

// 61 x 41, centre (30, 20), amplitude 5, phase 90 degrees: the far radius of the rectangle is
// R = 37 and the push s = sin(theta f + 90 degrees) x (r (R - Rp) / R + Rp) x 5 / R, with
// Rp = 37 x centerPercent / 100 in integers (7 for 20 percent). The source is the pixel moved by
// s along the line from the centre. On 16-bit ramps (1000 x column or 1000 x row) the blend gives
// the source back to a hundredth. W = 13 rows slide over 41.
TEST(ZoomWave, PushWorkedByHand) {
  const struct {
    uint32_t centerPercent;
    int32_t frequency, x, y;
    bool alongRows;  // the ramp runs down the rows, so the level tells the source row
    int expected;
  } cases[] = {
      {20, 4, 40, 20, false, 42040},   // r 10, theta 0: s = (10 x 30 / 37 + 7) x 5 / 37 = 2.042
      {20, 4, 30, 20, false, 30940},   // the centre itself moves by Rp x 5 / R = 0.946
      {0, 4, 40, 20, false, 41350},    // s = 10 x 5 / 37 = 1.351
      {0, 4, 31, 20, false, 31130},    // next to the centre: 0.135
      {100, 4, 40, 20, false, 45000},  // the full push everywhere
      {100, 4, 30, 20, false, 35000},
      {20, 4, 30, 30, true, 32040},   // theta 90 degrees: sin(4 x 90 + 90) = 1, down by 2.042
      {20, -4, 30, 30, true, 32040},  // sin(-4 x 90 + 90) = 1 as well
      {20, 2, 30, 30, true, 27950},   // sin(2 x 90 + 90) = -1: up by 2.042
      {20, 3, 20, 10, false, 18750},  // theta 225 degrees: sin 765 = 0.707, s = 1.765
      {20, 3, 20, 10, true, 8750},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("centerPercent " + std::to_string(c.centerPercent) + " frequency " +
                 std::to_string(c.frequency) + " pixel " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    TestBitmap b(61, 41, 16, PX_ORDER_GRAY);
    FillGray16(b, [&](int x, int y) { return 1000 * (c.alongRows ? y : x); });
    ZoomArgs a;
    a.amplitude = 5;
    a.frequency = c.frequency;
    a.angle = 9000;
    a.centerPercent = c.centerPercent;
    a.center = {30, 20};
    ASSERT_EQ(ZoomWave(b, a), STATUS_OK);
    EXPECT_EQ(Gray16(b, c.x, c.y), c.expected);
  }
}

// A strong push over a flat picture: every source inside blends the flat level back, so the
// pixels whose source leaves the bitmap are exactly those the edge mode touches.
TEST(ZoomWave, EdgeModesDecideSourcesOffTheBitmap) {
  for (int32_t edge : {0, 1, 2}) {
    for (int32_t bits : {8, 24, 48}) {
      SCOPED_TRACE("edge mode " + std::to_string(edge) + " bits " + std::to_string(bits));
      TestBitmap b(40, 30, bits);
      const size_t bpp = static_cast<size_t>(b.BytesPerPixel());
      std::vector<uint8_t> row(40 * bpp, 90);
      for (int y = 0; y < 30; ++y) PxBitmapSetRow(b.get(), y, row.data());
      const auto flat = b.Snapshot();
      ZoomArgs a;
      a.amplitude = 12;
      a.frequency = 5;
      a.centerPercent = 50;
      a.center = {20, 15};
      a.fill = 0x00FFFFFF;
      a.edgeMode = edge;
      ASSERT_EQ(ZoomWave(b, a), STATUS_OK);
      const auto after = b.Snapshot();
      size_t painted = 0, other = 0;
      for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == 0xFF)
          ++painted;
        else if (after[i] != flat[i])
          ++other;
      }
      EXPECT_EQ(other, 0u);
      if (edge == 0)
        EXPECT_GT(painted, 100u);
      else
        EXPECT_EQ(painted, 0u);
    }
  }
}

// The window holds 2 x amplitude + 3 rows, the bitmap's own rows once that reaches its height.
TEST(ZoomWave, WindowHoldsTwiceTheAmplitudePlusThree) {
  const struct {
    uint32_t amplitude;
    int32_t frequency, h;
    size_t rows;  // row buffers held while the pass runs
  } cases[] = {{10, 6, 2000, 23}, {1, 2, 2000, 5}, {200, 3, 300, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE("amplitude " + std::to_string(c.amplitude) + " height " + std::to_string(c.h));
    TestBitmap b(400, c.h, 24);
    b.FillPattern();
    pxtest::BlocksDuringPass probe("Common/ZomWav");
    PxSetStatusCallback(&pxtest::BlocksDuringPass::Take, &probe);
    ZoomArgs a;
    a.amplitude = c.amplitude;
    a.frequency = c.frequency;
    a.center = {200, c.h / 2};
    EXPECT_EQ(ZoomWave(b, a), STATUS_OK);
    PxSetStatusCallback(nullptr, nullptr);
    ASSERT_TRUE(probe.taken);
    EXPECT_EQ(std::count(probe.sizes.begin(), probe.sizes.end(), size_t{400 * 3 + 12}),
              static_cast<std::ptrdiff_t>(c.rows));
  }
}

// 2 x amplitude + 3 does not fit in 32 bits: the window is the bitmap itself, the memory stays
// that of a small bitmap (beside the weight table) and every push still reads inside it.
TEST(ZoomWave, HugeAmplitudeHoldsTheBitmapAsItsWindow) {
  const size_t kWeightTable = 101u * 101u * 16u + 101u * sizeof(void*);
  for (int32_t edge : {0, 1, 2}) {
    for (uint32_t amplitude : {0xFFFFFFFFu, 0x80000000u, 40u}) {
      SCOPED_TRACE("amplitude " + std::to_string(amplitude) + " edge " + std::to_string(edge));
      TestBitmap b(20, 16, 24);
      b.FillPattern(5);
      LeakCheck leaks;
      TrackedResetPeak();
      const size_t base = TrackedLiveBytes();
      ZoomArgs a;
      a.amplitude = amplitude;
      a.center = {7, 9};
      a.edgeMode = edge;
      EXPECT_EQ(ZoomWave(b, a), STATUS_OK);
      EXPECT_LT(TrackedPeakBytes() - base, kWeightTable + 16u * 1024u);
      EXPECT_EQ(leaks.NewBlocks(), "");
    }
  }
}

// A region with no pixel and the centre on its corner: R = 0, which the push would divide by.
TEST(ZoomWave, EmptyRectangleHasNoFarRadius) {
  for (POINT center : {POINT{0, 0}, POINT{-1, -1}}) {
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    pxtest::EmptyRegion(b);
    ZoomArgs a;
    a.center = center;
    LeakCheck leaks;
    EXPECT_EQ(ZoomWave(b, a), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

TEST(ZoomWave, BothDepthsShareTheGeometry) {
  for (int32_t edge : {0, 1, 2}) {
    SCOPED_TRACE(edge);
    TestBitmap b24(45, 33, 24), b48(45, 33, 48);
    pxtest::FillTwins(b24, b48, 4);
    ZoomArgs a;
    a.amplitude = 6;
    a.frequency = 7;
    a.angle = 4500;
    a.center = {12, 20};
    a.fill = 0x2080C0;
    a.edgeMode = edge;
    ASSERT_EQ(ZoomWave(b24, a), STATUS_OK);
    ASSERT_EQ(ZoomWave(b48, a), STATUS_OK);
    pxtest::ExpectSameGeometry(b24, b48);
  }
}

}  // namespace
