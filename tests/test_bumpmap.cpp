// Bump map: shading by hand, the shift tables, placement with and without regions, tiling and
// its phase, the target as its own bump, and the shortcuts and checks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/display.h"
#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

namespace {

BumpParams Params(int32_t azimuth = 180, uint32_t elevation = 45, uint32_t depth = 1530) {
  BumpParams p{};
  p.structSize = PX_BUMP_PARAMS_SIZE;
  p.azimuth = azimuth;
  p.elevation = elevation;
  p.depth = depth;
  return p;
}

std::vector<int> Row(TestBitmap& b, int y) {
  std::vector<int> out;
  for (int x = 0; x < b->Width; ++x) out.push_back(Gray(b, x, y));
  return out;
}

// The bump ramp b(x) = 10 x, the same in every row, under a flat target of 200.
// Light: azimuth 180, elevation 45, depth 1530: L0 = 255 cos 45 cos 180 = -180.312,
// L1 = 0 (1.6e-8), L2 = 255 sin 45 x (1530 / 1530) = 180.312.
// dx = 3 (b[x - 1] - b[x + 1]) with the edge columns repeated: -30 at both ends, -60 inside; dy 0.
// Ends:   dot = trunc(30 x 180.312 + 180.312) = 5589, norm = trunc(sqrt(900 + 180.3)) = 32,
//         shade 5589 / 32 = 174, sample 200 x 174 / 255 = 136.
// Inside: dot = trunc(10999.05) = 10999, norm = trunc(sqrt(3780.3)) = 61, shade 180, sample 141.
TEST(BumpMap, ShadingByHand) {
  TestBitmap target(4, 3, 8), bump(4, 3, 8);
  FillGray(target, [](int, int) { return 200; });
  FillGray(bump, [](int x, int) { return 10 * x; });
  const BumpParams p = Params();
  ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(Row(target, y), (std::vector<int>{136, 141, 141, 136}));
}

// A flat bump gives dx = dy = 0, so dot = trunc(L2) and norm = trunc(sqrt(L2)): with elevation
// 90 and depth 1530, L2 = 255, dot 255, norm 15, shade 17, and 200 becomes 200 x 17 / 255 = 13.
// The shifts: an output shift of 1000 lifts every result to the top, an input shift of -1000
// takes every sample to 0 before shading.
TEST(BumpMap, FlatBumpAndShiftTables) {
  const struct {
    uint32_t elevation, depth;
    int32_t outputShift, inputShift;
    int expected;
  } cases[] =
      {
          {90, 1530, 0, 0, 13}, {90, 1530, 1000, 0, 255}, {45, 1, -1000, 0, 0},
          {45, 1, 0, -1000, 0}, {45, 1, 0, 0, 200},       {45, 1, 0, 1000, 255},
          {45, 1, 100, 0, 226},  // shift (256 x 100 + 500) / 1000 = 26
      };
  for (const auto& c : cases) {
    TestBitmap target(3, 3, 8), bump(3, 3, 8);
    FillGray(target, [](int, int) { return 200; });
    FillGray(bump, [](int, int) { return 77; });
    BumpParams p = Params(0, c.elevation, c.depth);
    p.outputShift = c.outputShift;
    p.inputShift = c.inputShift;
    ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
    EXPECT_EQ(Gray(target, 1, 1), c.expected)
        << "elevation " << c.elevation << " depth " << c.depth << " shifts " << c.outputShift
        << ", " << c.inputShift;
  }
}

// The bump table replaces each bump level by its entry's low byte: mapping every level to one
// value flattens the ramp, and the shading is that of a flat bump.
TEST(BumpMap, BumpTableReplacesLevels) {
  std::vector<uint32_t> table(256, 0x1234);  // low byte 0x34 everywhere
  TestBitmap target(4, 3, 8), flat(4, 3, 8), bump(4, 3, 8);
  FillGray(target, [](int, int) { return 200; });
  FillGray(flat, [](int, int) { return 200; });
  FillGray(bump, [](int x, int) { return 10 * x; });
  BumpParams p = Params(180, 90, 1530);
  p.bumpTable = table.data();
  ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(Row(target, 1), (std::vector<int>{13, 13, 13, 13}));
}

// Placed at targetX 2, the 4 x 3 bump with a region on its two left columns lights exactly target
// columns 2 and 3; everything else keeps its value. Both bitmaps have their regions (or none)
// back afterwards. With a region of its own on the target, the two regions meet: only column 3.
TEST(BumpMap, PlacedBumpRegionLimitsTheTarget) {
  for (bool targetRegion : {false, true}) {
    SCOPED_TRACE(targetRegion ? "target with a region" : "target without a region");
    TestBitmap target(8, 3, 8), bump(4, 3, 8);
    FillGray(target, [](int, int) { return 200; });
    FillGray(bump, [](int x, int y) { return 10 * x + 3 * y; });
    const RECT left{0, 0, 2, 3};
    ASSERT_EQ(PxSetRegionRect(bump.get(), &left), STATUS_OK);
    const PxRegion* bumpRegion = bump->Region;
    const RECT own{3, 0, 8, 3};
    if (targetRegion) {
      ASSERT_EQ(PxSetRegionRect(target.get(), &own), STATUS_OK);
    }
    BumpParams p = Params(0, 45, 40);
    p.targetX = 2;
    ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool lit = targetRegion ? x == 3 : x == 2 || x == 3;
        if (lit)
          EXPECT_NE(Gray(target, x, y), 200) << x << "," << y;
        else
          EXPECT_EQ(Gray(target, x, y), 200) << x << "," << y;
      }
    EXPECT_EQ(bump->Region, bumpRegion) << "the bump bitmap keeps its own region";
    RECT bounds;
    GetRegionBounds(bump.get(), nullptr, &bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 2);
    EXPECT_EQ(BitmapHasRegion(target.get()), targetRegion ? 1 : 0);
    if (targetRegion) {
      GetRegionBounds(target.get(), nullptr, &bounds);
      EXPECT_EQ(bounds.left, 3);
      EXPECT_EQ(bounds.right, 8);
    }
  }
}

// A placement that leaves nothing to shade (the bump region moved off the target) changes no
// pixel and reports its 100 percent once.
TEST(BumpMap, PlacementOffTheRegionChangesNothing) {
  TestBitmap target(8, 3, 8), bump(4, 3, 8);
  FillGray(target, [](int, int) { return 200; });
  FillGray(bump, [](int x, int) { return 10 * x; });
  const RECT right{3, 0, 4, 3};
  ASSERT_EQ(PxSetRegionRect(bump.get(), &right), STATUS_OK);
  BumpParams p = Params(0, 45, 40);
  p.targetX = 5;  // bump column 3 over target column 8: off the target
  ProgressRecorder progress;
  ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(progress.percents(), std::vector<int32_t>{100});
  EXPECT_EQ(Row(target, 1), std::vector<int>(8, 200));
  EXPECT_EQ(BitmapHasRegion(target.get()), 0);
}

// Tiling repeats the bump's gradients: a flat target lit through a 3-column bump has a period of 3
// along its rows, up to its last column; bumpY -3 tiles exactly like bumpY = 4 - 3 on a bump 4 rows
// high, and bumpX -1 like bumpX 2.
TEST(BumpMap, TilingRepeatsAndNegativeOffsetsWrap) {
  auto run = [](int32_t bumpX, int32_t bumpY) {
    auto target = std::make_unique<TestBitmap>(7, 9, 8);
    TestBitmap bump(3, 4, 8);
    FillGray(*target, [](int, int) { return 200; });
    FillGray(bump, [](int x, int y) { return (x * 37 + y * 23) % 50; });
    BumpParams p = Params(200, 40, 60);
    p.tile = 1;
    p.bumpX = bumpX;
    p.bumpY = bumpY;
    EXPECT_EQ(Px_BumpMapBitmap(target->get(), bump.get(), &p, 0), STATUS_OK);
    return target;
  };
  auto a = run(-1, -3);
  auto b = run(2, 1);
  EXPECT_EQ(a->Snapshot(), b->Snapshot());
  for (int y = 0; y < 9; ++y) {
    const std::vector<int> row = Row(*a, y);
    for (int x = 3; x < 7; ++x) EXPECT_EQ(row[x], row[x - 3]) << x << "," << y;
    // Rows repeat every 4, the bump's height.
    if (y >= 4) {
      EXPECT_EQ(row, Row(*a, y - 4)) << y;
    }
  }
  const std::vector<int> row = Row(*a, 1);
  const std::set<int> values(row.begin(), row.end());
  EXPECT_GT(values.size(), 1u) << "the relief should show";
}

// The target as its own bump reads the relief from a copy made before any pixel changed: the
// same result as with a separate copy of the picture as bump.
TEST(BumpMap, TargetAsItsOwnBump) {
  for (int32_t bpp : {8, 24, 48}) {
    TestBitmap self(21, 13, bpp), target(21, 13, bpp), bump(21, 13, bpp);
    self.FillPattern(4);
    target.FillPattern(4);
    bump.FillPattern(4);
    const BumpParams p = Params(135, 45, 6);
    ASSERT_EQ(Px_BumpMapBitmap(self.get(), self.get(), &p, 0), STATUS_OK);
    ASSERT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
    EXPECT_EQ(self.Snapshot(), target.Snapshot()) << bpp << " bits";
    EXPECT_EQ(bump.Snapshot(), [&] {
      TestBitmap fresh(21, 13, bpp);
      fresh.FillPattern(4);
      return fresh.Snapshot();
    }()) << "the bump bitmap is only read";
  }
}

// 16-bit rows shade like 8-bit ones: the same shade scales 257 times larger samples.
TEST(BumpMap, SixteenBitRowsMatchEightBit) {
  TestBitmap t8(9, 7, 24), t16(9, 7, 48), bump(9, 7, 8);
  pxtest::FillTwins(t8, t16, 8);
  FillGray(bump, [](int x, int y) { return (x * 41 + y * 17) % 256; });
  const BumpParams p = Params(60, 35, 30);
  ASSERT_EQ(Px_BumpMapBitmap(t8.get(), bump.get(), &p, 0), STATUS_OK);
  ASSERT_EQ(Px_BumpMapBitmap(t16.get(), bump.get(), &p, 0), STATUS_OK);
  pxtest::ExpectSameGeometry(t8, t16, 1);
}

// Nothing to do: STATUS_OK at once, no pixel changed and no progress (no CompleteUnchanged).
// Refusals come in their order.
TEST(BumpMap, ShortcutsAndChecks) {
  TestBitmap target(6, 4, 24), bump(5, 3, 8);
  target.FillPattern(2);
  FillGray(bump, [](int x, int) { return 30 * x; });
  const std::vector<uint8_t> before = target.Snapshot();
  const struct {
    const char* what;
    void (*change)(BumpParams&);
  } shortcuts[] = {
      {"depth 0", [](BumpParams& p) { p.depth = 0; }},
      {"elevation 181", [](BumpParams& p) { p.elevation = 181; }},
      {"azimuth -361", [](BumpParams& p) { p.azimuth = -361; }},
      {"targetX one beyond the width", [](BumpParams& p) { p.targetX = 7; }},
      {"targetY one beyond minus the height", [](BumpParams& p) { p.targetY = -5; }},
      {"bumpX one beyond the bump's width", [](BumpParams& p) { p.bumpX = 6; }},
      {"bumpY one beyond the bump's height", [](BumpParams& p) { p.bumpY = 4; }},
  };
  for (const auto& s : shortcuts) {
    BumpParams p = Params(0, 45, 5);
    s.change(p);
    ProgressRecorder progress;
    EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK) << s.what;
    EXPECT_EQ(progress.calls(), 0) << s.what;
    EXPECT_EQ(target.Snapshot(), before) << s.what;
  }
  BumpParams p = Params(0, 45, 5);
  p.outputShift = 1001;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_BAD_PARAMETER);
  p.outputShift = 0;
  p.inputShift = -1001;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_BAD_PARAMETER);
  p.inputShift = 0;
  EXPECT_EQ(Px_BumpMapBitmap(nullptr, nullptr, nullptr, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), nullptr, &p, 0), STATUS_NULL_BITMAP);
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), nullptr, 0), STATUS_NULL_BITMAP);
  bump->StructSize = 175;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_BAD_STRUCT_SIZE);
  bump->StructSize = 176;
  bump->Flags |= PX_BITMAP_REFUSED_STORAGE;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_UNSUPPORTED_STORAGE);
  bump->Flags &= ~PX_BITMAP_REFUSED_STORAGE;
  p.structSize = 47;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_BAD_STRUCT_SIZE);
  EXPECT_EQ(target.Snapshot(), before);
}

// A tiled bump whose region holds no pixel has nothing to repeat: the picture stays as it was.
TEST(BumpMap, TiledEmptyBumpRegionChangesNothing) {
  TestBitmap target(6, 4, 24), bump(5, 3, 8);
  target.FillPattern(2);
  FillGray(bump, [](int x, int) { return 30 * x; });
  pxtest::EmptyRegion(bump);
  const std::vector<uint8_t> before = target.Snapshot();
  BumpParams p = Params(0, 45, 40);
  p.tile = 1;
  p.bumpX = -2;
  EXPECT_EQ(Px_BumpMapBitmap(target.get(), bump.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(target.Snapshot(), before);
}

}  // namespace
