// Zigzag: its check order (the struct size tested twice, the null code -814, the styles), the
// 9990 divisor at 16 bits, the outward shift read off 16-bit ramps, the fade that stops every
// ripple on the ellipse, the twist that is the radial wave's, the window of each style, an empty
// rectangle, and the same geometry at both depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

struct ZigArgs {
  uint32_t amplitude = 20, damping = 300;
  int32_t wavelength = 400, angle = 0;
  POINT center{15, 10};
  COLORREF fill = 0;
  uint32_t flags = 0x01;
};

int32_t ZigZag(TestBitmap& b, const ZigArgs& a) {
  return Px_ZigZagBitmap(b.get(), a.amplitude, a.damping, a.wavelength, a.angle, a.center, a.fill,
                         a.flags);
}

// The normalised elliptical distance of a pixel from the centre, over the whole bitmap.
double Ellipse(int x, int y, POINT c, int w, int h) {
  const double ex = (x - c.x) / (w * 0.5), ey = (y - c.y) / (h * 0.5);
  return std::sqrt(ex * ex + ey * ey);
}

TEST(ZigZag, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(ZigArgs&)> args;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const auto invalid = [](ZigArgs& a) {
    a.damping = 5000;
    a.angle = -99999;
    a.center = {-50, 3};
    a.flags = 0xF7;
  };
  const Case cases[] = {
      {"struct size before the wavelength",
       [](ZigArgs& a) {
         a.wavelength = 0;
         a.amplitude = 0;
       },
       [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE, false},
      {"gray 32 bits", [](ZigArgs&) {}, [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage bit", [](ZigArgs&) {}, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_UNSUPPORTED_STORAGE, false},
      {"wavelength 0 before the amplitude shortcut",
       [](ZigArgs& a) {
         a.wavelength = 0;
         a.amplitude = 0;
       },
       none, STATUS_BAD_PARAMETER, false},
      {"amplitude 0 before the damping, the angle, the centre and the flags",
       [&](ZigArgs& a) {
         invalid(a);
         a.amplitude = 0;
       },
       none, STATUS_OK, false},
      {"damping 1001", [](ZigArgs& a) { a.damping = 1001; }, none, STATUS_BAD_PARAMETER, false},
      {"angle -36001", [](ZigArgs& a) { a.angle = -36001; }, none, STATUS_BAD_PARAMETER, false},
      {"limits accepted",
       [](ZigArgs& a) {
         a.damping = 1000;
         a.angle = 36000;
         a.wavelength = -7;
       },
       none, STATUS_OK, true},
      {"centre two pixels right",
       [](ZigArgs& a) {
         a.center = {31, 10};
       },
       none, STATUS_BAD_PARAMETER, false},
      {"centre one pixel outside",
       [](ZigArgs& a) {
         a.center = {-1, 20};
       },
       none, STATUS_OK, true},
      {"edge mode 3", [](ZigArgs& a) { a.flags = 0x03; }, none, STATUS_BAD_PARAMETER, false},
      {"around the centre, amplitude 101", [](ZigArgs& a) { a.amplitude = 101; }, none,
       STATUS_BAD_PARAMETER, false},
      {"out from the centre, amplitude 101",
       [](ZigArgs& a) {
         a.amplitude = 101;
         a.flags = 0x11;
       },
       none, STATUS_OK, true},
      {"style 0x20", [](ZigArgs& a) { a.flags = 0x21; }, none, STATUS_BAD_PARAMETER, false},
      {"bits above 7 are not examined", [](ZigArgs& a) { a.flags = 0xFFFFFF11u; }, none, STATUS_OK,
       true},
      {"out from the centre, amplitude 1 gives k = 0",
       [](ZigArgs& a) {
         a.amplitude = 1;
         a.flags = 0x11;
       },
       none, STATUS_OK, false},
      {"a record without pixels is refused by the row access", [](ZigArgs&) {}, pxtest::Unallocate,
       STATUS_BAD_BITMAP, false},
  };
  EXPECT_EQ(Px_ZigZagBitmap(nullptr, 20, 300, 400, 0, {0, 0}, 0, 1), STATUS_NULL_BITMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(30, 20, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 3), STATUS_OK);
    const auto before = b.Snapshot();
    c.setup(b);
    ZigArgs a;
    c.args(a);
    LeakCheck leaks;
    EXPECT_EQ(ZigZag(b, a), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    EXPECT_EQ(b->ViewPerspective, 3);
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

// Amplitude 1 around the centre turns by 0 whole degrees: every source is the pixel itself with
// the weights (10000, 0, 0, 0). Divided by 9990 at both depths, 8-bit levels come back and
// 16-bit ones rise by a thousandth, held to 65535.
TEST(ZigZag, NoTurnShowsTheDivisorAtEachDepth) {
  const int levels[] = {0, 9990, 30000, 65500, 65535};
  const int raised[] = {0, 10000, 30030, 65535, 65535};
  for (int32_t h : {5, 300}) {
    TestBitmap deep(5, h, 16, PX_ORDER_GRAY);
    FillGray16(deep, [&](int x, int) { return levels[x]; });
    TestBitmap eight(5, h, 8);
    eight.FillPattern();
    const auto before = eight.Snapshot();
    ZigArgs a;
    a.amplitude = 1;
    a.center = {2, h / 2};
    ASSERT_EQ(ZigZag(deep, a), STATUS_OK);
    ASSERT_EQ(ZigZag(eight, a), STATUS_OK);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(Gray16(deep, x, y), raised[x]) << x << "," << y;
    EXPECT_EQ(eight.Snapshot(), before);
  }
}

// Out from the centre, 61 x 41, centre (30, 20), amplitude 20 (k = 14, W = 29 rows slide),
// wavelength 400 (g = 36.749 x 0.004 x 1.5708 = 0.2309 per thousandth of e), phase 90 degrees:
// s = trunc(1000 e), d = sin(s g + 90 degrees) x 14 x 0.5 x (1000 - s x damping / 1000) / 1000 and
// the source is (x + d, y + d). On 16-bit ramps (1000 x column or 1000 x row) the level is the
// source position x 1000, divided by 9990 instead of 10000.
TEST(ZigZag, OutwardShiftWorkedByHand) {
  const struct {
    uint32_t damping;
    int32_t x, y;
    bool alongRows;
    int expected;
  } cases[] = {
      {0, 30, 20, false, 37037},    // e 0: d = 7, 37000 x 10000 / 9990
      {0, 45, 20, false, 51781},    // s 491: d 6.736
      {600, 45, 20, false, 49799},  // d 6.736 x (1000 - 294) / 1000 = 4.756
      {600, 30, 30, false, 33983},  // s 487: d 3.951
      {600, 30, 30, true, 33983},   // both coordinates move by the same d
      {300, 20, 14, false, 24104},  // s 439: d 4.083
      {300, 20, 14, true, 18098},
      {0, 60, 0, false, 60000},  // e 1.385, outside the ellipse: kept, not divided by 9990
      {0, 0, 40, true, 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("damping " + std::to_string(c.damping) + " pixel " + std::to_string(c.x) + "," +
                 std::to_string(c.y));
    TestBitmap b(61, 41, 16, PX_ORDER_GRAY);
    FillGray16(b, [&](int x, int y) { return 1000 * (c.alongRows ? y : x); });
    ZigArgs a;
    a.amplitude = 20;
    a.damping = c.damping;
    a.wavelength = 400;
    a.angle = 9000;
    a.center = {30, 20};
    a.flags = 0x11;
    ASSERT_EQ(ZigZag(b, a), STATUS_OK);
    EXPECT_EQ(Gray16(b, c.x, c.y), c.expected);
  }
}

// With damping 1000 the fade 1 - e reaches 0 on the ellipse: around the centre the pixels on and
// beyond it are not turned (8-bit levels come back through the blend); out from the centre the
// pixels beyond it are copied, so even 16-bit levels stay. Inside, the ripples move pixels.
TEST(ZigZag, RipplesStopAtTheEllipse) {
  const struct {
    uint32_t flags;
    int32_t bits;
    double beyond;  // e from which nothing may change (clear of the boundary's rounding)
  } cases[] = {{0x01, 24, 1.0}, {0x11, 48, 1.002}, {0x12, 8, 1.002}};
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    TestBitmap b(50, 36, c.bits);
    b.FillPattern(6);
    const auto before = b.Snapshot();
    ZigArgs a;
    a.amplitude = 30;
    a.damping = 1000;
    a.wavelength = c.flags & 0x10 ? 40 : 5;
    a.center = {20, 15};
    a.flags = c.flags;
    ASSERT_EQ(ZigZag(b, a), STATUS_OK);
    const auto after = b.Snapshot();
    const size_t bpp = static_cast<size_t>(b.BytesPerPixel());
    int changedBeyond = 0, changedInside = 0;
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 50; ++x) {
        const size_t i = (static_cast<size_t>(y) * 50 + x) * bpp;
        const bool same =
            std::equal(before.begin() + i, before.begin() + i + bpp, after.begin() + i);
        const double e = Ellipse(x, y, a.center, 50, 36);
        if (e >= c.beyond) changedBeyond += !same;
        if (e < 0.9) changedInside += !same;
      }
    EXPECT_EQ(changedBeyond, 0);
    EXPECT_GT(changedInside, 200);
  }
}

// Around the centre with no damping the fade is 1 everywhere: the twist is the radial wave's,
// periods (mode 0x10) and window included, in both window modes. At 8 bits both divide by 9990.
TEST(ZigZag, TwistIsTheRadialWave) {
  for (int32_t h : {40, 400}) {
    for (uint32_t edge : {0u, 1u, 2u}) {
      SCOPED_TRACE("height " + std::to_string(h) + " edge " + std::to_string(edge));
      TestBitmap zig(60, h, 24), rad(60, h, 24);
      zig.FillPattern(8);
      rad.FillPattern(8);
      const POINT center{25, h / 3};
      ASSERT_EQ(Px_ZigZagBitmap(zig.get(), 35, 0, 3, 4500, center, 0x3050F0, edge), STATUS_OK);
      ASSERT_EQ(Px_RadWaveBitmap(rad.get(), 35, 3, 4500, center, 0x3050F0, 0x10 | edge), STATUS_OK);
      const auto a = zig.Snapshot(), b = rad.Snapshot();
      // The two group the phase per pixel differently, which can move a weight by a hundredth.
      size_t apart = 0;
      for (size_t i = 0; i < a.size(); ++i) apart += std::abs(a[i] - b[i]) > 1;
      EXPECT_LE(apart, a.size() / 1000);
    }
  }
}

// Around the centre the window is the radial wave's 2k + 9 rows; out from the centre 2k + 1
// rows with k = amplitude x 0.707, held as the bitmap itself when that is taller than it.
TEST(ZigZag, WindowOfEachStyle) {
  const struct {
    uint32_t amplitude, flags;
    int32_t h;
    size_t rows;
  } cases[] = {
      {2, 0x01, 2000, 73},     // R 1019: k = trunc(sin 1.8 degrees x 1019) = 32
      {20, 0x11, 2000, 29},    // k 14
      {100, 0x11, 2000, 141},  // k 70
      {0xFFFFFFFFu, 0x11, 60, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("amplitude " + std::to_string(c.amplitude) + " flags " + std::to_string(c.flags));
    TestBitmap b(400, c.h, 24);
    b.FillPattern();
    pxtest::BlocksDuringPass probe("Common/ZigZag");
    PxSetStatusCallback(&pxtest::BlocksDuringPass::Take, &probe);
    ZigArgs a;
    a.amplitude = c.amplitude;
    a.center = {200, c.h / 2};
    a.flags = c.flags;
    LeakCheck leaks;
    EXPECT_EQ(ZigZag(b, a), STATUS_OK);
    PxSetStatusCallback(nullptr, nullptr);
    EXPECT_EQ(leaks.NewBlocks(), "");
    ASSERT_TRUE(probe.taken);
    EXPECT_EQ(std::count(probe.sizes.begin(), probe.sizes.end(), size_t{400 * 3 + 12}),
              static_cast<std::ptrdiff_t>(c.rows));
  }
}

// A region with no pixel: its half extents are 0 (the elliptical distance would divide by them)
// and, with the centre on its corner, the grown far radius is 1 (Rr - 1 = 0).
TEST(ZigZag, EmptyRectangleDividesByNothing) {
  for (uint32_t flags : {0x00u, 0x11u}) {
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    pxtest::EmptyRegion(b);
    ZigArgs a;
    a.center = {0, 0};
    a.flags = flags;
    LeakCheck leaks;
    EXPECT_EQ(ZigZag(b, a), STATUS_OK) << flags;
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

TEST(ZigZag, BothDepthsShareTheGeometry) {
  for (uint32_t flags : {0x00u, 0x01u, 0x11u, 0x12u}) {
    for (int32_t h : {33, 300}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " height " + std::to_string(h));
      TestBitmap b24(45, h, 24), b48(45, h, 48);
      pxtest::FillTwins(b24, b48, 3);
      ZigArgs a;
      a.amplitude = 24;
      a.damping = 400;
      a.wavelength = flags & 0x10 ? 60 : 4;
      a.angle = 3000;
      a.center = {20, h / 2};
      a.fill = 0x10E0A0;
      a.flags = flags;
      ASSERT_EQ(ZigZag(b24, a), STATUS_OK);
      ASSERT_EQ(ZigZag(b48, a), STATUS_OK);
      pxtest::ExpectSameGeometry(b24, b48);
    }
  }
}

}  // namespace
