// Ocean: the check order, the mirror rows and blend weights at heights 2, 4 and 6 without
// displacement, displaced source rows and columns worked out by hand, and one-column and
// one-row rectangles.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

TEST(Ocean, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  } cases[] = {
      {"flags first", 1, [](TestBitmap& b) { b->StructSize = 0; }, STATUS_BAD_PARAMETER},
      {"size", 0, [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE},
      {"storage before pixel data", 0,
       [](TestBitmap& b) {
         b->Flags |= PX_BITMAP_REFUSED_STORAGE;
         pxtest::Unallocate(b);
       },
       STATUS_UNSUPPORTED_STORAGE},
      {"no pixel data", 0, pxtest::Unallocate, STATUS_BAD_BITMAP},
      {"empty region", 0, pxtest::EmptyRegion, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(8, 6, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const auto before = b.Snapshot();
    c.setup(b);
    EXPECT_EQ(Px_OceanBitmap(b.get(), 3, 2, 1, c.flags), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot(), before);
  }
  EXPECT_EQ(Px_OceanBitmap(nullptr, 3, 2, 1, 0), STATUS_NULL_BITMAP);
}

// With amplitude 0 every lower row blends with its mirror row by the depth: row i of the gray
// column holds 10 + 40 i, so mirror and own values are easy to tell apart.
TEST(Ocean, MirrorRowsAndWeightsWithoutDisplacement) {
  const struct {
    int h;
    int32_t fade;
    std::vector<int> want;  // the whole column afterwards
  } cases[] = {
      // H 2: half 1, d 0, t 0: fade keeps the row (u = 1 on its own pixel), no fade copies row 0.
      {2, 0, {10, 50}},
      {2, 1, {10, 10}},
      // H 4: half 2 (even), d 1 and 2, t 0.5 and 1; both mirror slot 1 (the top row, limited).
      // Row 2: 0.5 x 90 + 0.5 x 10 = 50; row 3 with fade: 130 x 1 + 10 x 0 = 130.
      {4, 1, {10, 50, 50, 130}},
      {4, 0, {10, 50, 50, 10}},
      // H 6: half 3 (odd), d 0, 1, 2, t 0, 1/3, 2/3; rows 3, 4, 5 mirror rows 2, 1, 0.
      // fade: 130 x 0 + 90 = 90; 170/3 + 50 x 2/3 = 90; 210 x 2/3 + 10/3 = 143.33 -> 143.
      {6, 1, {10, 50, 90, 90, 90, 143}},
      // no fade: 130; 170 x 2/3 + 50/3 = 130; 210/3 + 10 x 2/3 = 76.67 -> 76.
      {6, 0, {10, 50, 90, 130, 130, 76}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "H " << c.h << " fade " << c.fade);
    TestBitmap b(3, c.h, 8);
    FillGray(b, [](int, int y) { return 10 + 40 * y; });
    ASSERT_EQ(Px_OceanBitmap(b.get(), 0, 5, c.fade, 0), STATUS_OK);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Gray(b, x, y), c.want[static_cast<size_t>(y)]) << y;
  }
}

// W 5, H 4, amplitude 4, frequency 1: wy = 2 pi / 3, wx = 2 pi / 4.
// Row 2: d 1, t 0.5, Au 2; slot 1 + trunc(2 cos(2 pi / 3)) = 1 + trunc(-0.99999..) = 1 (row 0);
//   columns x + trunc(2 sin(j pi / 2)) = 0, 3, 2, 1, 4.
// Row 3: d 2, t 1, Au 4; slot 2 + trunc(4 cos(4 pi / 3)) = 2 - 2 = 0 (row 1);
//   columns 0, 5 -> 4, 2, -1 -> 0, 4. Without fade row 3 is the mirror row alone.
TEST(Ocean, DisplacedSourcesByHand) {
  TestBitmap b(5, 4, 8);
  FillGray(b, [](int x, int y) { return 100 * (y % 2) + 2 * x + 20 * y; });
  // row 0: 0 2 4 6 8; row 1: 120 122 124 126 128; row 2: 40 42 ..; row 3: 160 162 ..
  ASSERT_EQ(Px_OceanBitmap(b.get(), 4, 1, 0, 0), STATUS_OK);
  const int row2[] = {(40 + 0) / 2, (42 + 6) / 2, (44 + 4) / 2, (46 + 2) / 2, (48 + 8) / 2};
  const int row3[] = {120, 128, 124, 120, 128};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(Gray(b, x, 2), row2[x]) << x;
    EXPECT_EQ(Gray(b, x, 3), row3[x]) << x;
  }
}

// One column: no angular step to divide by, every source is that column. One row: no lower half.
TEST(Ocean, OneColumnAndOneRow) {
  TestBitmap column(1, 6, 8);
  FillGray(column, [](int, int y) { return 10 + 40 * y; });
  ASSERT_EQ(Px_OceanBitmap(column.get(), 50, 7, 1, 0), STATUS_OK);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Gray(column, 0, y), 10 + 40 * y);
  TestBitmap row(7, 1, 24);
  row.FillPattern();
  const auto before = row.Snapshot();
  ASSERT_EQ(Px_OceanBitmap(row.get(), 50, 7, 1, 0), STATUS_OK);
  EXPECT_EQ(row.Snapshot(), before);
}

// The progress covers the lower half only: 3 rows of 6 give 33, 66, 100 (whole steps per row).
TEST(Ocean, ProgressOverTheLowerHalf) {
  TestBitmap b(4, 6, 24);
  b.FillPattern();
  pxtest::ProgressRecorder progress;
  ASSERT_EQ(Px_OceanBitmap(b.get(), 2, 1, 1, 0), STATUS_OK);
  EXPECT_EQ(progress.percents(), (std::vector<int32_t>{33, 66, 100}));
}

}  // namespace
