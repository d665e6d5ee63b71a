// Cylindrical: the check order, the arc-sine and sine laws worked by hand on a ramp, pixels that
// never cross the centre column, the vertical variant as the horizontal one on the transposed
// picture, 16-bit geometry, the one-pixel rectangle and the one-dimensional sampler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Common/Cylinder.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::BlocksDuringPass;
using pxtest::TestBitmap;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ExpectSameGeometry;

namespace {

// Many cases break two rules at once, so the returned status tells which check ran first. For
// example, amount 0 with orientation 2 gives STATUS_OK, which shows that the amount ends the call
// before the orientation is looked at.
TEST(Cylindrical, ChecksInOrder) {
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*);
    int32_t amount, orientation;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"unallocated before size", [](BitmapRecord* b) { b->Flags = 0; b->StructSize = 175; }, 50, 0, 0, STATUS_BAD_BITMAP},
      {"size before flags", [](BitmapRecord* b) { b->StructSize = 177; }, 50, 0, 1, STATUS_BAD_STRUCT_SIZE},
      {"flags before format", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; }, 50, 0, 1, STATUS_BAD_PARAMETER},
      {"flags before storage", [](BitmapRecord* b) { b->Flags |= 0x200; }, 50, 0, 1, STATUS_BAD_PARAMETER},
      {"format before storage", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, 50, 0, 0, STATUS_UNSUPPORTED_FORMAT},
      {"storage before amount", [](BitmapRecord* b) { b->Flags |= 0x200; }, 101, 0, 0, STATUS_UNSUPPORTED_STORAGE},
      {"amount 101", [](BitmapRecord*) {}, 101, 0, 0, STATUS_OUT_OF_RANGE},
      {"amount -101", [](BitmapRecord*) {}, -101, 0, 0, STATUS_OUT_OF_RANGE},
      {"amount of the lowest integer", [](BitmapRecord*) {}, INT32_MIN, 0, 0, STATUS_OUT_OF_RANGE},
      {"amount 0 before orientation", [](BitmapRecord*) {}, 0, 2, 0, STATUS_OK},
      {"orientation 2", [](BitmapRecord*) {}, 50, 2, 0, STATUS_BAD_PARAMETER},
      {"orientation -1", [](BitmapRecord*) {}, 50, -1, 0, STATUS_BAD_PARAMETER},
      {"amount 100, vertical", [](BitmapRecord*) {}, 100, 1, 0, STATUS_OK},
      {"amount -100", [](BitmapRecord*) {}, -100, 0, 0, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    c.prepare(b.get());
    EXPECT_EQ(Px_CylindricalBitmap(b.get(), c.amount, c.orientation, c.flags), c.expected);
    // The view perspective given to the constructor must survive each call, refused or not.
    EXPECT_EQ(b->ViewPerspective, 4);
  }
}

// An all-zero mask selects no pixel, and orientation 2 is invalid as well. Getting
// STATUS_EMPTY_RECT therefore proves that the region is examined before the orientation.
TEST(Cylindrical, EmptyRegionBeforeOrientation) {
  TestBitmap b(12, 9, 24);
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  EXPECT_EQ(Px_CylindricalBitmap(b.get(), 50, 2, 0), STATUS_EMPTY_RECT);
}

TEST(Cylindrical, AmountZeroLeavesThePixels) {
  TestBitmap b(12, 9, 24);
  b.FillPattern();
  const auto before = b.Snapshot();
  EXPECT_EQ(Px_CylindricalBitmap(b.get(), 0, 0, 0), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// A ramp of 2 per column, 41 columns: hw = 20 and the centre column 20, so a source column s
// reads as the value 2s (truncated).
TEST(Cylindrical, LawsWorkedByHand) {
  // At x = 30, dx / hw = 0.5. Arc-sine: asin(0.5) / (pi / 2) = 1/3, so column 20 + 6.67 = 26.67,
  // read as 53. Sine: sin(pi / 4) = 0.7071, so column 34.14, read as 68. Amount 50 goes halfway
  // from column 30 to 26.67, which is 28.33, read as 56.
  const struct {
    int32_t amount;
    int x;
    int expected;
    const char* why;
  } cases[] = {
      {100, 30, 53, "dx = hw/2 takes dx = hw/3: column 26.67"},
      {100, 10, 26, "and mirrored: column 13.33, 26.67 truncated"},
      {100, 20, 40, "the centre column keeps its value"},
      {100, 0, 0, "the left edge keeps its value"},
      {100, 40, 80, "the right edge keeps its value"},
      {-100, 30, 68, "the sine law: dx = hw/2 takes 0.7071 hw, column 34.14"},
      {-100, 20, 40, "the centre column keeps its value"},
      {50, 30, 56, "half the arc-sine law: column 28.33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 3, 8);
    FillGray(b, [](int x, int) { return 2 * x; });
    ASSERT_EQ(Px_CylindricalBitmap(b.get(), c.amount, 0, 0), STATUS_OK);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(Gray(b, c.x, y), c.expected);
  }
}

// Values rise by 3 per column, so comparing values compares source columns: at most 3 cx + 1 means
// the source was not right of the centre. Both widths have cx = 20, but 40 leaves 19 columns to
// its right and 41 leaves 20. The largest value, 3 x 40 + 1 = 121, fits in 8 bits.
TEST(Cylindrical, NoPixelCrossesTheCentreColumn) {
  for (int32_t amount : {100, 37, -100, -64}) {
    for (int w : {40, 41}) {
      SCOPED_TRACE("amount " + std::to_string(amount) + " width " + std::to_string(w));
      TestBitmap b(w, 2, 8);
      FillGray(b, [](int x, int) { return 3 * x + 1; });
      ASSERT_EQ(Px_CylindricalBitmap(b.get(), amount, 0, 0), STATUS_OK);
      const int cx = w / 2;
      for (int x = 0; x < w; ++x) {
        const int v = Gray(b, x, 0);
        if (x < cx) {
          EXPECT_LE(v, 3 * cx + 1) << "x " << x;
        } else if (x > cx) {
          EXPECT_GE(v, 3 * cx + 1) << "x " << x;
        } else {
          EXPECT_EQ(v, 3 * cx + 1);
        }
      }
    }
  }
}

TEST(Cylindrical, OnlyTheRegionsRectangleIsRemapped) {
  TestBitmap b(41, 12, 24);
  b.FillPattern();
  const auto before = b.Snapshot();
  // Right and bottom are exclusive: columns 5 to 29 and rows 3 to 8 are inside, as in the test for
  // inside below.
  RECT r{5, 3, 30, 9};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  ASSERT_EQ(Px_CylindricalBitmap(b.get(), 90, 0, 0), STATUS_OK);
  const auto after = b.Snapshot();
  const int bpp = 3;
  int changedInside = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 41; ++x) {
      // Snapshot rows are indexed without padding, 41 x 3 = 123 bytes each: pixel (5, 3) starts at
      // (3 x 41 + 5) x 3 = 384.
      const size_t i = (static_cast<size_t>(y) * 41 + x) * bpp;
      const bool same = std::equal(before.begin() + i, before.begin() + i + bpp, after.begin() + i);
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside) {
        EXPECT_TRUE(same) << x << "," << y;
      } else if (!same) {
        // Pixels inside may rightly stay the same, such as those of the centre column, so changes
        // are only counted. The count must end above zero, or an effect that did nothing would
        // pass.
        ++changedInside;
      }
    }
  EXPECT_GT(changedInside, 0);
}

// Orientation 1 remaps columns exactly as orientation 0 remaps the rows of the transposed
// picture.
TEST(Cylindrical, VerticalIsHorizontalTransposed) {
  // The unequal weights 29 and 7 make value(x, y) differ from value(y, x) in general, so mixing up
  // the axes shows in the result.
  const auto value = [](int x, int y) { return (x * 29 + y * 7 + (x * y) % 13) & 0xFF; };
  for (int32_t amount : {80, -55}) {
    TestBitmap tall(13, 30, 8);
    FillGray(tall, value);
    TestBitmap wide(30, 13, 8);
    FillGray(wide, [&](int x, int y) { return value(y, x); });
    ASSERT_EQ(Px_CylindricalBitmap(tall.get(), amount, 1, 0), STATUS_OK);
    ASSERT_EQ(Px_CylindricalBitmap(wide.get(), amount, 0, 0), STATUS_OK);
    // The vertical variant must give its result in the original layout, not leave the picture
    // transposed at 30 wide.
    EXPECT_EQ(tall->Width, 13);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(Gray(tall, x, y), Gray(wide, y, x)) << x << "," << y;
  }
}

// Both depths get the same picture content, amount and orientation, so a pixel taken from a
// different place can only come from how the sample size is handled.
TEST(Cylindrical, SixteenBitGeometryMatchesEightBit) {
  for (int32_t orientation : {0, 1}) {
    TestBitmap b24(37, 21, 24), b48(37, 21, 48);
    pxtest::FillTwins(b24, b48, 7);
    ASSERT_EQ(Px_CylindricalBitmap(b24.get(), 70, orientation, 0), STATUS_OK);
    ASSERT_EQ(Px_CylindricalBitmap(b48.get(), 70, orientation, 0), STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

// A rectangle one pixel across has only its centre column (hw = 0): it keeps its values instead
// of dividing by zero.
TEST(Cylindrical, OnePixelRectangleKeepsItsValues) {
  for (int32_t orientation : {0, 1}) {
    TestBitmap b(9, 9, 24);
    b.FillPattern();
    // The rectangle is one pixel across along the axis being remapped, and the full 9 along the
    // other: column 4 for orientation 0, row 4 for orientation 1.
    RECT r = orientation == 0 ? RECT{4, 0, 5, 9} : RECT{0, 4, 9, 5};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    const auto before = b.Snapshot();
    EXPECT_EQ(Px_CylindricalBitmap(b.get(), 100, orientation, 0), STATUS_OK);
    // Runs on the result of the call above without a refill. Both signs must leave the picture
    // alone, so one comparison at the end covers the arc-sine and the sine law.
    EXPECT_EQ(Px_CylindricalBitmap(b.get(), -100, orientation, 0), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
  }
}

// A source and a destination row of RowBytes plus four bytes per channel (not per sample) of
// slack, the rows being the columns in the vertical orientation.
TEST(Cylindrical, WorkingMemory) {
  const struct {
    int32_t bitsPerPixel, colorOrder, channels, sampleBytes;
  } formats[] = {{8, PX_ORDER_RGB, 1, 1}, {16, PX_ORDER_GRAY, 1, 2}, {24, PX_ORDER_RGB, 3, 1},
                 {48, PX_ORDER_RGB, 3, 2}};
  for (const auto& f : formats) {
    for (int32_t orientation : {0, 1}) {
      SCOPED_TRACE("bits per pixel " + std::to_string(f.bitsPerPixel) + " orientation " +
                   std::to_string(orientation));
      TestBitmap b(13, 7, f.bitsPerPixel, f.colorOrder);
      b.FillPattern();
      BlocksDuringPass blocks("Common/Cylinder");
      PxStatusCallback oldCallback = nullptr;
      void* oldUserData = nullptr;
      SwapStatusCallback(&BlocksDuringPass::Take, &blocks, &oldCallback, &oldUserData);
      const int32_t status = Px_CylindricalBitmap(b.get(), 60, orientation, 0);
      // The old callback goes back before the ASSERT, which returns from the test on failure.
      // Otherwise the library would keep a pointer to blocks after that local object is gone.
      SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
      ASSERT_EQ(status, STATUS_OK);
      const int width = orientation == 0 ? 13 : 7;
      // Horizontal at 24 bits: 13 x 3 x 1 + 4 x 3 = 51 bytes. At 48 bits: 13 x 3 x 2 + 12 = 90,
      // the slack staying at 12 although samples are twice as wide. Vertical at 16 bits: 7 x 1 x 2
      // + 4 = 18.
      const size_t bytes = static_cast<size_t>(width * f.channels * f.sampleBytes + 4 * f.channels);
      EXPECT_EQ(blocks.sizes, std::vector<size_t>({bytes, bytes}));
    }
  }
}

// Column 1.25 lies a quarter of the way from 20 to 40, giving 25. Column 2.99 gives 40 + 0.99 x
// 160 = 198.4, stored as 198. From column 3.0 on there is no right neighbour, so the last pixel's
// 200 is returned unchanged.
TEST(LinearSample, InterpolatesAlongTheRow) {
  const uint8_t gray[] = {10, 20, 40, 200};
  const struct {
    double x;
    int expected;
  } cases[] = {{0.0, 10}, {0.5, 15}, {1.25, 25}, {2.99, 198}, {3.0, 200}, {3.7, 200}};
  for (const auto& c : cases) {
    uint8_t out = 0;
    pxfx::LinearSample8(gray, 1, 4, c.x, &out);
    EXPECT_EQ(out, c.expected) << c.x;
  }
}

TEST(LinearSample, FourSamplePixelsKeepTheFourth) {
  const uint16_t row[] = {1000, 2000, 3000, 7, 2000, 4000, 65535, 9};
  uint16_t out[4] = {0, 0, 0, 555};
  pxfx::LinearSample16(row, 4, 2, 0.5, out);
  EXPECT_EQ(out[0], 1500);
  EXPECT_EQ(out[1], 3000);
  // (3000 + 65535) / 2 = 34267.5, so the fraction is dropped, not rounded up.
  EXPECT_EQ(out[2], 34267);
  // Interpolating the fourth sample would give (7 + 9) / 2 = 8. The 555 already in the output must
  // stay, so a caller has to fill that sample itself.
  EXPECT_EQ(out[3], 555);
}

// Columns past either end are the end pixels, never memory beyond the row.
TEST(LinearSample, ColumnsOutsideTheRowTakeItsEnds) {
  const uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
  // 1.0 is exactly the last column, where reading a right neighbour would leave the row. 1e300
  // does not fit an integer, so the column must be limited before it is converted.
  for (double x : {-7.5, 1.0, 2.0, 1e300, std::nan("")}) {
    uint8_t out[3] = {0, 0, 0};
    pxfx::LinearSample8(rgb, 3, 2, x, out);
    // Comparisons with NaN are false, so NaN is expected to give the first pixel, like -7.5.
    const bool last = x >= 1.0;
    EXPECT_EQ(out[0], last ? 4 : 1) << x;
    EXPECT_EQ(out[2], last ? 6 : 3) << x;
  }
}

}  // namespace
