// Pixelate: the check order, rectangular cells in size and count modes with each cell value,
// the opacity mix, polar sectors and rings (with the sector boundary the degree constant puts
// just short of 270), and the mended limits: 64-bit sums, cell numbers past 65535 and a host's
// own answer to a stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::FillGray16;
using pxtest::Gray;
using pxtest::Gray16;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

constexpr uint32_t kRect = 0x10, kPolar = 0x20;
constexpr uint32_t kWidthCount = 0x100, kWidthSize = 0x200, kHeightCount = 0x400,
                   kHeightSize = 0x800;

TEST(Pixelate, ChecksInOrder) {
  const struct {
    const char* what;
    int32_t cw, ch;
    uint32_t opacity;
    POINT center;
    uint32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  } cases[] = {
      {"unallocated",
       4,
       4,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::Unallocate,
       STATUS_BAD_BITMAP,
       false},
      {"no count or size bit",
       4,
       4,
       100,
       {0, 0},
       kRect,
       pxtest::NoSetup,
       STATUS_BAD_PARAMETER,
       false},
      {"both width bits and no height bit",
       4,
       4,
       100,
       {0, 0},
       kRect | 0x300,
       pxtest::NoSetup,
       STATUS_BAD_PARAMETER,
       false},
      {"a width count alone passes",
       4,
       4,
       100,
       {0, 0},
       kRect | kWidthCount,
       pxtest::NoSetup,
       STATUS_OK,
       true},
      {"a height count alone passes",
       4,
       4,
       100,
       {0, 0},
       kRect | kHeightCount,
       pxtest::NoSetup,
       STATUS_OK,
       true},
      {"no cell shape, before the opacity",
       4,
       4,
       0,
       {0, 0},
       kWidthSize,
       pxtest::NoSetup,
       STATUS_BAD_PARAMETER,
       false},
      {"opacity 0 before the cell value",
       4,
       4,
       0,
       {0, 0},
       kRect | kWidthSize | 3,
       pxtest::NoSetup,
       STATUS_OK,
       false},
      {"opacity 101",
       4,
       4,
       101,
       {0, 0},
       kRect | kWidthSize,
       pxtest::NoSetup,
       STATUS_BAD_PARAMETER,
       false},
      {"cell value 3",
       4,
       4,
       100,
       {0, 0},
       kRect | kWidthSize | 3,
       pxtest::NoSetup,
       STATUS_BAD_PARAMETER,
       false},
      {"empty region",
       4,
       4,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::EmptyRegion,
       STATUS_EMPTY_RECT,
       false},
      {"cell width 0",
       0,
       4,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"cell height -1",
       4,
       -1,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"more columns than pixels",
       21,
       4,
       100,
       {0, 0},
       kRect | kWidthCount,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"more rows than pixels",
       4,
       17,
       100,
       {0, 0},
       kRect | kHeightCount,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"1 x 1 cells change nothing",
       1,
       1,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::NoSetup,
       STATUS_OK,
       false},
      {"also with the height counted",
       1,
       1,
       100,
       {0, 0},
       kRect | kHeightCount,
       pxtest::NoSetup,
       STATUS_OK,
       false},
      {"wider than the picture is limited",
       500,
       4,
       100,
       {0, 0},
       kRect | kWidthSize,
       pxtest::NoSetup,
       STATUS_OK,
       true},
      {"361 sectors",
       361,
       4,
       100,
       {10, 8},
       kPolar | kWidthCount,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"centre one pixel outside",
       90,
       4,
       100,
       {-1, 16},
       kPolar | kWidthSize,
       pxtest::NoSetup,
       STATUS_OK,
       true},
      {"centre two pixels left",
       90,
       4,
       100,
       {-2, 8},
       kPolar | kWidthSize,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
      {"centre two pixels below",
       90,
       4,
       100,
       {10, 17},
       kPolar | kWidthSize,
       pxtest::NoSetup,
       STATUS_OUT_OF_RANGE,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_PixelateBitmap(b.get(), c.cw, c.ch, c.opacity, c.center, c.flags), c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_PixelateBitmap(nullptr, 4, 4, 100, {0, 0}, kRect | kWidthSize), STATUS_BAD_BITMAP);
}

// One row of ten levels 5, 15, ..., 95. Three columns counted: cw = 10 / 3 = 3.33, so columns
// 0-3 form cell 0, 4-6 cell 1 and 7-9 cell 2.
TEST(Pixelate, CountedColumnsAndEachCellValue) {
  const struct {
    uint32_t value;
    std::vector<int> expected;
  } cases[] = {
      {0, {35, 35, 35, 35, 65, 65, 65, 95, 95, 95}},
      {1, {5, 5, 5, 5, 45, 45, 45, 75, 75, 75}},
      // (5 + 15 + 25 + 35) / 4 = 20, (45 + 55 + 65) / 3 = 55, (75 + 85 + 95) / 3 = 85.
      {2, {20, 20, 20, 20, 55, 55, 55, 85, 85, 85}},
  };
  for (const auto& c : cases) {
    TestBitmap b(10, 1, 8);
    FillGray(b, [](int x, int) { return 10 * x + 5; });
    ASSERT_EQ(Px_PixelateBitmap(b.get(), 3, 1, 100, {0, 0}, kRect | kWidthCount | c.value),
              STATUS_OK);
    std::vector<int> got;
    for (int x = 0; x < 10; ++x) got.push_back(Gray(b, x, 0));
    EXPECT_EQ(got, c.expected) << "cell value " << c.value;
  }
}

TEST(Pixelate, SizedCellsOnAGridWithTheOpacityMix) {
  // 5 x 4 gray, cells 2 x 3 from the top-left corner: columns {0,1} {2,3} {4}, rows {0,1,2} {3}.
  // Average at opacity 50: each pixel becomes (own x 50 + cell x 50) / 100, truncated.
  TestBitmap b(5, 4, 8);
  FillGray(b, [](int x, int y) { return x * 11 + y * 40 + (x == 0 && y == 0 ? 1 : 0); });
  ASSERT_EQ(Px_PixelateBitmap(b.get(), 2, 3, 50, {0, 0}, kRect | kWidthSize | kHeightSize | 2),
            STATUS_OK);
  // Cell (0, 0): levels 1, 11, 40, 51, 80, 91: sum 274, average 45. Pixel (0, 0): (1 + 45) / 2 =
  // 23; pixel (1, 2): (91 + 45) / 2 = 68.
  EXPECT_EQ(Gray(b, 0, 0), 23);
  EXPECT_EQ(Gray(b, 1, 2), 68);
  // Cell (2, 1) is the single pixel (4, 3) = 164: it keeps its value.
  EXPECT_EQ(Gray(b, 4, 3), 164);
  // Cell (1, 1): levels 142 and 153, average 147. Pixel (3, 3): (153 + 147) / 2 = 150.
  EXPECT_EQ(Gray(b, 3, 3), 150);
}

// 21 x 21 gray, centre (10, 10), sectors of 90 degrees, rings 5 pixels wide. The degree constant
// is a little above 180 / pi, so straight above the centre the angle comes out 269.9999999974:
// that column belongs to the sector from 180 to 270, not to the one after it.
TEST(Pixelate, PolarSectorsRingsAndTheCentreDisc) {
  TestBitmap b(21, 21, 8);
  FillGray(b, [](int x, int y) {
    if (x == 5 && y == 7) return 200;  // angle 211, distance 5.8: sector 2, ring 1
    if (x == 9 && y == 15) return 50;  // angle 101, distance 5.1: sector 1, ring 1
    if (x == 8 && y == 9) return 100;  // distance 2.2: the centre disc
    return 0;
  });
  ASSERT_EQ(Px_PixelateBitmap(b.get(), 90, 5, 100, {10, 10}, kPolar | kWidthSize | kHeightSize),
            STATUS_OK);
  const struct {
    int x, y, expected;
  } cases[] = {
      {10, 4, 200},  // straight above, distance 6: sector 2
      {3, 10, 200},  // straight left: 180.0000000052, sector 2
      {11, 4, 0},    // angle 279.5: sector 3
      {10, 16, 50},  // straight below is 90 degrees: sector 1, rows grow downwards
      {11, 15, 0},   // angle 78.7: sector 0
      {10, 10, 100}, {12, 11, 100}, {7, 13, 100},  // the disc of ring 0 is one cell
      {10, 0, 0},                                  // distance 10: ring 2
  };
  for (const auto& c : cases) EXPECT_EQ(Gray(b, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(Pixelate, SixteenBitAveragesOverLargeCellsDoNotWrap) {
  // 90000 samples of 65535 (and one 0) sum past 32 bits; their average is 65534.
  TestBitmap b(300, 300, 16, PX_ORDER_GRAY);
  FillGray16(b, [](int x, int y) { return x == 7 && y == 9 ? 0 : 65535; });
  ASSERT_EQ(Px_PixelateBitmap(b.get(), 300, 300, 100, {0, 0}, kRect | kWidthSize | 2), STATUS_OK);
  EXPECT_EQ(Gray16(b, 7, 9), 65534);
  EXPECT_EQ(Gray16(b, 299, 0), 65534);
}

TEST(Pixelate, MoreThan65535CellsInARowKeepTheirOwnValues) {
  // One-pixel cells (cell height 2 is limited to the single row): every pixel is its own cell.
  TestBitmap b(70000, 1, 8);
  FillGray(b, [](int x, int) { return (x * 7) & 255; });
  const std::vector<uint8_t> before = b.Snapshot();
  ASSERT_EQ(Px_PixelateBitmap(b.get(), 1, 2, 100, {0, 0}, kRect | kWidthSize), STATUS_OK);
  EXPECT_EQ(b.Snapshot() == before, true);
}

TEST(Pixelate, AHostStopReturnsTheHostsAnswer) {
  for (uint32_t shape : {kRect, kPolar}) {
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    LeakCheck leaks;
    ProgressRecorder progress(3, 7);
    EXPECT_EQ(Px_PixelateBitmap(b.get(), 4, 4, 100, {10, 8}, shape | kWidthSize | kHeightSize), 7);
    EXPECT_EQ(progress.calls(), 3);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

}  // namespace
