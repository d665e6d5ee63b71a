// Radial wave: its check order (the centre tested in the upright picture, wavelength modes other
// than 0x00 and 0x10 refused), the turned source rows and columns read off 16-bit ramps in the
// sliding window and in the whole bitmap, the inside test on the bitmap row, the centre that
// never moves, the window's 2k + 9 rows, and the same geometry at both depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

struct RadArgs {
  uint32_t amplitude = 30, wavelength = 3;
  int32_t angle = 0;
  POINT center{15, 10};
  COLORREF fill = 0;
  uint32_t flags = 0x11;
};

int32_t RadWave(TestBitmap& b, const RadArgs& a) {
  return Px_RadWaveBitmap(b.get(), a.amplitude, a.wavelength, a.angle, a.center, a.fill, a.flags);
}

TEST(RadWave, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(RadArgs&)> args;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const auto region = [](TestBitmap& b) {
    RECT r{5, 4, 15, 12};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  };
  const auto invalid = [](RadArgs& a) {
    a.angle = 99999;
    a.center = {99, 99};
    a.flags = 0xF3;
  };
  const Case cases[] = {
      {"struct size before the amplitude shortcut", [](RadArgs& a) { a.amplitude = 0; },
       [](TestBitmap& b) { b->StructSize = 177; }, STATUS_BAD_STRUCT_SIZE, false},
      {"gray 32 bits", [](RadArgs&) {}, [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage bit", [](RadArgs&) {}, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_UNSUPPORTED_STORAGE, false},
      {"amplitude 101", [](RadArgs& a) { a.amplitude = 101; }, none, STATUS_BAD_PARAMETER, false},
      {"wavelength 0 even with amplitude 0",
       [](RadArgs& a) {
         a.amplitude = 0;
         a.wavelength = 0;
       },
       none, STATUS_BAD_PARAMETER, false},
      {"amplitude 1 before the angle, the centre and the flags",
       [&](RadArgs& a) {
         invalid(a);
         a.amplitude = 1;
       },
       none, STATUS_OK, false},
      {"amplitude 0 likewise",
       [&](RadArgs& a) {
         invalid(a);
         a.amplitude = 0;
       },
       none, STATUS_OK, false},
      {"angle 36001", [](RadArgs& a) { a.angle = 36001; }, none, STATUS_BAD_PARAMETER, false},
      {"angle -36001", [](RadArgs& a) { a.angle = -36001; }, none, STATUS_BAD_PARAMETER, false},
      {"angle -36000", [](RadArgs& a) { a.angle = -36000; }, none, STATUS_OK, true},
      {"centre one pixel left of and above the rectangle",
       [](RadArgs& a) {
         a.center = {-1, -1};
       },
       none, STATUS_OK, true},
      {"centre on the right and bottom edges",
       [](RadArgs& a) {
         a.center = {30, 20};
       },
       none, STATUS_OK, true},
      {"centre two pixels left",
       [](RadArgs& a) {
         a.center = {-2, 10};
       },
       none, STATUS_BAD_PARAMETER, false},
      {"centre one past the bottom edge",
       [](RadArgs& a) {
         a.center = {15, 21};
       },
       none, STATUS_BAD_PARAMETER, false},
      {"centre one outside the region's bounds",
       [](RadArgs& a) {
         a.center = {4, 3};
       },
       region, STATUS_OK, true},
      {"centre two outside the region's bounds",
       [](RadArgs& a) {
         a.center = {16, 8};
       },
       region, STATUS_BAD_PARAMETER, false},
      {"edge mode 3", [](RadArgs& a) { a.flags = 0x13; }, none, STATUS_BAD_PARAMETER, false},
      {"wavelength mode 0x20 would turn beyond the window", [](RadArgs& a) { a.flags = 0x21; },
       none, STATUS_BAD_PARAMETER, false},
      {"wavelength mode 0xF0", [](RadArgs& a) { a.flags = 0xF1; }, none, STATUS_BAD_PARAMETER,
       false},
      {"bits above 7 are not examined", [](RadArgs& a) { a.flags = 0xFFFFFF11u; }, none, STATUS_OK,
       true},
      {"a wavelength of 101 percent is accepted",
       [](RadArgs& a) {
         a.wavelength = 101;
         a.flags = 0x01;
       },
       none, STATUS_OK, true},
      {"a record without pixels is refused by the row access", [](RadArgs&) {}, pxtest::Unallocate,
       STATUS_BAD_BITMAP, false},
  };
  EXPECT_EQ(Px_RadWaveBitmap(nullptr, 30, 3, 0, {0, 0}, 0, 0x11), STATUS_BAD_BITMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(30, 20, 32);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    RadArgs a;
    c.args(a);
    LeakCheck leaks;
    EXPECT_EQ(RadWave(b, a), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

// The kernel turns the upright picture about the centre, so the centre is tested there too: in a
// transposed view (6) the caller's Width and Height are the picture's height and width.
TEST(RadWave, CentreIsTestedInTheUprightPicture) {
  const struct {
    POINT center;
    int32_t expected;
  } cases[] = {
      {{29, 5}, STATUS_OK},             // inside the 30 x 20 picture, beyond the 20-wide view
      {{5, 25}, STATUS_BAD_PARAMETER},  // inside the view, below the picture
  };
  for (const auto& c : cases) {
    TestBitmap b(30, 20, 24);
    b.FillPattern(3);
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    ASSERT_EQ(b->Width, 20);
    RadArgs a;
    a.center = c.center;
    EXPECT_EQ(RadWave(b, a), c.expected) << c.center.x << "," << c.center.y;
    EXPECT_EQ(b->ViewPerspective, 6);
  }
}

// The turn at distance r is t = sin(r q 2pi / (Rr - 1) + phase) x the largest turn, and the
// source of (cx + dx, cy + dy) is (dx cos t - dy sin t + cx, dy cos t + dx sin t + cy). On 16-bit
// ramps (rows or columns k x 200 or k x 1000) the 10000-divisor blend gives back the source
// position to a hundredth. Periods 2 (mode 0x10), phase 90 degrees.
//  - 61 x 301, centre (30, 150), amplitude 30 (27 degrees): k = trunc(sin 27 x 154) = 69, so
//    W = 147 of 301 rows slide; Rr - 1 = 154.
//  - 61 x 61, centre (30, 30), amplitude 100 (90 degrees): 2k + 9 = 67 is lowered to the height,
//    the whole bitmap is held.
TEST(RadWave, TurnedSourcesWorkedByHand) {
  const struct {
    int32_t w, h, cx, cy, ramp;
    uint32_t amplitude;
    int32_t x, y;
    int row, column;  // ramp x the source row, ramp x the source column
  } cases[] = {
      {61, 301, 30, 150, 200, 30, 30, 150, 30000, 6000},   // the centre: turned by 27 degrees
      {61, 301, 30, 150, 200, 30, 40, 150, 30634, 7896},   // t 0.3229: (39.483, 153.173)
      {61, 301, 30, 150, 200, 30, 10, 150, 30114, 2000},   // t -0.0288: (10.008, 150.576)
      {61, 301, 30, 150, 200, 30, 55, 150, 28942, 10886},  // t -0.2131: (54.435, 144.713)
      {61, 301, 30, 150, 200, 30, 45, 130, 25456, 8086},   // (40.431, 127.280)
      {61, 61, 30, 30, 1000, 100, 30, 30, 30000, 30000},   // the centre: a quarter turn
      {61, 61, 30, 30, 1000, 100, 40, 30, 20020, 30630},   // t -1.5072: (30.636, 20.020)
      {61, 61, 30, 30, 1000, 100, 20, 30, 39970, 29360},   // (29.364, 39.980)
      {61, 61, 30, 30, 1000, 100, 30, 40, 30630, 39970},   // (39.980, 30.636)
      {61, 61, 30, 30, 1000, 100, 50, 10, 4360, 41950},    // (41.958, 4.368)
      {61, 61, 30, 30, 1000, 100, 5, 45, 57710, 20950},    // (20.958, 57.717)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " pixel " + std::to_string(c.x) +
                 "," + std::to_string(c.y));
    TestBitmap rows(c.w, c.h, 16, PX_ORDER_GRAY), columns(c.w, c.h, 16, PX_ORDER_GRAY);
    FillGray16(rows, [&](int, int y) { return c.ramp * y; });
    FillGray16(columns, [&](int x, int) { return c.ramp * x; });
    RadArgs a;
    a.amplitude = c.amplitude;
    a.wavelength = 2;
    a.angle = 9000;
    a.center = {c.cx, c.cy};
    ASSERT_EQ(RadWave(rows, a), STATUS_OK);
    ASSERT_EQ(RadWave(columns, a), STATUS_OK);
    EXPECT_EQ(Gray16(rows, c.x, c.y), c.row);
    EXPECT_EQ(Gray16(columns, c.x, c.y), c.column);
  }
}

// The inside test is made on the bitmap row: 0 <= trunc(sy) <= h, a source up to one row below
// the bitmap still blending. 46 x 31, centre (20, 20), a turn close to 30 degrees (amplitude 34,
// wavelength 10000 percent: a hundredth of a period over the far radius): along the centre row
// the source row is about 20 + dx / 2. Rows below 25 hold 50, the others 100.
TEST(RadWave, InsideTestHoldsTheSourceRowToTheBitmap) {
  const struct {
    uint32_t edgeMode;
    int x24, x25;  // the pixels at dx 24 (source row 31.99) and dx 25 (32.49)
  } cases[] = {
      {0, 100, 8},    // fill colour (blue 60: gray (60 + 4) >> 3)
      {1, 100, 100},  // sampled anyway, the rows held to the bitmap
      {2, 100, 50},   // the pixel's own value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("edge mode " + std::to_string(c.edgeMode));
    TestBitmap b(46, 31, 8);
    pxtest::FillGray(b, [](int, int y) { return y < 25 ? 50 : 100; });
    RadArgs a;
    a.amplitude = 34;
    a.wavelength = 10000;
    a.angle = 9000;
    a.center = {20, 20};
    a.fill = 0x003C0000;
    a.flags = c.edgeMode;
    ASSERT_EQ(RadWave(b, a), STATUS_OK);
    EXPECT_EQ(pxtest::Gray(b, 20 + 22, 20), 100);
    EXPECT_EQ(pxtest::Gray(b, 20 + 24, 20), c.x24);
    EXPECT_EQ(pxtest::Gray(b, 20 + 25, 20), c.x25);
  }
}

// r = 0 rotates a zero vector: whatever the phase, the centre pixel takes its own value
// (weights 10000, 0, 0, 0), in both depths and both window modes, on the last row and in the
// last column too.
TEST(RadWave, CentrePixelKeepsItsPlace) {
  for (int32_t h : {25, 400}) {
    for (POINT center : {POINT{16, h / 2}, POINT{32, h - 1}, POINT{0, 0}}) {
      for (int32_t angle : {0, 4500, 9000, -27000}) {
        for (int32_t bits : {24, 48}) {
          SCOPED_TRACE("height " + std::to_string(h) + " centre " + std::to_string(center.x) + "," +
                       std::to_string(center.y) + " angle " + std::to_string(angle) + " bits " +
                       std::to_string(bits));
          TestBitmap b(33, h, bits);
          b.FillPattern(7);
          const auto before = b.Snapshot();
          RadArgs a;
          a.amplitude = 40;
          a.angle = angle;
          a.center = center;
          ASSERT_EQ(RadWave(b, a), STATUS_OK);
          const auto after = b.Snapshot();
          const size_t bpp = static_cast<size_t>(b.BytesPerPixel());
          const size_t at = (static_cast<size_t>(center.y) * 33 + center.x) * bpp;
          EXPECT_TRUE(
              std::equal(before.begin() + at, before.begin() + at + bpp, after.begin() + at));
          EXPECT_NE(after, before);
        }
      }
    }
  }
}

// The window holds 2k + 9 rows (k = trunc(sin of the largest turn x the far radius of the
// bitmap's corners)), the bitmap's own rows once that reaches its height; a bitmap of one row
// leaves W = 1 and the image unchanged.
TEST(RadWave, WindowRowsFollowTheLargestTurn) {
  const struct {
    int32_t w, h;
    POINT center;
    uint32_t amplitude;
    size_t rows;  // row buffers held while the pass runs
  } cases[] = {
      {400, 2000, {200, 1000}, 2, 73},  // R 1019, sin 1.8 degrees x 1019 = 32.007
      {400, 2000, {0, 0}, 10, 645},     // R 2039, sin 9 degrees x 2039 = 318.97
      {40, 30, {20, 15}, 100, 30},      // R 25: 59 rows lowered to the height
      {40, 30, {-1, -1}, 2, 11},        // R 51, sin 1.8 degrees x 51 = 1.6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " amplitude " +
                 std::to_string(c.amplitude));
    TestBitmap b(c.w, c.h, 24);
    b.FillPattern();
    pxtest::BlocksDuringPass probe("Common/RadWav");
    PxSetStatusCallback(&pxtest::BlocksDuringPass::Take, &probe);
    RadArgs a;
    a.amplitude = c.amplitude;
    a.center = c.center;
    EXPECT_EQ(RadWave(b, a), STATUS_OK);
    PxSetStatusCallback(nullptr, nullptr);
    ASSERT_TRUE(probe.taken);
    const size_t rowBuffer = static_cast<size_t>(c.w) * 3 + 12;
    EXPECT_EQ(std::count(probe.sizes.begin(), probe.sizes.end(), rowBuffer),
              static_cast<std::ptrdiff_t>(c.rows));
  }
  TestBitmap one(20, 1, 24);
  one.FillPattern();
  const auto before = one.Snapshot();
  RadArgs a;
  a.center = {10, 0};
  pxtest::ProgressRecorder progress;
  EXPECT_EQ(RadWave(one, a), STATUS_OK);
  EXPECT_EQ(one.Snapshot(), before);
  EXPECT_EQ(progress.percents(), std::vector<int32_t>{100});
}

// A region with no pixel, the centre on its corner: the grown far radius is 1, so Rr - 1 is 0
// and the periods have no distance to spread over; nothing divides by it and nothing changes.
TEST(RadWave, EmptyRectangleDividesByNothing) {
  for (uint32_t flags : {0x00u, 0x10u, 0x12u}) {
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    pxtest::EmptyRegion(b);
    RadArgs a;
    a.center = {0, 0};
    a.flags = flags;
    LeakCheck leaks;
    EXPECT_EQ(RadWave(b, a), STATUS_OK) << flags;
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

// As a percentage the wavelength has no upper bound, so (Rr - 1) x wavelength can wrap to 0 in 32
// bits: 49 x 39, centre (24, 19), grown far radius 33, wavelength 2^27. The periods would divide
// by it; one period per far radius stands in, the same picture as wavelength 1 in periods.
TEST(RadWave, WrappedPercentageStandsInForOnePeriod) {
  for (uint32_t edge : {0u, 1u, 2u}) {
    SCOPED_TRACE(edge);
    TestBitmap wrapped(49, 39, 24), periods(49, 39, 24);
    wrapped.FillPattern(4);
    periods.FillPattern(4);
    const auto before = wrapped.Snapshot();
    RadArgs a;
    a.center = {24, 19};
    a.angle = 9000;
    a.wavelength = 1u << 27;
    a.flags = edge;
    ASSERT_EQ(RadWave(wrapped, a), STATUS_OK);
    a.wavelength = 1;
    a.flags = 0x10 | edge;
    ASSERT_EQ(RadWave(periods, a), STATUS_OK);
    EXPECT_NE(wrapped.Snapshot(), before);
    EXPECT_EQ(wrapped.Snapshot(), periods.Snapshot());
  }
}

TEST(RadWave, BothDepthsShareTheGeometry) {
  for (uint32_t flags : {0x00u, 0x11u, 0x12u, 0x01u}) {
    for (int32_t h : {33, 300}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " height " + std::to_string(h));
      TestBitmap b24(45, h, 24), b48(45, h, 48);
      pxtest::FillTwins(b24, b48, 9);
      RadArgs a;
      a.amplitude = 25;
      a.wavelength = flags & 0x10 ? 3 : 40;
      a.angle = 12000;
      a.center = {30, h / 3};
      a.fill = 0x808080;
      a.flags = flags;
      ASSERT_EQ(RadWave(b24, a), STATUS_OK);
      ASSERT_EQ(RadWave(b48, a), STATUS_OK);
      pxtest::ExpectSameGeometry(b24, b48);
    }
  }
}

}  // namespace
