// Polar: the check order, both directions worked by hand on row and column ramps, the corners
// of a square taking the last source row, the two ends of the unrolled band meeting, the fill
// colour at 16 bits, 16-bit geometry and the one-pixel rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::TestBitmap;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ExpectSameGeometry;

namespace {

constexpr uint32_t kToPolar = 0x00, kToRect = 0x10;
constexpr uint32_t kColor = 0, kEdge = 1, kUnchanged = 2;

TEST(Polar, ChecksInOrder) {
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*);
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"unallocated before size", [](BitmapRecord* b) { b->Flags = 0; b->StructSize = 175; }, 0, STATUS_BAD_BITMAP},
      {"size before format", [](BitmapRecord* b) { b->StructSize = 177; b->ColorOrder = 2; b->BitsPerPixel = 32; }, 0, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, 0, STATUS_UNSUPPORTED_FORMAT},
      {"storage before flags", [](BitmapRecord* b) { b->Flags |= 0x200; }, 0x23, STATUS_UNSUPPORTED_STORAGE},
      {"direction 0x20", [](BitmapRecord*) {}, 0x20, STATUS_OUT_OF_RANGE},
      {"direction before fill mode", [](BitmapRecord*) {}, 0x23, STATUS_OUT_OF_RANGE},
      {"fill mode 3", [](BitmapRecord*) {}, 0x03, STATUS_BAD_PARAMETER},
      {"fill mode 3 polar to rectangular", [](BitmapRecord*) {}, 0x13, STATUS_BAD_PARAMETER},
      {"higher bits not examined", [](BitmapRecord*) {}, 0xFFFFFF00u | kToRect | kEdge, STATUS_OK},
      {"rectangular to polar", [](BitmapRecord*) {}, kToPolar | kUnchanged, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    c.prepare(b.get());
    EXPECT_EQ(Px_PolarBitmap(b.get(), 0, c.flags), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
  }
  TestBitmap b(12, 9, 24);
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  EXPECT_EQ(Px_PolarBitmap(b.get(), 0, 0), STATUS_EMPTY_RECT);
}

// 21 x 21 about (10, 10): a turn spans 20 columns and the source row is twice the distance.
TEST(Polar, RectangularToPolarWorkedByHand) {
  const struct {
    bool rowRamp;
    int x, y, expected;
    const char* why;
  } cases[] = {
      {true, 10, 10, 0, "the centre takes source row 0"},
      {true, 15, 10, 100, "distance 5 takes row 10"},
      {true, 10, 13, 60, "distance 3 takes row 6"},
      {true, 0, 0, 200, "a corner lies beyond the last row and takes it"},
      {true, 20, 20, 200, "and so does the opposite corner"},
      {false, 12, 10, 0, "angle 0 takes the first column"},
      {false, 10, 15, 50, "a quarter turn takes column 5"},
      // -pi/2 + 6.283185307 falls short of three quarters of 6.283185307: column 14.99999.
      {false, 10, 5, 149, "three quarters take just short of column 15"},
      {false, 5, 10, 100, "half a turn takes column 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(21, 21, 8);
    FillGray(b, [&](int x, int y) { return 10 * (c.rowRamp ? y : x); });
    ASSERT_EQ(Px_PolarBitmap(b.get(), 0, kToPolar | kEdge), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected);
  }
}

// Sources beyond the last row: fill colour, the last row (above), or the pixel kept.
TEST(Polar, SourcesOffTheRectangleFollowTheFillMode) {
  for (uint32_t fill : {kColor, kUnchanged}) {
    TestBitmap b(21, 21, 8);
    FillGray(b, [](int x, int y) { return 3 * x + 5 * y; });
    ASSERT_EQ(Px_PolarBitmap(b.get(), 0x0000FF, kToPolar | fill), STATUS_OK);
    // Rule A on a gray bitmap: (2 x 255) / 8.
    EXPECT_EQ(Gray(b, 0, 0), fill == kColor ? 63 : 0);
    EXPECT_EQ(Gray(b, 20, 1), fill == kColor ? 63 : 65);
    EXPECT_EQ(Gray(b, 15, 10), 50) << "inside is sampled in every mode";
  }
}

// Polar to rectangular on 21 x 21: row y unrolls the circle of radius (y - top) / 2, column k at
// the angle k / 20 of a turn.
TEST(Polar, PolarToRectangularWorkedByHand) {
  TestBitmap b(21, 21, 8);
  FillGray(b, [](int, int y) { return 10 * y; });
  ASSERT_EQ(Px_PolarBitmap(b.get(), 0, kToRect | kEdge), STATUS_OK);
  for (int x = 0; x < 21; ++x) EXPECT_EQ(Gray(b, x, 0), 100) << "radius 0 is the centre";
  EXPECT_EQ(Gray(b, 5, 6), 130);  // a quarter turn at radius 3: row 13
  EXPECT_EQ(Gray(b, 15, 6), 70);  // three quarters: row 7
  EXPECT_EQ(Gray(b, 0, 6), 100);  // angle 0 stays on the centre row
}

TEST(Polar, TheBandsEndsMeet) {
  TestBitmap b(40, 30, 8);
  FillGray(b, [](int x, int y) { return (x * 5 + y * 3) & 0xFF; });
  ASSERT_EQ(Px_PolarBitmap(b.get(), 0, kToRect | kEdge), STATUS_OK);
  for (int y = 0; y < 30; ++y) EXPECT_LE(std::abs(Gray(b, 0, y) - Gray(b, 39, y)), 1) << y;
}

// Rule A: scaled by 256 at 48 bits; bit 26 gives a 16-bit gray level directly.
TEST(Polar, FillColourAtSixteenBits) {
  {
    TestBitmap b(31, 11, 48);
    b.FillPattern();
    ASSERT_EQ(Px_PolarBitmap(b.get(), 0x00102030, kToPolar | kColor), STATUS_OK);
    std::vector<uint16_t> row(31 * 3);
    PxBitmapGetRow(b.get(), 5, row.data());
    EXPECT_EQ(row[0], 0x3000);
    EXPECT_EQ(row[1], 0x2000);
    EXPECT_EQ(row[2], 0x1000);
  }
  {
    TestBitmap b(31, 11, 16, PX_ORDER_GRAY);
    b.FillPattern();
    ASSERT_EQ(Px_PolarBitmap(b.get(), (1u << 26) | 0x1234, kToPolar | kColor), STATUS_OK);
    std::vector<uint16_t> row(31);
    PxBitmapGetRow(b.get(), 0, row.data());
    EXPECT_EQ(row[0], 0x1234);
  }
}

TEST(Polar, SixteenBitGeometryMatchesEightBit) {
  for (uint32_t flags :
       {kToPolar | kEdge, kToPolar | kColor, kToRect | kEdge, kToRect | kUnchanged}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b24(33, 24, 24), b48(33, 24, 48);
    pxtest::FillTwins(b24, b48, 5);
    ASSERT_EQ(Px_PolarBitmap(b24.get(), 0x336699, flags), STATUS_OK);
    ASSERT_EQ(Px_PolarBitmap(b48.get(), 0x336699, flags), STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

// A rectangle one pixel wide or high has no angle to spread (polar to rectangular) and no
// shorter half side to scale by (rectangular to polar): both keep the pixels, in every fill
// mode, rather than sampling through an infinite or undefined scale.
TEST(Polar, OnePixelRectanglesKeepTheirPixels) {
  for (RECT r : {RECT{3, 0, 4, 9}, RECT{0, 5, 9, 6}, RECT{4, 4, 5, 5}}) {
    for (uint32_t flags : {0x00u, 0x01u, 0x02u, 0x10u, 0x11u, 0x12u}) {
      SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + " flags " +
                   std::to_string(flags));
      TestBitmap b(9, 9, 24);
      b.FillPattern();
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
      const auto before = b.Snapshot();
      EXPECT_EQ(Px_PolarBitmap(b.get(), 0xFFFFFF, flags), STATUS_OK);
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
}

}  // namespace
