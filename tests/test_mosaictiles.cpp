// Mosaic tiles: the check order (with the zero tile sizes the grid refuses), the mix of mask and
// picture, the progress that patterns without lines leave short, where the jittered grid lines
// and rings fall, the gray mask of gray pictures and the shadow that follows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

MosaicTilesRecord Record(uint32_t pattern) {
  MosaicTilesRecord r{};
  r.structSize = sizeof(MosaicTilesRecord);
  r.mixPercent = 100;
  r.lineWidth = 1;
  r.tileWidth = 20;
  r.tileHeight = 20;
  r.centerX = 10;
  r.centerY = 8;
  r.patternFlags = pattern;
  r.lineColor = 0xFFFFFF;
  return r;
}

TEST(MosaicTiles, ChecksInOrder) {
  // 20 x 16: the diagonal with the +1 inside the root is trunc(sqrt(657)) = 25.
  const struct {
    const char* what;
    std::function<void(MosaicTilesRecord&)> change;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {"valid grid", [](MosaicTilesRecord&) {}, 0, STATUS_OK},
      {"flags", [](MosaicTilesRecord&) {}, 1, STATUS_BAD_PARAMETER},
      {"record size 47", [](MosaicTilesRecord& r) { r.structSize = 47; }, 0,
       STATUS_BAD_STRUCT_SIZE},
      {"pattern 0x22", [](MosaicTilesRecord& r) { r.patternFlags = 0x22; }, 0,
       STATUS_BAD_PARAMETER},
      {"mix 101", [](MosaicTilesRecord& r) { r.mixPercent = 101; }, 0, STATUS_BAD_PARAMETER},
      {"line width 0", [](MosaicTilesRecord& r) { r.lineWidth = 0; }, 0, STATUS_BAD_PARAMETER},
      {"line width 16", [](MosaicTilesRecord& r) { r.lineWidth = 16; }, 0, STATUS_BAD_PARAMETER},
      {"grid without a tile width", [](MosaicTilesRecord& r) { r.tileWidth = 0; }, 0,
       STATUS_BAD_PARAMETER},
      {"grid without a tile height", [](MosaicTilesRecord& r) { r.tileHeight = 0; }, 0,
       STATUS_BAD_PARAMETER},
      {"no lines need no tile size",
       [](MosaicTilesRecord& r) { r.patternFlags = 2, r.tileWidth = 0; }, 0, STATUS_OK},
      {"rings, centre on the right edge",
       [](MosaicTilesRecord& r) { r.patternFlags = 1, r.centerX = 20; }, 0, STATUS_OK},
      {"rings, centre past it", [](MosaicTilesRecord& r) { r.patternFlags = 1, r.centerX = 21; }, 0,
       STATUS_BAD_PARAMETER},
      {"rings, centre above", [](MosaicTilesRecord& r) { r.patternFlags = 1, r.centerY = -1; }, 0,
       STATUS_BAD_PARAMETER},
      {"rings 25 apart", [](MosaicTilesRecord& r) { r.patternFlags = 1, r.tileHeight = 25; }, 0,
       STATUS_OK},
      {"rings 26 apart", [](MosaicTilesRecord& r) { r.patternFlags = 1, r.tileHeight = 26; }, 0,
       STATUS_BAD_PARAMETER},
      {"rays 361 degrees apart",
       [](MosaicTilesRecord& r) { r.patternFlags = 1, r.tileWidth = 361; }, 0,
       STATUS_BAD_PARAMETER},
      {"shadow direction 8",
       [](MosaicTilesRecord& r) { r.patternFlags = 0x10, r.shadowParamA = 8; }, 0,
       STATUS_BAD_PARAMETER},
      {"shadow threshold 256",
       [](MosaicTilesRecord& r) { r.patternFlags = 0x20, r.shadowParamB = 256; }, 0,
       STATUS_BAD_PARAMETER},
      {"no shadow, no shadow checks", [](MosaicTilesRecord& r) { r.shadowParamA = 8; }, 0,
       STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    MosaicTilesRecord r = Record(0);
    c.change(r);
    LeakCheck leaks;
    EXPECT_EQ(Px_MosaicTilesBitmap(b.get(), &r, c.flags), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  TestBitmap b(20, 16, 32);
  MosaicTilesRecord r = Record(0);
  EXPECT_EQ(Px_MosaicTilesBitmap(nullptr, &r, 1), STATUS_NULL_BITMAP);
  EXPECT_EQ(Px_MosaicTilesBitmap(b.get(), nullptr, 0), STATUS_BAD_PARAMETER);
  b->ColorOrder = PX_ORDER_GRAY;
  EXPECT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_UNSUPPORTED_FORMAT);
  b->ColorOrder = PX_ORDER_RGB;
}

TEST(MosaicTiles, MaskAndPictureMixSampleBySample) {
  // Pattern 2 draws no lines: the mask is the background (R 16, G 32, B 48) everywhere.
  // v = S x m + S x o, clamped; 16-bit masks count 257 m.
  const struct {
    int32_t bpp;
    uint32_t mix;
    int level;     // the picture's level, 8-bit (x 257 at 16 bits)
    int expected;  // its red sample afterwards
  } cases[] = {
      {24, 100, 100, 116}, {24, 100, 250, 255},       {24, 50, 101, 58},
      {24, 0, 200, 0},     {48, 100, 100, 116 * 257}, {48, 50, 101, (16 * 257 + 101 * 257) / 2},
  };
  for (const auto& c : cases) {
    TestBitmap b(6, 4, c.bpp, PX_ORDER_RGB);
    const int scale = c.bpp == 48 ? 257 : 1;
    if (c.bpp == 48) {
      std::vector<uint16_t> row(18, static_cast<uint16_t>(c.level * scale));
      for (int y = 0; y < 4; ++y) PxBitmapSetRow(b.get(), y, row.data());
    } else {
      std::vector<uint8_t> row(18, static_cast<uint8_t>(c.level));
      for (int y = 0; y < 4; ++y) PxBitmapSetRow(b.get(), y, row.data());
    }
    MosaicTilesRecord r = Record(2);
    r.mixPercent = c.mix;
    r.backgroundColor = 0x302010;
    ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
    int red;
    if (c.bpp == 48) {
      std::vector<uint16_t> row(18);
      PxBitmapGetRow(b.get(), 2, row.data());
      red = row[3];
    } else {
      std::vector<uint8_t> row(18);
      PxBitmapGetRow(b.get(), 2, row.data());
      red = row[3];
    }
    EXPECT_EQ(red, c.expected) << c.bpp << " bits, mix " << c.mix << ", level " << c.level;
  }
}

TEST(MosaicTiles, PatternsWithoutLinesEndFiftyStepsShort) {
  // 10 rows + 50 drawing steps: 60 steps of 100 / 60 percent. Without lines only the rows
  // count, so the pass ends at 16 percent; with the grid it reaches 100.
  for (uint32_t pattern : {0u, 2u, 14u}) {
    TestBitmap b(12, 10, 24);
    b.FillPattern();
    MosaicTilesRecord r = Record(pattern);
    ProgressRecorder progress;
    ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
    EXPECT_EQ(progress.percents().back(), pattern == 0 ? 100 : 16) << pattern;
  }
}

TEST(MosaicTiles, GridLinesLieOneToFivePixelsAfterTheirPlace) {
  // 60 x 40 black gray picture, a white grid 20 pixels apart: horizontal lines at 0 and 20 fall
  // on rows 1 .. 5 and 21 .. 25, vertical ones on columns 1 .. 5, 21 .. 25 and 41 .. 45.
  for (uint32_t seed : {1u, 2u, 3u}) {
    TestBitmap b(60, 40, 8);
    MosaicTilesRecord r = Record(0);
    PxSeedRandom(seed);
    ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
    auto inBand = [](int v) {
      return (v >= 1 && v <= 5) || (v >= 21 && v <= 25) || (v >= 41 && v <= 45);
    };
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if (Gray(b, x, y) != 0) {
          EXPECT_TRUE(inBand(x) || inBand(y)) << x << ", " << y << " seed " << seed;
        }
    for (int x : {10, 15, 33, 50}) {
      int lit = 0;
      for (int y = 1; y <= 5; ++y) lit += Gray(b, x, y) == 255;
      EXPECT_GT(lit, 0) << "column " << x << " crosses the first line";
    }
    // The same generator state gives the same picture.
    TestBitmap again(60, 40, 8);
    PxSeedRandom(seed);
    ASSERT_EQ(Px_MosaicTilesBitmap(again.get(), &r, 0), STATUS_OK);
    EXPECT_EQ(again.Snapshot(), b.Snapshot());
  }
}

TEST(MosaicTiles, RingsLieOneToFivePixelsOutsideTheirRadius) {
  // Rings 10 apart round (30, 25) of a black 60 x 50 picture, one ray (at 361 to 363 degrees,
  // just below the axis to the right). Away from the ray every lit pixel lies 1 to 5 pixels
  // (give or take the pixel grid) outside a multiple of 10.
  TestBitmap b(60, 50, 8);
  MosaicTilesRecord r = Record(1);
  r.tileWidth = 360;
  r.tileHeight = 10;
  r.centerX = 30;
  r.centerY = 25;
  PxSeedRandom(4);
  ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
  int lit = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      if (Gray(b, x, y) == 0) continue;
      const double a = std::atan2(y - 25.0, x - 30.0) * 180 / 3.14159265;
      if (a > -10 && a < 10) continue;
      const double d = std::hypot(x - 30.0, y - 25.0);
      const double over = std::fmod(d + 2, 10) - 2;  // past the nearest multiple of 10
      EXPECT_TRUE(over >= -1.5 && over <= 6.6) << x << ", " << y << " at " << d;
      ++lit;
    }
  EXPECT_GT(lit, 100);
  // A rectangle whose diagonal is far below 73 pixels still takes its 73-point rings.
  TestBitmap small(6, 5, 24);
  MosaicTilesRecord s = Record(1);
  s.centerX = 3;
  s.centerY = 2;
  s.tileHeight = 2;
  EXPECT_EQ(Px_MosaicTilesBitmap(small.get(), &s, 0), STATUS_OK);
}

TEST(MosaicTiles, GrayPicturesGetAGrayMask) {
  // Red lines on a green background: (2 x 255 + 4) >> 3 = 64 and (5 x 255 + 4) >> 3 = 159.
  TestBitmap b(40, 30, 8);
  MosaicTilesRecord r = Record(0);
  r.lineColor = 0x0000FF;
  r.backgroundColor = 0x00FF00;
  ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
  int lines = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int v = Gray(b, x, y);
      EXPECT_TRUE(v == 64 || v == 159) << x << ", " << y << ": " << v;
      lines += v == 64;
    }
  EXPECT_GT(lines, 40);
}

TEST(MosaicTiles, TheShadowFollowsTheTiles) {
  // Pattern 0x10 is pattern 0 and then the shadow of type 0; 0x21 the rings and type 1.
  for (uint32_t pattern : {0x10u, 0x21u}) {
    TestBitmap a(40, 30, 24), b(40, 30, 24);
    a.FillPattern(2);
    b.FillPattern(2);
    MosaicTilesRecord r = Record(pattern);
    r.shadowParamA = 3;
    r.shadowParamB = 20;
    PxSeedRandom(9);
    ASSERT_EQ(Px_MosaicTilesBitmap(a.get(), &r, 0), STATUS_OK);
    r.patternFlags = pattern & 0xF;
    PxSeedRandom(9);
    ASSERT_EQ(Px_MosaicTilesBitmap(b.get(), &r, 0), STATUS_OK);
    const std::vector<uint8_t> plain = b.Snapshot();
    ASSERT_EQ(Px_AddShadowBitmap(b.get(), 3, 20, (pattern >> 4) - 1), STATUS_OK);
    EXPECT_NE(b.Snapshot(), plain);
    EXPECT_EQ(a.Snapshot(), b.Snapshot()) << pattern;
  }
}

}  // namespace
