// Plane bend: the check order, the flat plane's floors when the centre sits in the middle, rows
// off the middle that follow the flat plane with their vanishing column moved by the bend weight,
// the weight without effect for a centre on the middle column, rows mapped past the top and
// bottom, the one-row rectangle, the left and right pair drawn on the transposed picture, a
// centre on the edge rows, a caller's turned view, the colours, progress over a region, 16-bit
// geometry and the allocator's file tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::BlocksDuringPass;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

constexpr uint32_t kFill = 0x01, kKeep = 0x02;
constexpr uint32_t kLeft = 0x10, kRight = 0x20, kUpper = 0x40, kLower = 0x80;
constexpr uint32_t kFloors = kUpper | kLower, kWalls = kLeft | kRight;

struct BendCall {
  POINT center{10, 6};
  int32_t depthOffset = 5, viewDistance = 30;
  uint32_t planeDistance = 8;
  int32_t repeatCount = -1, angle = 0;
  uint32_t stretchPercent = 120, bendPercent = 200, fadeStart = 0, fadeEnd = 70;
  int32_t fadeDistance = 2;
  COLORREF fadeColor = 0x102030, fillColor = 0x00600000;
  uint32_t flags = kFloors | kFill;
  int32_t Run(BitmapRecord* b) const {
    return Px_PlaneBendBitmap(b, center, depthOffset, viewDistance, planeDistance, repeatCount,
                              angle, stretchPercent, bendPercent, fadeStart, fadeEnd, fadeDistance,
                              fadeColor, fillColor, flags);
  }
  // The flat plane with the same arguments.
  int32_t RunFlat(BitmapRecord* b) const {
    return Px_PlaneBitmap(b, center, depthOffset, viewDistance, planeDistance, repeatCount, angle,
                          stretchPercent, fadeStart, fadeEnd, fadeDistance, fadeColor, fillColor,
                          flags);
  }
};

std::vector<uint8_t> Row(TestBitmap& b, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  return row;
}

TEST(PlaneBend, ChecksInOrder) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, BendCall*);
    int32_t expected;
  } cases[] = {
      {"size before format", [](BitmapRecord* b, BendCall*) { b->StructSize = 175; b->ColorOrder = 2; b->BitsPerPixel = 32; }, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b, BendCall*) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b, BendCall*) { b->Flags = 0x200; }, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before parameters", [](BitmapRecord* b, BendCall* c) { b->Flags = 0; c->bendPercent = 99; }, STATUS_BAD_BITMAP},
      {"repeat count -2", [](BitmapRecord*, BendCall* c) { c->repeatCount = -2; }, STATUS_BAD_PARAMETER},
      {"left with upper", [](BitmapRecord*, BendCall* c) { c->flags = 0x51; }, STATUS_BAD_PARAMETER},
      {"right with lower", [](BitmapRecord*, BendCall* c) { c->flags = 0xA2; }, STATUS_BAD_PARAMETER},
      {"left and right", [](BitmapRecord*, BendCall* c) { c->flags = 0x31; }, STATUS_OK},
      {"upper and lower", [](BitmapRecord*, BendCall* c) { c->flags = 0xC2; }, STATUS_OK},
      {"no plane at all", [](BitmapRecord*, BendCall* c) { c->flags = 0x01; }, STATUS_OK},
      {"background 0", [](BitmapRecord*, BendCall* c) { c->flags = 0xC0; }, STATUS_BAD_PARAMETER},
      {"bit 8 belongs to the background", [](BitmapRecord*, BendCall* c) { c->flags = 0x1C1; }, STATUS_BAD_PARAMETER},
      {"bits from 16 not examined", [](BitmapRecord*, BendCall* c) { c->flags = 0xFFFF0031u; }, STATUS_OK},
      {"fade start 101", [](BitmapRecord*, BendCall* c) { c->fadeStart = 101; }, STATUS_BAD_PARAMETER},
      {"fade end compared unsigned", [](BitmapRecord*, BendCall* c) { c->fadeEnd = 0x80000000u; }, STATUS_BAD_PARAMETER},
      {"bend 99", [](BitmapRecord*, BendCall* c) { c->bendPercent = 99; }, STATUS_BAD_PARAMETER},
      {"bend 100", [](BitmapRecord*, BendCall* c) { c->bendPercent = 100; }, STATUS_OK},
      {"bend UINT32_MAX", [](BitmapRecord*, BendCall* c) { c->bendPercent = 0xFFFFFFFFu; c->center = POINT{3, 6}; }, STATUS_OK},
      {"angle 36001", [](BitmapRecord*, BendCall* c) { c->angle = 36001; }, STATUS_BAD_PARAMETER},
      {"angle INT32_MIN", [](BitmapRecord*, BendCall* c) { c->angle = kMin; }, STATUS_BAD_PARAMETER},
      {"angle -36000", [](BitmapRecord*, BendCall* c) { c->angle = -36000; }, STATUS_OK},
      {"fade distance 0", [](BitmapRecord*, BendCall* c) { c->fadeDistance = 0; }, STATUS_BAD_PARAMETER},
      {"fade distance far beyond 32 bits in hundreds", [](BitmapRecord*, BendCall* c) { c->fadeDistance = kMin; }, STATUS_OK},
      {"centre far outside", [](BitmapRecord*, BendCall* c) { c->center = POINT{kMin, kMin}; }, STATUS_OK},
      {"centre far outside, transposed", [](BitmapRecord*, BendCall* c) { c->center = POINT{kMin, 5}; c->flags = 0x31; }, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(21, 13, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    const auto before = b.Snapshot();
    BendCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(b->Width, 21);
    if (c.expected != STATUS_OK) {
      b->StructSize = 176;
      b->Flags |= PX_BITMAP_ALLOCATED;
      b->Flags &= ~PX_BITMAP_REFUSED_STORAGE;
      b->ColorOrder = PX_ORDER_RGB;
      b->BitsPerPixel = 24;
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
}

// With the centre on the middle column and row of a rectangle of odd height, nothing is rescaled
// or bent: the picture is the flat plane's with its floors alone, whatever the exponent.
TEST(PlaneBend, CentredIsTheFlatFloor) {
  const struct {
    uint32_t flags, bendPercent;
    int32_t depthOffset, repeatCount;
  } cases[] = {
      {kFloors | kFill, 100, 5, -1},       {kFloors | kFill, 150, 5, -1},
      {kFloors | kKeep, 1000, -40, 3},     {kUpper | kFill, 200, 5, -1},
      {kLower | kKeep, 0xFFFFFFFFu, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " bend " + std::to_string(c.bendPercent));
    TestBitmap bent(21, 13, 24), flat(21, 13, 24);
    bent.FillPattern(3);
    flat.FillPattern(3);
    BendCall call;
    call.flags = c.flags;
    call.bendPercent = c.bendPercent;
    call.depthOffset = c.depthOffset;
    call.repeatCount = c.repeatCount;
    ASSERT_EQ(call.Run(bent.get()), STATUS_OK);
    ASSERT_EQ(call.RunFlat(flat.get()), STATUS_OK);
    EXPECT_EQ(bent.Snapshot(), flat.Snapshot());
  }
}

// Off the middle column the rays of row y are measured from the middle column 10 moved by
// P x (centre - 10), P = ((6 - |y - 6|) / 6) ^ b on this 13-row rectangle. Where that move is
// whole, the row is the flat plane's (centre on the middle column) shifted by it: with b = 1 and
// the centre at 4, rows 3 and 9 (P = 1/2) are the flat rows read 3 columns further on, row 0
// (P = 0) the flat row itself; with b = 2 and the centre at 2, P = 1/4 moves row 3 by 2. The
// first column of a row has no neighbour's hit to start from and is left out.
TEST(PlaneBend, RowsFollowTheFlatPlaneWithTheirVanishingColumnMoved) {
  const struct {
    uint32_t bendPercent;
    int32_t centerX;
    int y, shift;
  } cases[] = {
      {100, 4, 3, 3}, {100, 4, 9, 3},  {100, 16, 3, -3}, {100, 4, 0, 0},
      {200, 2, 3, 2}, {200, 2, 12, 0}, {200, 18, 9, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bend " + std::to_string(c.bendPercent) + " centre " + std::to_string(c.centerX) +
                 " row " + std::to_string(c.y));
    TestBitmap bent(21, 13, 24), flat(21, 13, 24);
    bent.FillPattern(5);
    flat.FillPattern(5);
    BendCall call;
    call.bendPercent = c.bendPercent;
    call.center = POINT{c.centerX, 6};
    ASSERT_EQ(call.Run(bent.get()), STATUS_OK);
    call.center = POINT{10, 6};
    ASSERT_EQ(call.RunFlat(flat.get()), STATUS_OK);
    const auto bentRow = Row(bent, c.y), flatRow = Row(flat, c.y);
    for (int i = std::max(1, 1 - c.shift); i <= std::min(20, 20 - c.shift); ++i)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(bentRow[static_cast<size_t>(i * 3 + k)],
                  flatRow[static_cast<size_t>((i + c.shift) * 3 + k)])
            << "column " << i;
  }
}

// A centre on the middle column gives the same picture for every exponent, also where the angle
// maps rows past the top and bottom.
TEST(PlaneBend, MiddleColumnIgnoresTheExponent) {
  std::vector<uint8_t> first;
  for (uint32_t bend : {100u, 150u, 250u, 1000u, 4294967200u, 0xFFFFFFFFu}) {
    SCOPED_TRACE("bend " + std::to_string(bend));
    TestBitmap b(21, 13, 24);
    b.FillPattern(8);
    BendCall call;
    call.center = POINT{10, 4};
    call.angle = 3000;
    call.bendPercent = bend;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    if (first.empty())
      first = b.Snapshot();
    else
      EXPECT_EQ(b.Snapshot(), first);
  }
}

// At 30 degrees the rows are spread by 1.366 about the centre's row, so rows 0, 1, 11 and 12
// map past the top and bottom: their bases are negative, and a fractional power of them is no
// number. Those rows keep the weight 0 of the edge rows, for 1.5 and 2.5 alike, the weight that
// an exponent of 42949672 gives every row; they still show the plane. The rows inside differ
// between the two exponents.
TEST(PlaneBend, RowsPastTheEdgesKeepTheEdgeWeight) {
  std::vector<std::vector<uint8_t>> rows[3];
  const uint32_t bends[3] = {150, 250, 4294967200u};
  for (int k = 0; k < 3; ++k) {
    TestBitmap b(21, 13, 24);
    b.FillPattern(6);
    BendCall call;
    call.center = POINT{3, 6};
    call.angle = 3000;
    call.fadeEnd = 0;
    call.bendPercent = bends[k];
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 13; ++y) rows[k].push_back(Row(b, y));
  }
  for (int y : {0, 1, 11, 12}) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_EQ(rows[0][static_cast<size_t>(y)], rows[2][static_cast<size_t>(y)]);
    EXPECT_EQ(rows[1][static_cast<size_t>(y)], rows[2][static_cast<size_t>(y)]);
    int filled = 0;
    for (int x = 0; x < 21; ++x)
      filled += rows[0][static_cast<size_t>(y)][static_cast<size_t>(x * 3)] == 0x60;
    EXPECT_LT(filled, 21) << "the row still shows the plane";
  }
  for (int y : {2, 3, 4, 8, 9, 10})
    EXPECT_NE(rows[0][static_cast<size_t>(y)], rows[1][static_cast<size_t>(y)]) << "row " << y;
}

// A rectangle one row high is its own middle row: its rays run level and meet no plane (instead
// of a weight of 0/0).
TEST(PlaneBend, OneRowMeetsNoPlane) {
  const struct {
    int width, height;
    RECT region;
    POINT center;
    int32_t angle;
    uint32_t flags;
  } cases[] = {
      {21, 1, {0, 0, 0, 0}, {7, 0}, 0, kFloors | kFill},
      {21, 1, {0, 0, 0, 0}, {7, 0}, 3000, kFloors | kKeep},
      {21, 9, {2, 4, 19, 5}, {9, 2}, 3000, kUpper | kFill},
      {21, 9, {2, 4, 19, 5}, {9, 7}, 0, kLower | kKeep},
      {9, 21, {4, 2, 5, 19}, {2, 9}, 3000, kWalls | kFill},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + " angle " + std::to_string(c.angle));
    TestBitmap b(c.width, c.height, 8);
    FillGray(b, [](int x, int y) { return 3 * x + 7 * y; });
    const bool region = c.region.right > 0;
    if (region) {
      ASSERT_EQ(PxSetRegionRect(b.get(), &c.region), STATUS_OK);
    }
    BendCall call;
    call.center = c.center;
    call.angle = c.angle;
    call.flags = c.flags;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const bool inside = !region || (x >= c.region.left && x < c.region.right &&
                                        y >= c.region.top && y < c.region.bottom);
        const int expected = inside && (c.flags & 0x0F) == kFill ? 96 : 3 * x + 7 * y;
        ASSERT_EQ(Gray(b, x, y), expected) << x << "," << y;
      }
  }
}

TEST(PlaneBend, TheCentreRowMeetsNoPlaneEvenOnTheEdgeRows) {
  for (int cy : {0, 12}) {
    SCOPED_TRACE("centre row " + std::to_string(cy));
    TestBitmap b(21, 13, 8);
    FillGray(b, [](int x, int y) { return 3 * x + 7 * y + 1; });
    BendCall call;
    call.center = POINT{5, cy};
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    int filled = 0;
    for (int x = 0; x < 21; ++x) {
      EXPECT_EQ(Gray(b, x, cy), 96) << x;
      filled += Gray(b, x, 6) == 96;
    }
    EXPECT_LT(filled, 21) << "the middle row shows the plane";
  }
}

// The left and right planes are the upper and lower ones of the transposed picture, the centre
// swapped: transposing, bending with the other pair and transposing back gives the same pixels.
TEST(PlaneBend, LeftAndRightAreDrawnTransposed) {
  const auto transpose = [](TestBitmap& from, TestBitmap& to) {
    const int w = from->Width, h = from->Height;
    std::vector<uint8_t> dst(static_cast<size_t>(h) * 3);
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < h; ++y) rows.push_back(Row(from, y));
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y)
        std::memcpy(&dst[static_cast<size_t>(y) * 3],
                    &rows[static_cast<size_t>(y)][static_cast<size_t>(x) * 3], 3);
      PxBitmapSetRow(to.get(), x, dst.data());
    }
  };
  const struct {
    uint32_t walls, floors;
  } pairs[] = {{kWalls | kFill, kFloors | kFill},
               {kLeft | kKeep, kUpper | kKeep},
               {kRight | kFill, kLower | kFill}};
  for (const auto& p : pairs) {
    SCOPED_TRACE("flags " + std::to_string(p.walls));
    TestBitmap wide(23, 15, 24), tall(15, 23, 24), back(23, 15, 24);
    wide.FillPattern(2);
    transpose(wide, tall);
    BendCall call;
    call.center = POINT{6, 9};
    call.angle = 2000;
    call.bendPercent = 170;
    call.flags = p.walls;
    ASSERT_EQ(call.Run(wide.get()), STATUS_OK);
    EXPECT_EQ(wide->Width, 23);
    call.center = POINT{9, 6};
    call.flags = p.floors;
    ASSERT_EQ(call.Run(tall.get()), STATUS_OK);
    transpose(tall, back);
    EXPECT_EQ(wide.Snapshot(), back.Snapshot());
  }
}

// The rows are always taken upright (or transposed from upright for the left and right pair):
// a caller's turned view gives the same picture, and gets its own view back.
TEST(PlaneBend, WorksOnTheUprightPicture) {
  for (uint32_t flags : {kFloors | kFill, kWalls | kKeep}) {
    for (int32_t perspective : {2, 5, 6, 8}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + " view " + std::to_string(perspective));
      const RECT r{3, 2, 19, 13};
      BendCall call;
      call.center = POINT{8, 6};
      call.angle = 2000;
      call.bendPercent = 170;
      call.flags = flags;
      pxtest::ExpectViewGivesUprightPicture(32, 4, perspective, &r,
                                            [&](BitmapRecord* b) { return call.Run(b); });
    }
  }
}

// The colours are converted as the plane's: components times 256 on the deep bitmaps, the gray
// level (2R + 5G + B) >> 3 on ColorOrder 2, bit 26 a gray level given directly. On this
// fixture the centre's row (6) sees no plane and takes the fill colour; pixel (10, 2) lies on
// the upper plane, at full fade the fade colour.
TEST(PlaneBend, ColoursAtEveryDepth) {
  const struct {
    int32_t bitsPerPixel, colorOrder;
    COLORREF colour;
    std::vector<uint16_t> expected;  // as stored
  } cases[] = {
      {8, PX_ORDER_RGB, 0x00336699, {51}},
      {8, PX_ORDER_RGB, 0x04001234, {0x12}},
      {12, PX_ORDER_GRAY, 0x00336699, {27744 >> 4}},
      {16, PX_ORDER_GRAY, 0x04001234, {0x1234}},
      {48, PX_ORDER_BGR, 0x00336699, {51 * 256, 102 * 256, 153 * 256}},
      {64, PX_ORDER_RGB, 0x04001234, {0x1234, 0x1234, 0x1234}},
  };
  for (const auto& c : cases) {
    for (const bool asFill : {true, false}) {
      SCOPED_TRACE(std::to_string(c.bitsPerPixel) + " bits " + std::to_string(c.colour) +
                   (asFill ? " fill" : " fade"));
      TestBitmap b(21, 13, c.bitsPerPixel, c.colorOrder);
      b.FillPattern();
      BendCall call;
      call.fadeStart = call.fadeEnd = 100;
      call.fillColor = asFill ? c.colour : 0;
      call.fadeColor = asFill ? 0 : c.colour;
      ASSERT_EQ(call.Run(b.get()), STATUS_OK);
      const bool wide = c.bitsPerPixel != 8;
      const size_t stride = static_cast<size_t>(PxBitmapRowBytes(b.get()) / 21);
      for (const POINT at : {POINT{10, 6}, POINT{10, 2}}) {
        const std::vector<uint8_t> row = Row(b, at.y);
        std::vector<uint16_t> got;
        for (size_t k = 0; k < c.expected.size(); ++k) {
          const size_t i = static_cast<size_t>(at.x) * stride + k * (wide ? 2 : 1);
          got.push_back(wide ? static_cast<uint16_t>(row[i] | row[i + 1] << 8) : row[i]);
        }
        const bool filled = at.y == 6;
        EXPECT_EQ(got, filled == asFill ? c.expected : std::vector<uint16_t>(c.expected.size(), 0))
            << "pixel " << at.x << "," << at.y;
      }
    }
  }
}

// Progress runs over the rows the pass writes: the region's rows, and for the left and right
// pair the region's columns, which are the rows of the transposed view.
TEST(PlaneBend, ProgressOverTheRegionsRows) {
  const struct {
    uint32_t flags;
    bool region;
    int rows;
  } cases[] = {{kFloors | kFill, false, 13},
               {kFloors | kFill, true, 7},
               {kWalls | kFill, false, 21},
               {kWalls | kFill, true, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.region ? " region" : ""));
    TestBitmap b(21, 13, 24);
    b.FillPattern();
    RECT r{2, 3, 19, 10};
    if (c.region) {
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    pxtest::ProgressRecorder progress;
    BendCall call;
    call.flags = c.flags;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(progress.calls(), c.rows);
    ASSERT_FALSE(progress.percents().empty());
    EXPECT_EQ(progress.percents().back(), 100);
  }
}

// The depths share the geometry, but an 8-bit pixel passes up to three truncations (each
// sample, the footprint's average, the fade), each of which can lose almost a whole step. The
// gray pair (8-bit gray against 16-bit gray) takes gray colours: an 8-bit gray row takes the
// blue component, a ColorOrder 2 one the gray level.
constexpr int kDepthTolerance = 2;

TEST(PlaneBend, SixteenBitGeometryMatchesEightBit) {
  for (const bool gray : {false, true})
    for (uint32_t flags : {kFloors | kFill, kWalls | kKeep}) {
      SCOPED_TRACE(std::string(gray ? "gray" : "colour") + " flags " + std::to_string(flags));
      TestBitmap b24(37, 25, gray ? 8 : 24),
          b48(37, 25, gray ? 16 : 48, gray ? PX_ORDER_GRAY : PX_ORDER_RGB);
      pxtest::FillTwins(b24, b48, 11);
      BendCall call;
      call.center = POINT{9, 14};
      call.viewDistance = 45;
      call.planeDistance = 11;
      call.depthOffset = -7;
      call.angle = -1200;
      call.bendPercent = 240;
      call.fadeStart = 5;
      call.fadeEnd = 80;
      call.fadeDistance = 4;
      call.fadeColor = gray ? 0x303030 : call.fadeColor;
      call.fillColor = gray ? 0x808080 : 0x806040;
      call.flags = flags;
      ASSERT_EQ(call.Run(b24.get()), STATUS_OK);
      ASSERT_EQ(call.Run(b48.get()), STATUS_OK);
      pxtest::ExpectSameGeometry(b24, b48, kDepthTolerance);
    }
}

int32_t PXFX_CALL TakeBoth(int32_t percent, void* user) {
  auto** both = static_cast<BlocksDuringPass**>(user);
  BlocksDuringPass::Take(percent, both[0]);
  return BlocksDuringPass::Take(percent, both[1]);
}

// The shared worker allocates under the plane bend's own tag: the rectangle's rows (of the
// transposed view for the left and right pair), their table and the two column arrays.
TEST(PlaneBend, WorkingMemoryUnderItsOwnTag) {
  for (uint32_t flags : {kFloors | kFill, kWalls | kFill}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b(13, 7, 24);
    b.FillPattern();
    BlocksDuringPass blocks("Common/PlanB"), flat("Common/Plan");
    BlocksDuringPass* both[2] = {&blocks, &flat};
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(&TakeBoth, both, &oldCallback, &oldUserData);
    BendCall call;
    call.center = POINT{4, 3};
    call.flags = flags;
    const int32_t status = call.Run(b.get());
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    const bool transposed = flags == (kWalls | kFill);
    const size_t rw = transposed ? 7 : 13, rh = transposed ? 13 : 7;
    std::vector<size_t> expected(rh, rw * 3 + 4 * 3);
    expected.push_back(rh * sizeof(void*));
    expected.push_back(rw * sizeof(double));
    expected.push_back(rw * sizeof(uint32_t));
    std::sort(expected.begin(), expected.end());
    std::sort(blocks.sizes.begin(), blocks.sizes.end());
    EXPECT_EQ(blocks.sizes, expected);
    EXPECT_TRUE(flat.sizes.empty());
  }
}

}  // namespace
