// Free radial bend: the check order (with the curve pointer and count refused), the curve table,
// displacements worked by hand, the flat curve, the no-pass-through rule, the sliding window
// against the full one, magnitudes that would wrap the window height, the fill colour's gray
// step and 16-bit geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/Radmap.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::TestBitmap;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ExpectSameGeometry;

namespace {

constexpr uint32_t kColor = 0x00, kEdge = 0x01, kUnchanged = 0x02, kNoPass = 0x10;

// The largest difference between two snapshots of 8-bit samples.
int Worst(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

const int32_t kCurve[] = {0, 400, -300};

TEST(FreeRadBend, ChecksInOrder) {
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*);
    const int32_t* values;
    int32_t count;
    uint32_t magnitude;
    POINT center;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"size before format", [](BitmapRecord* b) { b->StructSize = 177; b->ColorOrder = 2; b->BitsPerPixel = 32; }, kCurve, 3, 5, {6, 4}, 0, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, kCurve, 3, 5, {6, 4}, 0, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b) { b->Flags = 0x200; }, kCurve, 3, 5, {6, 4}, 0, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before count", [](BitmapRecord* b) { b->Flags = 0; }, kCurve, 0, 5, {6, 4}, 0, STATUS_BAD_BITMAP},
      {"count 0", [](BitmapRecord*) {}, kCurve, 0, 5, {6, 4}, 0, STATUS_BAD_PARAMETER},
      {"count before magnitude", [](BitmapRecord*) {}, kCurve, 0, 0, {6, 4}, 0, STATUS_BAD_PARAMETER},
      {"negative count", [](BitmapRecord*) {}, kCurve, -3, 5, {6, 4}, 0, STATUS_BAD_PARAMETER},
      {"no curve", [](BitmapRecord*) {}, nullptr, 3, 5, {6, 4}, 0, STATUS_BAD_PARAMETER},
      {"no curve needed at magnitude 0", [](BitmapRecord*) {}, nullptr, 3, 0, {6, 4}, 0, STATUS_OK},
      {"negative count unread at magnitude 0", [](BitmapRecord*) {}, kCurve, -3, 0, {6, 4}, 0, STATUS_OK},
      {"no curve before centre", [](BitmapRecord*) {}, nullptr, 3, 5, {99, 99}, 0, STATUS_BAD_PARAMETER},
      {"magnitude 0 before centre and flags", [](BitmapRecord*) {}, kCurve, 3, 0, {99, 99}, 0xFF, STATUS_OK},
      {"centre one pixel outside", [](BitmapRecord*) {}, kCurve, 3, 5, {-1, 9}, 0, STATUS_OK},
      {"centre two pixels outside", [](BitmapRecord*) {}, kCurve, 3, 5, {14, 4}, 0, STATUS_OUT_OF_RANGE},
      {"centre before flags", [](BitmapRecord*) {}, kCurve, 3, 5, {6, -2}, 0x20, STATUS_OUT_OF_RANGE},
      {"flags 0x20", [](BitmapRecord*) {}, kCurve, 3, 5, {6, 4}, 0x20, STATUS_BAD_PARAMETER},
      {"fill mode 3", [](BitmapRecord*) {}, kCurve, 3, 5, {6, 4}, 0x13, STATUS_BAD_PARAMETER},
      {"no pass-through, unchanged", [](BitmapRecord*) {}, kCurve, 3, 5, {6, 4}, 0x12, STATUS_OK},
      {"bits from 8 not examined", [](BitmapRecord*) {}, kCurve, 3, 5, {6, 4}, 0xFFFFFF01u, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    c.prepare(b.get());
    EXPECT_EQ(Px_FreeRadBendBitmap(b.get(), c.values, c.count, c.magnitude, c.center, 0, c.flags),
              c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
  }
  TestBitmap b(12, 9, 24);
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  EXPECT_EQ(Px_FreeRadBendBitmap(b.get(), kCurve, 3, 5, POINT{99, 99}, 0, 0), STATUS_EMPTY_RECT);
}

TEST(FreeRadBend, CurveTable) {
  const struct {
    std::vector<int32_t> curve;
    int64_t n;
    uint32_t magnitude;
    std::vector<double> expected;
  } cases[] = {
      {{0, 1000}, 5, 2, {0, 0.5, 1, 1.5, 2}},
      {{0, 1000, 0}, 5, 2, {0, 1, 2, 1, 0}},
      {{-500}, 3, 4, {-2, -2, -2}},
      {{0, 300, 600, 900}, 2, 10, {0, 9}},
      {{1000, 2000}, 1, 7, {0}},             // one entry has no span to spread the curve over
      {{1000}, 2, 4000000000u, {4e9, 4e9}},  // the magnitude is unsigned
  };
  for (const auto& c : cases) {
    std::vector<double> table(static_cast<size_t>(c.n), -99);
    pxfx::BuildBendTable(table.data(), c.n, c.curve.data(), static_cast<int64_t>(c.curve.size()),
                         c.magnitude);
    for (size_t i = 0; i < table.size(); ++i) EXPECT_DOUBLE_EQ(table[i], c.expected[i]) << i;
  }
}

// 41 x 21 about (20, 10), ramps of 3 per column or 5 per row: a source column s reads 3s.
TEST(FreeRadBend, DisplacementsWorkedByHand) {
  const int32_t out[] = {500};
  const int32_t in[] = {-500};
  const int32_t rising[] = {0, 1000};
  const struct {
    const int32_t* curve;
    int32_t count;
    bool rowRamp;
    int x, y, expected;
    const char* why;
  } cases[] = {
      {out, 1, false, 30, 10, 94, "a positive value takes from farther out: column 31.5"},
      {out, 1, false, 10, 10, 25, "on the other side too: column 8.5"},
      {in, 1, false, 30, 10, 85, "a negative one from nearer the centre: column 28.5"},
      {out, 1, true, 20, 15, 82, "along the column: row 16.5, inside the window"},
      // N = ceil(|(21, 11)|) = 24 radius steps; radius 10 gets 4 x 10 / 23.
      {rising, 2, false, 30, 10, 95, "a rising curve: column 31.74"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 21, 8);
    FillGray(b, [&](int x, int y) { return c.rowRamp ? 5 * y : 3 * x; });
    const uint32_t magnitude = c.curve == rising ? 4 : 3;
    ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), c.curve, c.count, magnitude, POINT{20, 10}, 0, kEdge),
              STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected);
  }
}

// Every pixel samples its own position, up to the sampler's truncation (and the rounding of
// cos and sin, which puts some edge sources a hair outside: edge mode takes them back).
TEST(FreeRadBend, FlatCurveKeepsThePicture) {
  const int32_t flat[] = {0, 0, 0, 0};
  TestBitmap b(30, 22, 24);
  b.FillPattern();
  const auto before = b.Snapshot();
  ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), flat, 4, 40, POINT{9, 13}, 0x0000FF, kEdge), STATUS_OK);
  EXPECT_LE(Worst(before, b.Snapshot()), 1);
}

// A curve of -1000 with magnitude 5 carries every source within radius 5 through the centre.
TEST(FreeRadBend, NoPassThrough) {
  const int32_t in[] = {-1000};
  const struct {
    uint32_t flags;
    int x, expected;
    const char* why;
  } cases[] = {
      {kColor, 23, 54, "without the flag radius 3 takes radius 2 across the centre"},
      {kColor | kNoPass, 23, 63, "with it the pixel is painted"},
      {kColor | kNoPass, 20, 63, "the centre is painted by its neighbours"},
      {kColor | kNoPass, 25, 63, "radius 5 reaches the centre exactly"},
      {kColor | kNoPass, 26, 63, "radius 6 takes radius 1"},
      {kEdge | kNoPass, 23, 60, "edge mode samples the centre"},
      {kUnchanged | kNoPass, 23, 69, "unchanged mode keeps the pixel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 21, 8);
    FillGray(b, [](int x, int) { return 3 * x; });
    // Pure red on a gray row paints its gray level, 2 x 255 / 8 = 63.
    ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), in, 1, 5, POINT{20, 10}, 0x0000FF, c.flags), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, 10), c.expected);
  }
}

// Magnitude 3 leaves a window of 7 rows sliding down 60; the same displacements from a tenth of
// the curve at ten times the magnitude hold all 60 rows. The two agree up to rounding.
TEST(FreeRadBend, SlidingWindowMatchesTheFullOne) {
  const int32_t strong[] = {0, 1000, -800, 600, -1000, 0};
  const int32_t weak[] = {0, 100, -80, 60, -100, 0};
  for (uint32_t flags : {kEdge, kColor | kNoPass, kUnchanged}) {
    TestBitmap sliding(27, 60, 24), full(27, 60, 24);
    sliding.FillPattern(4);
    full.FillPattern(4);
    ASSERT_EQ(Px_FreeRadBendBitmap(sliding.get(), strong, 6, 3, POINT{12, 31}, 0x102030, flags),
              STATUS_OK);
    ASSERT_EQ(Px_FreeRadBendBitmap(full.get(), weak, 6, 30, POINT{12, 31}, 0x102030, flags),
              STATUS_OK);
    EXPECT_LE(Worst(sliding.Snapshot(), full.Snapshot()), 1) << "flags " << flags;
  }
}

// From 2^30 on, 2 x magnitude + 1 no longer fits in 32 bits; the window is the whole rectangle
// and every source lies far outside it.
TEST(FreeRadBend, HugeMagnitudesFillInsteadOfWrapping) {
  const int32_t out[] = {1000};
  for (uint32_t magnitude : {1u << 30, 0x80000000u, 0xFFFFFFFFu}) {
    TestBitmap b(17, 13, 8);
    b.FillPattern();
    ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), out, 1, magnitude, POINT{8, 6}, 0x00C8C8C8, kColor),
              STATUS_OK);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 17; ++x) ASSERT_EQ(Gray(b, x, y), 200) << x << "," << y;
  }
}

// The gray step of the colour is decided by ColorOrder 2: (2R + 5G + B) / 8 on 16-bit gray.
TEST(FreeRadBend, FillColourGrayStep) {
  const int32_t out[] = {1000};
  TestBitmap b(9, 9, 16, PX_ORDER_GRAY);
  b.FillPattern();
  ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), out, 1, 100, POINT{4, 4}, 0x0000FF, kColor), STATUS_OK);
  std::vector<uint16_t> row(9);
  PxBitmapGetRow(b.get(), 2, row.data());
  EXPECT_EQ(row[3], 2 * 255 * 256 / 8);
}

TEST(FreeRadBend, SixteenBitGeometryMatchesEightBit) {
  const int32_t curve[] = {300, -700, 1000, -200};
  for (uint32_t flags : {kEdge, kColor | kNoPass, kUnchanged}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b24(35, 40, 24), b48(35, 40, 48);
    pxtest::FillTwins(b24, b48, 11);
    ASSERT_EQ(Px_FreeRadBendBitmap(b24.get(), curve, 4, 6, POINT{20, 15}, 0x336699, flags),
              STATUS_OK);
    ASSERT_EQ(Px_FreeRadBendBitmap(b48.get(), curve, 4, 6, POINT{20, 15}, 0x336699, flags),
              STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

}  // namespace

namespace {

// On an 8-bit gray bitmap the fill colour keeps its three components through the colour rule;
// the gray row takes their gray level, not the red one.
TEST(FreeRadBend, GrayRowsPaintTheColoursGrayLevel) {
  const int32_t out[] = {1000};
  for (const COLORREF color : {COLORREF{0x000000FF}, COLORREF{0x00FF0000}, COLORREF{0x00204080}}) {
    TestBitmap b(20, 20, 8);
    b.FillPattern();
    // Every source lies 50 pixels farther out than its pixel: all of them off the rectangle.
    ASSERT_EQ(Px_FreeRadBendBitmap(b.get(), out, 1, 50, POINT{10, 10}, color, 0), STATUS_OK);
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, bl = (color >> 16) & 0xFF;
    const int expected = static_cast<int>((2 * r + 5 * g + bl) / 8);
    for (int y = 0; y < 20; y += 7)
      for (int x = 0; x < 20; x += 5) EXPECT_EQ(Gray(b, x, y), expected) << std::hex << color;
  }
}

}  // namespace
