// Bending: the check order (the centre tested in every layout), the circular law over the row
// window and the line law worked by hand, the no-pass-through rule on the centre row, rows and
// columns kept by the line layouts, the vertical layout as the horizontal one transposed, the
// fill colour at 16 bits, 16-bit geometry and the rectangles too small to have a radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

constexpr uint32_t kEdge = 0x01, kUnchanged = 0x02, kNoPass = 0x10;
constexpr uint32_t kHorizontal = 0x100, kVertical = 0x200;

TEST(Bending, ChecksInOrder) {
  // clang-format off
  const POINT mid{6, 4};
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*);
    int32_t amount;
    POINT center;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"unallocated before size", [](BitmapRecord* b) { b->Flags = 0; b->StructSize = 175; }, 50, mid, 0, STATUS_BAD_BITMAP},
      {"size before format", [](BitmapRecord* b) { b->StructSize = 177; b->ColorOrder = 2; b->BitsPerPixel = 32; }, 50, mid, 0, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, 50, mid, 0, STATUS_UNSUPPORTED_FORMAT},
      {"storage before amount", [](BitmapRecord* b) { b->Flags |= 0x200; }, 501, mid, 0, STATUS_UNSUPPORTED_STORAGE},
      {"amount 501", [](BitmapRecord*) {}, 501, mid, 0, STATUS_OUT_OF_RANGE},
      {"amount -501", [](BitmapRecord*) {}, -501, mid, 0, STATUS_OUT_OF_RANGE},
      {"amount of the lowest integer", [](BitmapRecord*) {}, INT32_MIN, mid, 0, STATUS_OUT_OF_RANGE},
      {"amount 0 before centre and flags", [](BitmapRecord*) {}, 0, {99, 99}, 0xFFF, STATUS_OK},
      {"amount 500", [](BitmapRecord*) {}, 500, mid, 0, STATUS_OK},
      {"amount -500", [](BitmapRecord*) {}, -500, mid, 0, STATUS_OK},
      {"centre one pixel above-left", [](BitmapRecord*) {}, 50, {-1, -1}, 0, STATUS_OK},
      {"centre one pixel below-right", [](BitmapRecord*) {}, 50, {12, 9}, 0, STATUS_OK},
      {"centre two pixels left", [](BitmapRecord*) {}, 50, {-2, 4}, 0, STATUS_OUT_OF_RANGE},
      {"centre two pixels below", [](BitmapRecord*) {}, 50, {6, 10}, 0, STATUS_OUT_OF_RANGE},
      {"centre tested in the horizontal layout", [](BitmapRecord*) {}, 50, {6, 10}, kHorizontal, STATUS_OUT_OF_RANGE},
      {"centre tested in the vertical layout", [](BitmapRecord*) {}, 50, {13, 4}, kVertical, STATUS_OUT_OF_RANGE},
      {"centre one pixel out, vertical layout", [](BitmapRecord*) {}, 50, {12, 4}, kVertical, STATUS_OK},
      {"centre before flags", [](BitmapRecord*) {}, 50, {-2, 4}, 0x20, STATUS_OUT_OF_RANGE},
      {"flags 0x20", [](BitmapRecord*) {}, 50, mid, 0x20, STATUS_BAD_PARAMETER},
      {"flags 0x30", [](BitmapRecord*) {}, 50, mid, 0x30, STATUS_BAD_PARAMETER},
      {"no pass-through", [](BitmapRecord*) {}, 50, mid, kNoPass | kEdge, STATUS_OK},
      {"fill mode 3", [](BitmapRecord*) {}, 50, mid, 0x03, STATUS_BAD_PARAMETER},
      {"fill mode 3, horizontal", [](BitmapRecord*) {}, 50, mid, kHorizontal | 0x03, STATUS_BAD_PARAMETER},
      {"layout 768", [](BitmapRecord*) {}, 50, mid, 0x300, STATUS_BAD_PARAMETER},
      {"layout 1024", [](BitmapRecord*) {}, 50, mid, 0x400, STATUS_BAD_PARAMETER},
      {"bits from 12 not examined", [](BitmapRecord*) {}, 50, mid, 0xFFFFF000u | kVertical, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    // The perspective is 4 for the caller; the centre is given in the forced view (12 x 9).
    c.prepare(b.get());
    EXPECT_EQ(Px_BendingBitmap(b.get(), c.amount, c.center, 0, c.flags), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
  }
}

TEST(Bending, EmptyRegionBeforeTheCentre) {
  TestBitmap b(12, 9, 24);
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  EXPECT_EQ(Px_BendingBitmap(b.get(), 50, POINT{99, 99}, 0, 0), STATUS_EMPTY_RECT);
}

// A ramp of 2 per column, 41 x 1: R = hw = 20 about column 20, so a source column s reads as 2s.
TEST(Bending, LineLawWorkedByHand) {
  const struct {
    int32_t amount;
    uint32_t flags;
    int x, expected;
    const char* why;
  } cases[] = {
      {100, kHorizontal, 30, 53, "arc-sine: d = R/2 takes R/3, column 26.67"},
      {-100, kHorizontal, 30, 68, "sine: d = R/2 takes 0.7071 R, column 34.14"},
      {100, kHorizontal, 20, 40, "the centre keeps its value"},
      {500, kHorizontal, 21, 38, "a source through the centre: column 19.18"},
      {500, kHorizontal, 19, 41, "and from the other side: column 20.82"},
      {500, kHorizontal | kNoPass, 21, 255, "no pass-through paints it"},
      {500, kHorizontal | kNoPass, 20, 255, "the centre is painted by its neighbours"},
      {500, kHorizontal | kNoPass, 2, 255, "d = 18 still maps through the centre"},
      {500, kHorizontal | kNoPass, 39, 47, "d = 19 maps to 3.78 on its own side"},
      {500, kHorizontal | kNoPass, 1, 32, "and on the left: column 16.22"},
      {500, kHorizontal | kNoPass | kEdge, 25, 40, "edge mode samples the centre"},
      {500, kHorizontal | kNoPass | kUnchanged, 25, 50, "unchanged mode keeps the pixel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 1, 8);
    FillGray(b, [](int x, int) { return 2 * x; });
    ASSERT_EQ(Px_BendingBitmap(b.get(), c.amount, POINT{20, 0}, 0xFFFFFF, c.flags), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, 0), c.expected);
  }
}

// 21 x 21, ramp of 2 per column: R = sqrt(200). With the centre at (10, 10), the pixel five to
// its right samples column 10 + 3.2534.
TEST(Bending, CircularLawWorkedByHand) {
  TestBitmap b(21, 21, 8);
  FillGray(b, [](int x, int) { return 2 * x; });
  ASSERT_EQ(Px_BendingBitmap(b.get(), 100, POINT{10, 10}, 0, kEdge), STATUS_OK);
  EXPECT_EQ(Gray(b, 15, 10), 26);
  EXPECT_EQ(Gray(b, 5, 10), 13);  // column 6.7466
  EXPECT_EQ(Gray(b, 10, 10), 20);
}

TEST(Bending, CircularKeepsPixelsBeyondTheRadius) {
  for (int32_t amount : {300, -300}) {
    TestBitmap b(31, 21, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    const POINT c{3, 10};
    ASSERT_EQ(Px_BendingBitmap(b.get(), amount, c, 0, kEdge), STATUS_OK);
    const auto after = b.Snapshot();
    const double R = std::sqrt(15.0 * 15 + 10.0 * 10);
    int changedWithin = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 31; ++x) {
        const size_t i = (static_cast<size_t>(y) * 31 + x) * 3;
        const bool same = std::equal(before.begin() + i, before.begin() + i + 3, after.begin() + i);
        if (std::hypot(x - c.x, y - c.y) > R) {
          EXPECT_TRUE(same) << x << "," << y;
        } else if (!same) {
          ++changedWithin;
        }
      }
    EXPECT_GT(changedWithin, 50);
  }
}

// Rows of one value each stay as they are under the horizontal layout, whatever the law does
// along them; columns of one value each under the vertical one.
TEST(Bending, LineLayoutsKeepTheirRowOrColumn) {
  for (uint32_t layout : {kHorizontal, kVertical}) {
    for (int32_t amount : {500, -500, 120}) {
      for (uint32_t flags : {kEdge, kEdge | kNoPass, kUnchanged}) {
        SCOPED_TRACE("layout " + std::to_string(layout) + " amount " + std::to_string(amount) +
                     " flags " + std::to_string(flags));
        TestBitmap b(23, 17, 8);
        const auto value = [&](int x, int y) { return 11 * (layout == kHorizontal ? y : x) + 3; };
        FillGray(b, value);
        ASSERT_EQ(Px_BendingBitmap(b.get(), amount, POINT{11, 8}, 0, layout | flags), STATUS_OK);
        for (int y = 0; y < 17; ++y)
          for (int x = 0; x < 23; ++x) ASSERT_EQ(Gray(b, x, y), value(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(Bending, VerticalIsHorizontalTransposed) {
  const auto value = [](int x, int y) { return (x * 31 + y * 5 + (x * y) % 17) & 0xFF; };
  for (uint32_t flags : {0x00u, 0x10u, 0x01u, 0x11u, 0x02u}) {
    for (int32_t amount : {400, -250}) {
      TestBitmap tall(14, 27, 8);
      FillGray(tall, value);
      TestBitmap wide(27, 14, 8);
      FillGray(wide, [&](int x, int y) { return value(y, x); });
      ASSERT_EQ(Px_BendingBitmap(tall.get(), amount, POINT{0, 0}, 0x808080, kVertical | flags),
                STATUS_OK);
      ASSERT_EQ(Px_BendingBitmap(wide.get(), amount, POINT{0, 0}, 0x808080, kHorizontal | flags),
                STATUS_OK);
      for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 14; ++x) ASSERT_EQ(Gray(tall, x, y), Gray(wide, y, x)) << x << "," << y;
    }
  }
}

// Rule A: the fill colour scaled by 256 on a 48-bit bitmap, red, green and blue in place.
TEST(Bending, FillColourAtSixteenBits) {
  TestBitmap b(41, 3, 48);
  b.FillPattern();
  ASSERT_EQ(Px_BendingBitmap(b.get(), 500, POINT{20, 1}, 0x00102030, kHorizontal | kNoPass),
            STATUS_OK);
  std::vector<uint16_t> row(41 * 3);
  PxBitmapGetRow(b.get(), 1, row.data());
  EXPECT_EQ(row[21 * 3 + 0], 0x3000);
  EXPECT_EQ(row[21 * 3 + 1], 0x2000);
  EXPECT_EQ(row[21 * 3 + 2], 0x1000);
}

TEST(Bending, SixteenBitGeometryMatchesEightBit) {
  for (uint32_t flags : {0x00u, kEdge | kNoPass, kHorizontal | kEdge, kVertical | kUnchanged}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b24(33, 26, 24), b48(33, 26, 48);
    pxtest::FillTwins(b24, b48, 3);
    ASSERT_EQ(Px_BendingBitmap(b24.get(), 350, POINT{14, 12}, 0x3366CC, flags), STATUS_OK);
    ASSERT_EQ(Px_BendingBitmap(b48.get(), 350, POINT{14, 12}, 0x3366CC, flags), STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

// Up to 2 x 2 pixels the half axes are 0 and so is the radius: only the centre lies within it,
// and it maps onto itself, so nothing changes, in every layout and fill mode.
TEST(Bending, RectanglesWithoutARadiusKeepTheirPixels) {
  for (int w : {1, 2}) {
    for (int h : {1, 2}) {
      for (uint32_t flags : {0x00u, 0x10u, 0x11u, 0x100u, 0x110u, 0x200u, 0x210u}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " flags " +
                     std::to_string(flags));
        TestBitmap b(w, h, 24);
        b.FillPattern();
        const auto before = b.Snapshot();
        for (int32_t amount : {500, -500})
          EXPECT_EQ(Px_BendingBitmap(b.get(), amount, POINT{w / 2, h / 2}, 0xFFFFFF, flags),
                    STATUS_OK);
        EXPECT_EQ(b.Snapshot(), before);
      }
    }
  }
}

}  // namespace
