// Plane: the check order, the floors and the walls worked by hand with the eye in the image plane
// (viewDistance 0: every depth is depthOffset and each row a fixed scale of the picture), the
// footprints cut at the edges and blended with the background, the part a floor hands to the
// walls, copies along the depth, the fade, the exact view distance square, the depth and stretch
// with the eye behind the image plane, rays all but parallel to the floors, a region at an offset,
// the upright view, both colours at every depth, progress over a region and the working memory.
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

// The hand-worked fixture: a 21 x 13 gray picture 5x + y, the vanishing point (7, 4), the eye in
// the image plane and every plane 5 pixels from it. Row y then shows the floor at the scale
// 5 / |y - 4| about column 7 (row 2: lateral coordinate 2.5i - 10.5; row 0: 1.25i - 1.75), every
// depth is 3 (source row 3 of copy 0 on the floors, source column 3 on the walls), and a wall
// hit in column i meets row 4 + 5 (y - 4) / |i - 7|. The fill colour paints the blue component,
// which a gray row takes: 96.
struct PlaneCall {
  POINT center{7, 4};
  int32_t depthOffset = 3, viewDistance = 0;
  uint32_t planeDistance = 5;
  int32_t repeatCount = -1, angle = 0;
  uint32_t stretchPercent = 100, fadeStart = 0, fadeEnd = 0;
  int32_t fadeDistance = 1;
  COLORREF fadeColor = 0, fillColor = 0x00600000;
  uint32_t flags = kFloors | kFill;
  int32_t Run(BitmapRecord* b) const {
    return Px_PlaneBitmap(b, center, depthOffset, viewDistance, planeDistance, repeatCount, angle,
                          stretchPercent, fadeStart, fadeEnd, fadeDistance, fadeColor, fillColor,
                          flags);
  }
};

int Ramp(int x, int y) { return 5 * x + y; }

TEST(Plane, ChecksInOrder) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, PlaneCall*);
    int32_t expected;
  } cases[] = {
      {"size before format", [](BitmapRecord* b, PlaneCall*) { b->StructSize = 177; b->ColorOrder = 2; b->BitsPerPixel = 32; }, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b, PlaneCall*) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b, PlaneCall*) { b->Flags = 0x200; }, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before parameters", [](BitmapRecord* b, PlaneCall* c) { b->Flags = 0; c->repeatCount = -2; c->flags = 0; }, STATUS_BAD_BITMAP},
      {"repeat count -2", [](BitmapRecord*, PlaneCall* c) { c->repeatCount = -2; }, STATUS_BAD_PARAMETER},
      {"repeat count -1", [](BitmapRecord*, PlaneCall* c) { c->repeatCount = -1; }, STATUS_OK},
      {"fade start 101", [](BitmapRecord*, PlaneCall* c) { c->fadeStart = 101; }, STATUS_BAD_PARAMETER},
      {"fade end 101", [](BitmapRecord*, PlaneCall* c) { c->fadeEnd = 101; }, STATUS_BAD_PARAMETER},
      {"fade start compared unsigned", [](BitmapRecord*, PlaneCall* c) { c->fadeStart = 0xFFFFFFFFu; }, STATUS_BAD_PARAMETER},
      {"fades of 100", [](BitmapRecord*, PlaneCall* c) { c->fadeStart = 100; c->fadeEnd = 100; }, STATUS_OK},
      {"angle 36001", [](BitmapRecord*, PlaneCall* c) { c->angle = 36001; }, STATUS_BAD_PARAMETER},
      {"angle -36001", [](BitmapRecord*, PlaneCall* c) { c->angle = -36001; }, STATUS_BAD_PARAMETER},
      {"angle INT32_MIN", [](BitmapRecord*, PlaneCall* c) { c->angle = kMin; }, STATUS_BAD_PARAMETER},
      {"angle 36000", [](BitmapRecord*, PlaneCall* c) { c->angle = 36000; }, STATUS_OK},
      {"angle -36000", [](BitmapRecord*, PlaneCall* c) { c->angle = -36000; }, STATUS_OK},
      {"background 0", [](BitmapRecord*, PlaneCall* c) { c->flags = 0; }, STATUS_BAD_PARAMETER},
      {"background 3", [](BitmapRecord*, PlaneCall* c) { c->flags = 0xF3; }, STATUS_BAD_PARAMETER},
      {"bit 8 belongs to the background", [](BitmapRecord*, PlaneCall* c) { c->flags = 0x0103; }, STATUS_BAD_PARAMETER},
      {"bit 15 too", [](BitmapRecord*, PlaneCall* c) { c->flags = 0x80F1; }, STATUS_BAD_PARAMETER},
      {"all planes, fill", [](BitmapRecord*, PlaneCall* c) { c->flags = 0xF1; }, STATUS_OK},
      {"bits from 16 not examined", [](BitmapRecord*, PlaneCall* c) { c->flags = 0xFFFF00F2u; }, STATUS_OK},
      {"fade distance 0", [](BitmapRecord*, PlaneCall* c) { c->fadeDistance = 0; }, STATUS_BAD_PARAMETER},
      {"flags before the fade distance, both refused", [](BitmapRecord*, PlaneCall* c) { c->fadeDistance = 0; c->flags = 3; }, STATUS_BAD_PARAMETER},
      {"negative fade distance", [](BitmapRecord*, PlaneCall* c) { c->fadeDistance = -3; }, STATUS_OK},
      {"fade distance whose 32-bit hundredfold is 0", [](BitmapRecord*, PlaneCall* c) { c->fadeDistance = 1 << 30; }, STATUS_OK},
      {"extreme fade distances", [](BitmapRecord*, PlaneCall* c) { c->fadeDistance = kMin; c->fadeEnd = 100; }, STATUS_OK},
      {"centre far outside", [](BitmapRecord*, PlaneCall* c) { c->center = POINT{kMin, kMax}; c->flags = 0xF1; }, STATUS_OK},
      {"extreme distances", [](BitmapRecord*, PlaneCall* c) { c->viewDistance = kMin; c->planeDistance = 0xFFFFFFFFu; c->stretchPercent = 0xFFFFFFFFu; c->depthOffset = kMax; c->flags = 0xF1; }, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    const auto before = b.Snapshot();
    PlaneCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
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

// The plane makes no emptiness test: an empty region has no row to change.
TEST(Plane, EmptyRegionIsNotRefused) {
  TestBitmap b(12, 9, 24);
  b.FillPattern();
  pxtest::EmptyRegion(b);
  const auto before = b.Snapshot();
  PlaneCall call;
  call.flags = 0xF1;
  EXPECT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// Without a plane, or without a copy to show, every pixel of the rectangle is background: the
// fill colour in mode 1, its own value in mode 2; outside the rectangle nothing changes.
TEST(Plane, NothingToSeeIsBackground) {
  const struct {
    uint32_t flags;
    int32_t repeatCount;
    const char* why;
  } cases[] = {
      {kFill, -1, "no plane, fill"},
      {kKeep, -1, "no plane, keep"},
      {kFloors | kWalls | kFill, 0, "no copy, fill"},
      {kFloors | kWalls | kKeep, 0, "no copy, keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(21, 13, 8);
    FillGray(b, Ramp);
    RECT r{2, 1, 19, 12};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    PlaneCall call;
    call.flags = c.flags;
    call.repeatCount = c.repeatCount;
    call.center = POINT{9, 5};
    call.viewDistance = 20;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 21; ++x) {
        const bool inside = x >= 2 && x < 19 && y >= 1 && y < 12;
        const int expected = inside && (c.flags & 0x0F) == kFill ? 96 : Ramp(x, y);
        ASSERT_EQ(Gray(b, x, y), expected) << x << "," << y;
      }
  }
}

// The row through the vanishing point meets no floor; with walls its pixels show them, except the
// vanishing point's own column, whose ray meets nothing.
TEST(Plane, TheVanishingRowMeetsNoFloor) {
  for (uint32_t planes : {kFloors, kFloors | kWalls}) {
    TestBitmap b(21, 13, 8);
    FillGray(b, Ramp);
    PlaneCall call;
    call.flags = planes | kFill;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int x = 0; x < 21; ++x) {
      if (planes == kFloors || x == 7)
        EXPECT_EQ(Gray(b, x, 4), 96) << x;
      else
        EXPECT_NE(Gray(b, x, 4), 96) << x;
    }
    EXPECT_NE(Gray(b, 7, 2), 96);
    EXPECT_NE(Gray(b, 7, 6), 96);
  }
}

// One pixel of the hand-worked fixture after a call with these flags, depth offset and copies.
struct RampCase {
  uint32_t flags;
  int32_t depthOffset, repeatCount;
  int x, y, expected;
  const char* why;
};

template <size_t N>
void ExpectRampPixels(const RampCase (&cases)[N]) {
  for (const RampCase& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(21, 13, 8);
    FillGray(b, Ramp);
    PlaneCall call;
    call.flags = c.flags;
    call.depthOffset = c.depthOffset;
    call.repeatCount = c.repeatCount;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected);
  }
}

// The floors by hand. Row 2 has lateral coordinates 2.5i - 10.5 (i = 6: 4.5, i = 7: 7); pixel 7
// averages the samples at 4.5, 5.5 and 6.5 of source row 3, truncated one by one (25, 30, 35).
// Pixel 13 reaches 22: the first column past the edge keeps the one sample at 19.5 (100) of the
// three it was due, and the rest is background: 96 x 2/3 + 100/3 = 97. Row 0 (1.25i - 1.75):
// pixel 2 covers -0.5 to 0.75, one sample (3) of two: 96/2 + 3/2 = 49; pixel 19 starts past the
// last column and is all background. Rows 6 and 8 mirror rows 2 and 0 on the lower floor.
TEST(Plane, FloorsWorkedByHand) {
  const RampCase cases[] = {
      {kFloors | kFill, 3, -1, 3, 2, 96, "left of the floor: background"},
      {kFloors | kFill, 3, -1, 7, 2, 30, "three samples of source row 3"},
      {kFloors | kFill, 3, -1, 9, 2, 55, "9.5, 10.5, 11.5"},
      {kFloors | kFill, 3, -1, 11, 2, 80, "14.5, 15.5, 16.5"},
      {kFloors | kFill, 3, -1, 13, 2, 97, "a footprint cut at the right edge"},
      {kFloors | kFill, 3, -1, 14, 2, 96, "beyond it: background"},
      {kFloors | kFill, 3, -1, 2, 0, 49, "a footprint cut at the left edge"},
      {kFloors | kFill, 3, -1, 5, 0, 21, "3.25 and 4.25: (19 + 24) / 2"},
      {kFloors | kFill, 3, -1, 19, 0, 96, "a footprint wholly past the edge"},
      {kFloors | kFill, 3, -1, 7, 6, 30, "the lower floor mirrors the upper"},
      {kFloors | kFill, 3, -1, 13, 6, 97, "and cuts its footprints the same way"},
      {kFloors | kFill, 3, -1, 2, 8, 49, "on both edges"},
      {kFloors | kKeep, 3, -1, 13, 6, 80, "mode 2 blends with the pixel's value: 71 x 2/3 + 100/3"},
      {kFloors | kKeep, 3, -1, 2, 0, 6, "10 / 2 + 3 / 2"},
      {kFloors | kKeep, 3, -1, 3, 2, 17, "background keeps the value"},
      {kUpper | kFill, 3, -1, 7, 2, 30, "the upper floor alone"},
      {kUpper | kFill, 3, -1, 7, 6, 96, "shows nothing below"},
      {kLower | kFill, 3, -1, 7, 2, 96, "the lower floor alone shows nothing above"},
      {kLower | kFill, 3, -1, 7, 6, 30, "and the same floor below"},
      {kFloors | kFill, 16, -1, 7, 2, 30, "depth 16 is row 3 of the second copy"},
      {kFloors | kFill, 16, 2, 7, 2, 30, "which two copies reach"},
      {kFloors | kFill, 16, 1, 7, 2, 96, "and one copy does not"},
      {kFloors | kFill, -10, -1, 7, 2, 27, "a depth before the picture clamps to its first row"},
      {kFloors | kFill, -10, 0, 7, 2, 96, "copy 0 is beyond a repeat count of 0"},
      {kFloors | kFill, -20, 0, 7, 2, 27, "a whole copy before it counts as copy -1, which is not"},
  };
  ExpectRampPixels(cases);
}

// The walls by hand, walls only. Column 9 meets the right wall at rows 4 + 2.5 (y - 4): -6, -3.5
// and -1 above (background), then 1.5 (a first sample), 4, 6.5, 9, 11.5 and 14. Each pixel
// averages source column 3 from the row coordinate last met to its own: row 4 takes 1.5, 2.5,
// 3.5 (16, 17, 18), row 6 takes 6.5, 7.5, 8.5. Row 8 runs past the bottom: one sample (26) of
// three, the rest background: 64 + 26/3 = 72. Row 9 starts past it. The floor's part cut at the
// right edge goes to the walls when there are any: row 2, column 13 keeps 100/3 truncated with
// the weight 2/3 for the wall's one sample at row 2.33 (17): 17 x 2/3 + 33 = 44.
TEST(Plane, WallsWorkedByHand) {
  const RampCase cases[] = {
      {kWalls | kFill, 3, -1, 9, 0, 96, "above the wall"},
      {kWalls | kFill, 3, -1, 9, 4, 17, "the vanishing row"},
      {kWalls | kFill, 3, -1, 9, 5, 20, "4, 5 and 6"},
      {kWalls | kFill, 3, -1, 9, 6, 22, "6.5, 7.5, 8.5"},
      {kWalls | kFill, 3, -1, 9, 8, 72, "a footprint cut at the bottom edge"},
      {kWalls | kFill, 3, -1, 9, 9, 96, "a footprint wholly past it"},
      {kWalls | kFill, 3, -1, 5, 4, 17, "the left wall mirrors the right"},
      {kWalls | kFill, 3, -1, 5, 8, 72, "at both depths"},
      {kWalls | kFill, 3, -1, 7, 6, 96, "the vanishing column sees no wall"},
      {kRight | kFill, 3, -1, 5, 4, 96, "the right wall alone shows nothing on the left"},
      {kWalls | kKeep, 3, -1, 5, 8, 30, "mode 2 blends with the pixel's value: 33 x 2/3 + 26/3"},
      {kWalls | kFill, 24, -1, 9, 4, 17, "depth 24 is column 3 of the second copy"},
      {kWalls | kFill, 24, 1, 9, 4, 96, "which one copy does not reach"},
      {kFloors | kWalls | kFill, 3, -1, 13, 2, 44, "the floor's uncovered part, taken by the wall"},
      {kFloors | kLeft | kFill, 3, -1, 13, 2, 96, "no right wall takes it: background"},
      {kFloors | kWalls | kFill, 3, -1, 7, 2, 30, "a whole footprint stays on the floor"},
  };
  ExpectRampPixels(cases);
}

// The fade on a uniform 101 with the fade colour 200. Pixel (7, 0) is a floor hit at ray length
// 5, pixel (0, 4) a wall hit at ray length 5, whose slope is stretched by 21/13.
TEST(Plane, FadeWorkedByHand) {
  const struct {
    uint32_t start, end;
    int32_t fadeDistance;
    int floor, wall;
    const char* why;
  } cases[] = {
      {0, 0, 1, 101, 101, "no fade"},
      {100, 100, 1, 200, 200, "the fade colour throughout"},
      {50, 50, 7, 150, 150, "a flat half share"},
      {0, 100, 1, 105, 108, "5 / 100 of the way: 0.05, and 0.0808 on the wall"},
      {100, 0, 1, 195, 192, "a fade that lessens: the rise is signed"},
      {0, 100, -1, 101, 101, "a negative length turns the slope below 0, limited to none"},
      {0, 100, 1 << 30, 101, 101, "a length far beyond 32 bits in hundreds fades nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(21, 13, 8);
    FillGray(b, [](int, int) { return 101; });
    PlaneCall call;
    call.flags = kFloors | kWalls | kFill;
    call.fadeStart = c.start;
    call.fadeEnd = c.end;
    call.fadeDistance = c.fadeDistance;
    call.fadeColor = 0x00C80000;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 7, 0), c.floor);
    EXPECT_EQ(Gray(b, 0, 4), c.wall);
    EXPECT_EQ(Gray(b, 7, 4), 96) << "the vanishing point is background, never faded";
  }
}

// The view distance enters the ray length squared. Pixel (7, 0) looks straight up at ray length
// 5/4 sqrt(16 + f^2); with the fade running from 0 to 100 over 409600 pixels, f = 65536 gives
// the share 0.2 (120 from 100 toward 200) and f = 46341 the share 0.1414 (114), where a 32-bit
// square would have wrapped to 0 and below 0.
TEST(Plane, ViewDistanceSquaredExactly) {
  const struct {
    int32_t viewDistance;
    int expected;
  } cases[] = {{65536, 120}, {-65536, 120}, {46341, 114}, {46340, 114}};
  for (const auto& c : cases) {
    SCOPED_TRACE("view distance " + std::to_string(c.viewDistance));
    TestBitmap b(21, 13, 8);
    FillGray(b, [](int, int) { return 100; });
    PlaneCall call;
    call.viewDistance = c.viewDistance;
    call.fadeEnd = 100;
    call.fadeDistance = 4096;
    call.fadeColor = 0x00C80000;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 7, 0), c.expected);
  }
}

// With the eye 3 pixels behind the image plane, pixel (7, 0) looks up along (0, -0.8, 0.6): the
// floor is 6.25 away, at depth |0.6 x 6.25 + 3| x s = 6.75 s, and pixel 6 ended its footprint at
// 5.75, so pixel 7 averages the samples at 5.75 and 6.75 of source row 6.75 s - 13 n. Stretch 100:
// row 6.75, (35 + 40) / 2; stretch 200: depth 13.5 lies in copy 1 at row 0.5, (29 + 34) / 2, which
// a repeat count of 1 does not reach; an offset of -13 moves it back into copy 0.
TEST(Plane, DepthWorkedByHand) {
  const struct {
    uint32_t stretchPercent;
    int32_t depthOffset, repeatCount;
    int expected;
  } cases[] = {
      {100, 0, -1, 37}, {200, 0, -1, 31}, {200, 0, 2, 31}, {200, 0, 1, 96}, {200, -13, 1, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("stretch " + std::to_string(c.stretchPercent) + " offset " +
                 std::to_string(c.depthOffset) + " repeat " + std::to_string(c.repeatCount));
    TestBitmap b(21, 13, 8);
    FillGray(b, Ramp);
    PlaneCall call;
    call.viewDistance = 3;
    call.stretchPercent = c.stretchPercent;
    call.depthOffset = c.depthOffset;
    call.repeatCount = c.repeatCount;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 7, 0), c.expected);
  }
}

// At 135 degrees the rays run all but parallel to the floors: hits lie some 10^13 pixels away,
// every footprint spans billions of source columns and the copy index is far beyond 32 bits.
// A pixel's own samples then weigh nothing against the background; a repeat count of INT32_MAX
// does not reach the copy.
TEST(Plane, NearTheHorizon) {
  const struct {
    uint32_t background;
    int32_t repeatCount;
    int tolerance;
  } cases[] = {{kFill, -1, 1},
               {kKeep, -1, 1},
               {kFill, std::numeric_limits<int32_t>::max(), 0},
               {kKeep, std::numeric_limits<int32_t>::max(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE("background " + std::to_string(c.background) + " repeat " +
                 std::to_string(c.repeatCount));
    TestBitmap b(21, 13, 8);
    FillGray(b, Ramp);
    PlaneCall call;
    call.angle = 13500;
    call.viewDistance = 200;
    call.flags = kFloors | c.background;
    call.repeatCount = c.repeatCount;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 21; ++x)
        EXPECT_NEAR(Gray(b, x, y), c.background == kFill ? 96 : Ramp(x, y), c.tolerance)
            << x << "," << y;
  }
}

// A region at an offset: the plane is laid on its bounding rectangle alone, so the fixture
// placed at (5, 3) of a larger picture, with the centre moved along, gives the same pixels, and
// nothing outside changes. The sampler's right neighbour may be the column just past the
// rectangle (it clamps to the bitmap, not to the rectangle), so the picture around the fixture
// carries on its edge columns, as the fixture alone clamps to them.
TEST(Plane, RegionAtAnOffset) {
  for (uint32_t flags : {kFloors | kWalls | kFill, kFloors | kWalls | kKeep}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap alone(21, 13, 8);
    FillGray(alone, Ramp);
    PlaneCall call;
    call.flags = flags;
    call.viewDistance = 9;
    call.depthOffset = 30;
    call.fadeEnd = 60;
    call.fadeColor = 0x00E00000;
    ASSERT_EQ(call.Run(alone.get()), STATUS_OK);

    const auto picture = [](int x, int y) {
      if (x >= 5 && x < 26 && y >= 3 && y < 16) return Ramp(x - 5, y - 3);
      if (x == 26 && y >= 3 && y < 16) return Ramp(20, y - 3);
      return (x * 7 + y * 13) % 200;
    };
    TestBitmap placed(31, 20, 8);
    FillGray(placed, picture);
    RECT r{5, 3, 26, 16};
    ASSERT_EQ(PxSetRegionRect(placed.get(), &r), STATUS_OK);
    call.center = POINT{12, 7};
    ASSERT_EQ(call.Run(placed.get()), STATUS_OK);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 31; ++x) {
        const bool in = x >= 5 && x < 26 && y >= 3 && y < 16;
        ASSERT_EQ(Gray(placed, x, y), in ? Gray(alone, x - 5, y - 3) : picture(x, y))
            << x << "," << y;
      }
  }
}

// The rows are always taken upright: a caller's turned view gives the same picture.
TEST(Plane, WorksOnTheUprightPicture) {
  PlaneCall call;
  call.center = POINT{9, 6};
  call.viewDistance = 25;
  call.planeDistance = 7;
  call.flags = kFloors | kWalls | kFill;
  pxtest::ExpectViewGivesUprightPicture(24, 4, 6, nullptr,
                                        [&](BitmapRecord* b) { return call.Run(b); });
}

// The depths share the geometry, but an 8-bit pixel passes up to three truncations (each
// sample, the footprint's average, the fade), each of which can lose almost a whole step. The
// gray pair (8-bit gray against 16-bit gray) takes gray colours: an 8-bit gray row takes the
// blue component, a ColorOrder 2 one the gray level.
constexpr int kDepthTolerance = 2;

TEST(Plane, SixteenBitGeometryMatchesEightBit) {
  for (const bool gray : {false, true})
    for (uint32_t flags :
         {kFloors | kWalls | kFill, kFloors | kWalls | kKeep, kUpper | kRight | kFill}) {
      SCOPED_TRACE(std::string(gray ? "gray" : "colour") + " flags " + std::to_string(flags));
      TestBitmap b24(37, 25, gray ? 8 : 24),
          b48(37, 25, gray ? 16 : 48, gray ? PX_ORDER_GRAY : PX_ORDER_RGB);
      pxtest::FillTwins(b24, b48, 9);
      PlaneCall call;
      call.center = POINT{15, 11};
      call.viewDistance = 40;
      call.planeDistance = 12;
      call.depthOffset = -12;
      call.angle = 1500;
      call.stretchPercent = 150;
      call.fadeStart = 10;
      call.fadeEnd = 90;
      call.fadeDistance = 3;
      call.fadeColor = gray ? 0x404040 : 0x204060;
      call.fillColor = gray ? 0x808080 : 0x806040;
      call.flags = flags;
      ASSERT_EQ(call.Run(b24.get()), STATUS_OK);
      ASSERT_EQ(call.Run(b48.get()), STATUS_OK);
      pxtest::ExpectSameGeometry(b24, b48, kDepthTolerance);
    }
}

// The first three samples (one for gray) of pixel (x, y) as stored: 8 or 16 bits each.
std::vector<uint32_t> StoredSamples(TestBitmap& b, int x, int y) {
  const int bpp = b->BitsPerPixel;
  const bool wide = bpp == 12 || bpp == 16 || bpp >= 48;
  const int samples = bpp <= 16 ? 1 : 3;
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  const size_t at = static_cast<size_t>(x) * (row.size() / static_cast<size_t>(b->Width));
  std::vector<uint32_t> out;
  for (int k = 0; k < samples; ++k) {
    if (wide) {
      uint16_t v;
      std::memcpy(&v, &row[at + static_cast<size_t>(k) * 2], 2);
      out.push_back(v);
    } else {
      out.push_back(row[at + static_cast<size_t>(k)]);
    }
  }
  return out;
}

// Both colours go through the same conversion: components multiplied by 256 on 12, 16, 48 and
// 64 bits, reduced to (2R + 5G + B) >> 3 on ColorOrder 2, and bit 26 a gray level given directly
// (its low 16 bits on the deep bitmaps, its second byte on the others); an 8-bit gray row takes
// the blue component. Pixel (7, 4) of the fixture sees no plane (the fill colour), pixel (7, 2) a
// floor at full fade (the fade colour).
TEST(Plane, ColoursAtEveryDepth) {
  const COLORREF plain = 0x00336699, direct = 0x04001234;  // red 153, green 102, blue 51; 0x1234
  const struct {
    int index;
    std::vector<uint32_t> plain, direct;  // as stored
  } cases[] = {
      {0, {51}, {18}},
      {1, {27744 >> 4}, {4660 >> 4}},
      {2, {27744}, {4660}},
      {3, {153, 102, 51}, {18, 18, 18}},
      {4, {51, 102, 153}, {18, 18, 18}},
      {5, {153, 102, 51}, {18, 18, 18}},
      {6, {153 * 256, 102 * 256, 51 * 256}, {4660, 4660, 4660}},
      {7, {153 * 256, 102 * 256, 51 * 256}, {4660, 4660, 4660}},
  };
  for (const auto& c : cases) {
    const auto& f = pxtest::AllFormats()[static_cast<size_t>(c.index)];
    for (const bool asFill : {true, false}) {
      for (const COLORREF colour : {plain, direct}) {
        SCOPED_TRACE(std::string(f.name) + (asFill ? " fill " : " fade ") + std::to_string(colour));
        TestBitmap b(21, 13, f);
        b.FillPattern();
        PlaneCall call;
        call.fadeStart = call.fadeEnd = 100;
        call.fillColor = asFill ? colour : 0;
        call.fadeColor = asFill ? 0 : colour;
        ASSERT_EQ(call.Run(b.get()), STATUS_OK);
        const std::vector<uint32_t>& expected = colour == plain ? c.plain : c.direct;
        const std::vector<uint32_t> black(expected.size(), 0);
        EXPECT_EQ(StoredSamples(b, 7, 4), asFill ? expected : black) << "background";
        EXPECT_EQ(StoredSamples(b, 7, 2), asFill ? black : expected) << "floor";
      }
    }
  }
}

// Progress runs over the rows the pass writes: the region's rows when there is one.
TEST(Plane, ProgressOverTheRegionsRows) {
  for (const bool region : {false, true}) {
    SCOPED_TRACE(region ? "region" : "whole bitmap");
    TestBitmap b(21, 13, 24);
    b.FillPattern();
    RECT r{2, 3, 19, 10};
    if (region) {
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    pxtest::ProgressRecorder progress;
    PlaneCall call;
    call.flags = kFloors | kWalls | kFill;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(progress.calls(), region ? 7 : 13);
    ASSERT_FALSE(progress.percents().empty());
    EXPECT_EQ(progress.percents().back(), 100);
  }
}

// The rectangle's rows with four samples of slack per channel at the row's sample width, their
// pointer table, and one double and one flag per column.
TEST(Plane, WorkingMemory) {
  const struct {
    int32_t bitsPerPixel, colorOrder, channels, sampleBytes;
  } formats[] = {{8, PX_ORDER_RGB, 1, 1},
                 {16, PX_ORDER_GRAY, 1, 2},
                 {24, PX_ORDER_RGB, 3, 1},
                 {48, PX_ORDER_RGB, 3, 2}};
  for (const auto& f : formats) {
    SCOPED_TRACE("bits per pixel " + std::to_string(f.bitsPerPixel));
    TestBitmap b(13, 7, f.bitsPerPixel, f.colorOrder);
    b.FillPattern();
    BlocksDuringPass blocks("Common/Plan");
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(&BlocksDuringPass::Take, &blocks, &oldCallback, &oldUserData);
    const int32_t status = PlaneCall{}.Run(b.get());
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    const size_t rowBytes =
        static_cast<size_t>(13 * f.channels * f.sampleBytes + 4 * f.channels * f.sampleBytes);
    std::vector<size_t> expected(7, rowBytes);
    expected.push_back(7 * sizeof(void*));
    expected.push_back(13 * sizeof(double));
    expected.push_back(13 * sizeof(uint32_t));
    std::sort(expected.begin(), expected.end());
    std::sort(blocks.sizes.begin(), blocks.sizes.end());
    EXPECT_EQ(blocks.sizes, expected);
  }
}

}  // namespace
