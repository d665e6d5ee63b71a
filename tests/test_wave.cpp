// Wave: its check order, no displacement keeps every pixel at both depths, the edge modes and
// the fill colour at each depth, the negative-angle rule, the shapes' start at the rectangle's
// first column, a window that holds 2k + 1 rows rather than the picture, and the sizes the
// written form left open (huge amplitudes, one-pixel-wide bitmaps, more key points than periods).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

struct WaveArgs {
  uint32_t amplitude = 12, wavelength = 25;
  int32_t angle = 3000;
  uint32_t across = 100, along = 100;
  COLORREF fill = 0;
  uint32_t flags = 0x001;
};

int32_t Wave(TestBitmap& b, const WaveArgs& a) {
  return Px_WaveBitmap(b.get(), a.amplitude, a.wavelength, a.angle, a.across, a.along, a.fill,
                       a.flags);
}

TEST(Wave, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(WaveArgs&)> args;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  auto invalid = [](WaveArgs& a) {
    a.across = 500;
    a.angle = 99999;
    a.flags = 0xF3F;
  };
  const Case cases[] = {
      {"struct size before the amplitude shortcut", [](WaveArgs& a) { a.amplitude = 0; },
       [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE, false},
      {"gray 32 bits", [](WaveArgs&) {}, [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage bit", [](WaveArgs&) {}, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_UNSUPPORTED_STORAGE, false},
      {"amplitude 1 (k = 0) before every argument",
       [&](WaveArgs& a) {
         invalid(a);
         a.amplitude = 1;
       },
       none, STATUS_OK, false},
      {"amplitude 2 (k = 1) is processed", [](WaveArgs& a) { a.amplitude = 2; }, none, STATUS_OK,
       true},
      {"wavelength 0 before every argument",
       [&](WaveArgs& a) {
         invalid(a);
         a.wavelength = 0;
       },
       none, STATUS_OK, false},
      {"the allocated bit is not examined before the shortcut", [](WaveArgs& a) { a.amplitude = 1; },
       pxtest::Unallocate, STATUS_OK, false},
      {"across 101", [](WaveArgs& a) { a.across = 101; }, none, STATUS_BAD_PARAMETER, false},
      {"along 101", [](WaveArgs& a) { a.along = 101; }, none, STATUS_BAD_PARAMETER, false},
      {"angle 18001", [](WaveArgs& a) { a.angle = 18001; }, none, STATUS_BAD_PARAMETER, false},
      {"angle -18001", [](WaveArgs& a) { a.angle = -18001; }, none, STATUS_BAD_PARAMETER, false},
      {"shape 0x400", [](WaveArgs& a) { a.flags = 0x400; }, none, STATUS_BAD_PARAMETER, false},
      {"edge mode 3", [](WaveArgs& a) { a.flags = 3; }, none, STATUS_BAD_PARAMETER, false},
      {"wavelength mode 0x20", [](WaveArgs& a) { a.flags = 0x20; }, none, STATUS_BAD_PARAMETER,
       false},
      {"wavelength 101 as a percentage", [](WaveArgs& a) { a.wavelength = 101; }, none,
       STATUS_BAD_PARAMETER, false},
      {"101 periods", [](WaveArgs& a) {
         a.wavelength = 101;
         a.flags = 0x11;
       },
       none, STATUS_OK, true},
      {"bits above 11 are not examined", [](WaveArgs& a) { a.flags = 0xFFFFF301u; },
       none, STATUS_OK, true},
      {"a record without pixels is refused by the row access", [](WaveArgs&) {},
       pxtest::Unallocate, STATUS_BAD_BITMAP, false},
  };
  EXPECT_EQ(Px_WaveBitmap(nullptr, 12, 25, 0, 100, 100, 0, 1), STATUS_BAD_BITMAP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(30, 20, 32);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    WaveArgs a;
    c.args(a);
    LeakCheck leaks;
    EXPECT_EQ(Wave(b, a), c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

// With both shares 0 every source is the pixel itself: weights (10000, 0, 0, 0), and the 8-bit
// divisor 9990 still gives back every level.
TEST(Wave, NoDisplacementKeepsEveryPixel) {
  for (const auto& f : pxtest::AllFormats()) {
    for (uint32_t flags : {0x000u, 0x101u, 0x202u, 0x310u}) {
      SCOPED_TRACE(std::string(f.name) + " flags " + std::to_string(flags));
      TestBitmap b(37, 23, f);
      b.FillPattern(5);
      const auto before = b.Snapshot();
      WaveArgs a;
      a.amplitude = 30;
      a.across = a.along = 0;
      a.flags = flags;
      a.angle = -4500;
      ASSERT_EQ(Wave(b, a), STATUS_OK);
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
}

// Displaced pixels worked by hand on ramps at the angle 0, where the along profile P1 moves rows
// and the across profile P2 moves columns: pixel (x, y) takes its source at column x + P2[y] and
// window row 7 + P1[x], that is bitmap row y + P1[x].
// 21 x 21 pixels, amplitude 10: k = 10 x 0.707 truncated = 7, amp = 7 x 0.707 = 4.949; A1 and A2
// are the along and across shares of amp. One period (mode 0x10); R1 = R2 = 22, so sine and
// cosine divide by 21 and the square by 22. Edge mode 1.
// On the 16-bit ramp 100 x + 2000 y the blend of a source with integer parts (ix, iy) and
// hundredths (tx, ty) is exactly 100 ix + tx + 2000 iy + 20 ty.
TEST(Wave, DisplacedPixelsWorkedByHand) {
  struct Case {
    const char* working;
    uint32_t shape, along, across;
    int x, y, expected;
  };
  const Case cases[] = {
      {"sine along: P1[3] = 4.949 sin(2 pi 3 / 21) = 3.8693, row 8 + 3.8693 -> 11, ty 86", 0x000,
       100, 0, 3, 8, 300 + 2000 * 11 + 20 * 86},
      {"sine across: P2[3] = -4.949 sin(2 pi 3 / 21) = -3.8693, column 6.1307 -> 6, tx 13", 0x000,
       0, 100, 10, 3, 600 + 13 + 2000 * 3},
      {"sine, shares 60 and 30: A1 = 2.9694, P1[5] = A1 sin(2 pi 5 / 21) = 2.9611, row 11.9611 "
       "-> 11, ty 96; A2 = 1.4847, P2[9] = -A2 sin(2 pi 9 / 21) = -0.6442, column 4.3558 -> 4, "
       "tx 35",
       0x000, 60, 30, 5, 9, 400 + 35 + 2000 * 11 + 20 * 96},
      {"cosine along: P1[2] = 4.949 cos(2 pi 2 / 21) = 4.0891, row 12.0891 -> 12, ty 8", 0x100, 100,
       0, 2, 8, 200 + 2000 * 12 + 20 * 8},
      {"cosine across: P2[5] = -4.949 cos(2 pi 5 / 21) = -0.3698, column 9.6302 -> 9, tx 63", 0x100,
       0, 100, 10, 5, 900 + 63 + 2000 * 5},
      {"square along, sin(2 pi 11 / 22) >= 0 (by 21 it would be below 0): P1 = +4.949, row "
       "12.949 -> 12, ty 94",
       0x200, 100, 0, 11, 8, 1100 + 2000 * 12 + 20 * 94},
      {"square along, sin(2 pi 15 / 22) < 0: P1 = -4.949, row 4.051 -> 4, ty 5", 0x200, 100, 0, 15,
       9, 1500 + 2000 * 4 + 20 * 5},
      {"square across, sin(2 pi 3 / 22) >= 0: P2 = -4.949, column 5.051 -> 5, tx 5", 0x200, 0, 100,
       10, 3, 500 + 5 + 2000 * 3},
      {"square across, sin(2 pi 15 / 22) < 0: P2 = +4.949, column 14.949 -> 14, tx 94", 0x200, 0,
       100, 10, 15, 1400 + 94 + 2000 * 15},
      // The sine's key points, P1: (0, 0) rising, (5, 4.9352) the peak, (10, 0.7376) the last
      // sample before the downward crossing, (16, -4.9352) the trough, then (21.5, 0).
      {"triangle along: P1[3] = 4.9352 x 3 / 5 = 2.9611, row 10.9611 -> 10, ty 96", 0x300, 100, 0,
       3, 8, 300 + 2000 * 10 + 20 * 96},
      // P2 mirrors P1: (0, 0), (5, -4.9352), (10, -0.7376), (16, 4.9352), (21.5, 0).
      {"triangle across: P2[4] = -4.9352 x 4 / 5 = -3.9481, column 6.0519 -> 6, tx 5", 0x300, 0,
       100, 10, 4, 600 + 5 + 2000 * 4},
      {"triangle, both: P1[6] = 4.9352 - 4.1976 / 5 = 4.0957, row 16.0957 -> 16, ty 9; P2[12] = "
       "-0.7376 + 5.6728 x 2 / 6 = 1.1533, column 7.1533 -> 7, tx 15",
       0x300, 100, 100, 6, 12, 700 + 15 + 2000 * 16 + 20 * 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.working);
    TestBitmap b(21, 21, 16, PX_ORDER_GRAY);
    pxtest::FillGray16(b, [](int x, int y) { return 100 * x + 2000 * y; });
    ASSERT_EQ(Px_WaveBitmap(b.get(), 10, 1, 0, c.across, c.along, 0, 0x011 | c.shape), STATUS_OK);
    EXPECT_EQ(pxtest::Gray16(b, c.x, c.y), c.expected);
  }
}

// The 8-bit blend divides by 9990. On the ramp 10 y + x, sine with both shares, pixel (3, 10):
// P1[3] = 3.8693 gives row 13, ty 86; P2[10] = -4.949 sin(2 pi 10 / 21) = -0.7376 gives column
// 2.2624, column 2, tx 26. The weights over 132, 133 / 142, 143 sum to
// 10000 x 132 + 2600 x 1 + 8600 x 10 = 1408600: 141 by 9990, where 10000 would give 140.
TEST(Wave, EightBitBlendDividesBy9990) {
  TestBitmap b(21, 21, 8);
  pxtest::FillGray(b, [](int x, int y) { return 10 * y + x; });
  ASSERT_EQ(Px_WaveBitmap(b.get(), 10, 1, 0, 100, 100, 0, 0x011), STATUS_OK);
  EXPECT_EQ(Gray(b, 3, 10), 141);
}

TEST(Wave, NegativeAngleActsAsItsSupplement) {
  for (auto [negative, positive] : {std::pair{-9000, 9000}, {-18000, 0}, {-3000, 15000}}) {
    TestBitmap a(40, 30, 24), b(40, 30, 24);
    a.FillPattern(2);
    b.FillPattern(2);
    WaveArgs wa, wb;
    wa.angle = negative;
    wb.angle = positive;
    ASSERT_EQ(Wave(a, wa), STATUS_OK);
    ASSERT_EQ(Wave(b, wb), STATUS_OK);
    EXPECT_EQ(a.Snapshot(), b.Snapshot()) << negative;
  }
}

// A strong wave over a flat picture: every sample inside blends the flat level back, so the
// pixels whose source leaves the bitmap are exactly those the edge mode touches.
TEST(Wave, EdgeModesDecideSourcesOffTheBitmap) {
  struct Case {
    int32_t bits;
    int32_t order;
    COLORREF fill;
    std::vector<uint8_t> flat, painted;  // host pixel bytes
  };
  const Case cases[] = {
      {8, PX_ORDER_RGB, 0x00FF0000, {100}, {32}},  // blue 255: gray (255 + 4) >> 3
      {24, PX_ORDER_RGB, 0x00336699, {10, 20, 30}, {0x99, 0x66, 0x33}},
      {48, PX_ORDER_RGB, 0x000000FF, {1, 1, 2, 2, 3, 3}, {0xFF, 0xFF, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (uint32_t edge : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::to_string(c.bits) + " bits, edge mode " + std::to_string(edge));
      TestBitmap b(40, 30, c.bits, c.order);
      const size_t bpp = c.flat.size();
      std::vector<uint8_t> row(40 * bpp);
      for (size_t i = 0; i < row.size(); ++i) row[i] = c.flat[i % bpp];
      for (int y = 0; y < 30; ++y) PxBitmapSetRow(b.get(), y, row.data());
      WaveArgs a;
      a.amplitude = 40;
      a.wavelength = 50;
      a.fill = c.fill;
      a.flags = edge;
      ASSERT_EQ(Wave(b, a), STATUS_OK);
      const auto after = b.Snapshot();
      size_t painted = 0, kept = 0;
      for (size_t p = 0; p < after.size(); p += bpp) {
        const std::vector<uint8_t> px(after.begin() + p, after.begin() + p + bpp);
        if (px == c.painted) ++painted;
        if (px == c.flat) ++kept;
      }
      EXPECT_EQ(painted + kept, after.size() / bpp);
      if (edge == 0)
        EXPECT_GT(painted, 20u);
      else
        EXPECT_EQ(painted, 0u);
    }
  }
}

// Sine and triangle profiles start at 0, so the rectangle's first column (along the angle 0)
// keeps its pixels; the cosine starts at its peak and moves them.
TEST(Wave, ShapesStartAtTheFirstColumn) {
  struct Case {
    uint32_t shape;
    bool firstColumnKept;
  };
  for (const Case c : {Case{0x000, true}, Case{0x300, true}, Case{0x100, false}}) {
    SCOPED_TRACE(c.shape);
    TestBitmap b(50, 40, 8);
    pxtest::FillGray(b, [](int x, int y) { return 5 * y + x; });
    WaveArgs a;
    a.amplitude = 20;
    a.angle = 0;
    a.across = 0;
    a.flags = c.shape | 1;
    ASSERT_EQ(Wave(b, a), STATUS_OK);
    bool kept = true;
    for (int y = 0; y < 40; ++y) kept = kept && Gray(b, 0, y) == 5 * y;
    EXPECT_EQ(kept, c.firstColumnKept);
    bool moved = false;
    for (int y = 0; y < 40; ++y) moved = moved || Gray(b, 12, y) != 5 * y + 12;
    EXPECT_TRUE(moved);
  }
}

TEST(Wave, BothDepthsShareTheGeometry) {
  for (uint32_t flags : {0x001u, 0x100u, 0x212u, 0x301u}) {
    SCOPED_TRACE(flags);
    TestBitmap b24(45, 33, 24), b48(45, 33, 48);
    pxtest::FillTwins(b24, b48, 9);
    WaveArgs a;
    a.amplitude = 16;
    a.angle = 12000;
    a.flags = flags;
    a.fill = 0x808080;
    ASSERT_EQ(Wave(b24, a), STATUS_OK);
    ASSERT_EQ(Wave(b48, a), STATUS_OK);
    pxtest::ExpectSameGeometry(b24, b48);
  }
}

// The window holds 2k + 1 rows, not the picture: on a tall bitmap the effect's blocks while the
// pass runs are the window rows (RowBytes + 4 x channels bytes each, at either depth), the weight
// table and the profiles.
TEST(Wave, WindowHoldsOnlyItsRows) {
  for (int32_t bits : {24, 48}) {
    SCOPED_TRACE(bits);
    const size_t sample = static_cast<size_t>(bits / 24);
    TestBitmap b(400, 5000, bits);
    b.FillPattern();
    pxtest::BlocksDuringPass probe("Common/Wave_sfx");
    PxSetStatusCallback(&pxtest::BlocksDuringPass::Take, &probe);
    WaveArgs a;
    a.amplitude = 10;
    a.angle = 0;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
    PxSetStatusCallback(nullptr, nullptr);
    ASSERT_TRUE(probe.taken);
    const size_t rowBuffer = (400u + 4u) * 3u * sample;  // four pixels of slack
    EXPECT_EQ(std::count(probe.sizes.begin(), probe.sizes.end(), rowBuffer), 15);  // 2k + 1
    const size_t held = std::accumulate(probe.sizes.begin(), probe.sizes.end(), size_t{0});
    const size_t picture = 400u * 5000u * 3u * sample;
    const size_t rows = 15u * rowBuffer;
    const size_t profiles = (10u * 401u + 10u * 5001u + 402u + 5002u) * sizeof(double);
    const size_t table = 101u * 101u * 16u + 101u * sizeof(void*);
    EXPECT_LE(held, rows + profiles + table + 8192u);
    EXPECT_LT(held, picture / 8);
  }
}

// Once 2k + 1 reaches the bitmap's height the bitmap itself is held and the window presented by
// address, showing the rows the sliding window would hold. A 30-row picture is waved on its own
// (k = 16: held whole) and as the region of a 300-row bitmap whose rows above and below repeat its
// first and last rows (the window slides); edge mode 1 samples a source past the picture from
// those same rows either way, and periods (mode 0x10) keep the profiles free of the height.
TEST(Wave, WholeBitmapWindowMatchesTheSlidingOne) {
  for (uint32_t flags : {0x011u, 0x111u, 0x211u}) {
    SCOPED_TRACE(flags);
    TestBitmap small(50, 30, 24), tall(50, 300, 24);
    small.FillPattern(4);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(small.get())));
    for (int y = 0; y < 300; ++y) {
      PxBitmapGetRow(small.get(), std::clamp(y - 100, 0, 29), row.data());
      PxBitmapSetRow(tall.get(), y, row.data());
    }
    const RECT picture{0, 100, 50, 130};
    ASSERT_EQ(PxSetRegionRect(tall.get(), &picture), STATUS_OK);
    WaveArgs a;
    a.amplitude = 24;
    a.wavelength = 2;
    a.flags = flags;
    const auto before = small.Snapshot();
    ASSERT_EQ(Wave(small, a), STATUS_OK);
    ASSERT_EQ(Wave(tall, a), STATUS_OK);
    const auto whole = small.Snapshot(), sliding = tall.Snapshot();
    EXPECT_NE(whole, before);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), sliding.begin() + 100 * row.size()));
  }
}

// Sizes the written form leaves open: an amplitude whose window 2k + 1 exceeds 32 bits, a bitmap
// one pixel wide (its only column blends with itself, never with the zeroed slack past it), far
// more triangle periods than columns, a triangle profile that yields more key points than
// 4 x (periods truncated) + 9, and one whose closing step finds a single point.
TEST(Wave, ExtremeSizesStayDefined) {
  {
    TestBitmap b(20, 15, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    WaveArgs a;
    a.amplitude = 0xFFFFFFFFu;
    a.across = a.along = 0;
    LeakCheck leaks;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
    a.across = a.along = 100;
    a.flags = 0x301;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  for (int32_t bits : {8, 48}) {
    TestBitmap b(1, 25, bits);
    const std::vector<uint8_t> px(static_cast<size_t>(b.BytesPerPixel()), 200);
    for (int y = 0; y < 25; ++y) PxBitmapSetRow(b.get(), y, px.data());
    const auto before = b.Snapshot();
    WaveArgs a;
    a.amplitude = 9;
    a.angle = 4500;
    ASSERT_EQ(Wave(b, a), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before) << bits;
  }
  {
    TestBitmap b(64, 48, 8);
    b.FillPattern();
    WaveArgs a;
    a.amplitude = 8;
    a.wavelength = 400;  // periods, more than the columns
    a.flags = 0x311;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
  }
  {
    // A 2 x 2 region on a 200-column bitmap: one period over the region's 3-pixel extent is half
    // a period per sample over the bitmap's 201, so the sampled sine changes direction at every
    // sample. 400 key points against 4 x trunc(201 / 3) + 9 = 277.
    TestBitmap b(200, 4, 8);
    b.FillPattern();
    const RECT region{50, 1, 52, 3};
    ASSERT_EQ(PxSetRegionRect(b.get(), &region), STATUS_OK);
    WaveArgs a;
    a.amplitude = 15;
    a.wavelength = 1;
    a.angle = 0;
    a.flags = 0x311;
    LeakCheck leaks;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  {
    // One pixel, 33.3 periods (3 percent) over its one step: the along profile's points are its
    // first sample and its last, which is dropped, so the closing step has no point before it.
    TestBitmap b(1, 1, 8);
    b.FillPattern();
    WaveArgs a;
    a.amplitude = 2;
    a.wavelength = 3;
    a.angle = 0;
    a.flags = 0x301;
    LeakCheck leaks;
    EXPECT_EQ(Wave(b, a), STATUS_OK);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

}  // namespace
