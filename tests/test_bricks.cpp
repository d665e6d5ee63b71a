// Bricks texture: the check order with the refused empty cell, the layout of bevels, faces and
// mortar at the cell boundaries (shifted rows and offsets included), the bevel profiles of every
// light quadrant worked by hand, the light at 360 degrees, the uniform relief of a smooth wall,
// 16-bit samples scaled as a whole, and the roughened plates.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imageutil/imageutil.h"
#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

struct BricksCall {
  uint32_t brickWidth = 4, brickHeight = 2, offsetX = 0, offsetY = 0, edgeWidth = 1,
           mortarWidth = 2, lightAngle = 45, rowShift = 3, mortarRoughness = 0, mortarSmoothing = 0,
           brickRoughness = 0, brickSmoothing = 0;
  COLORREF color = 0x646464;  // gray 100
  uint32_t flags = 0x11;
  int32_t Run(BitmapRecord* b) const {
    return Px_BricksTextureBitmap(b, brickWidth, brickHeight, offsetX, offsetY, edgeWidth,
                                  mortarWidth, lightAngle, rowShift, mortarRoughness,
                                  mortarSmoothing, brickRoughness, brickSmoothing, color, flags);
  }
};

// A smooth wall's plate is flat, so the relief shades every pixel alike: d = Lz = 255 sin 15
// x 765 = 50489.1, n = trunc(sqrt(50489.1)) = 224, shade = 50489 / 224 = 225.
int Relief(int v) { return v * 225 / 255; }
// A bevel pixel of profile value P over a sample s: (P + 128) s / 255, limited, then the relief.
int Bevel(int P, int s) { return Relief(std::clamp((P + 128) * s / 255, 0, 255)); }

TEST(Bricks, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, BricksCall*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, BricksCall*) {
         b->StructSize = 175;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before the sizes",
       [](BitmapRecord* b, BricksCall* c) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         c->brickWidth = 99;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"storage bit not examined", [](BitmapRecord* b, BricksCall*) { b->Flags |= 0x200; },
       STATUS_OK},
      {"brick as wide as the picture", [](BitmapRecord*, BricksCall* c) { c->brickWidth = 20; },
       STATUS_OK},
      {"brick wider than the picture",
       [](BitmapRecord*, BricksCall* c) {
         c->brickWidth = 21;
         c->lightAngle = 361;
       },
       STATUS_BAD_PARAMETER},
      {"brick higher than the picture", [](BitmapRecord*, BricksCall* c) { c->brickHeight = 15; },
       STATUS_BAD_PARAMETER},
      {"light 361", [](BitmapRecord*, BricksCall* c) { c->lightAngle = 361; },
       STATUS_BAD_PARAMETER},
      {"light 360", [](BitmapRecord*, BricksCall* c) { c->lightAngle = 360; }, STATUS_OK},
      {"brick roughness 301", [](BitmapRecord*, BricksCall* c) { c->brickRoughness = 301; },
       STATUS_BAD_PARAMETER},
      {"mortar roughness 301", [](BitmapRecord*, BricksCall* c) { c->mortarRoughness = 301; },
       STATUS_BAD_PARAMETER},
      {"brick smoothing 11", [](BitmapRecord*, BricksCall* c) { c->brickSmoothing = 11; },
       STATUS_BAD_PARAMETER},
      {"mortar smoothing 11", [](BitmapRecord*, BricksCall* c) { c->mortarSmoothing = 11; },
       STATUS_BAD_PARAMETER},
      {"profile 3", [](BitmapRecord*, BricksCall* c) { c->flags = 0x13; }, STATUS_BAD_PARAMETER},
      {"colour flag 0x20", [](BitmapRecord*, BricksCall* c) { c->flags = 0x20; },
       STATUS_BAD_PARAMETER},
      {"profile 2 with colour", [](BitmapRecord*, BricksCall* c) { c->flags = 0x12; }, STATUS_OK},
      {"high flag bits not examined", [](BitmapRecord*, BricksCall* c) { c->flags = 0xF00; },
       STATUS_OK},
      {"a cell of nothing",
       [](BitmapRecord*, BricksCall* c) {
         c->brickWidth = c->brickHeight = c->edgeWidth = c->mortarWidth = 0;
       },
       STATUS_BAD_PARAMETER},
      {"no bevels", [](BitmapRecord*, BricksCall* c) { c->edgeWidth = 0; }, STATUS_OK},
      {"no mortar", [](BitmapRecord*, BricksCall* c) { c->mortarWidth = 0; }, STATUS_OK},
      {"cells one row high",
       [](BitmapRecord*, BricksCall* c) {
         c->brickHeight = 1;
         c->edgeWidth = 0;
         c->mortarWidth = 0;
         c->offsetY = 5;
       },
       STATUS_OK},
      {"offsets beyond the cell",
       [](BitmapRecord*, BricksCall* c) {
         c->offsetX = 4000000000u;
         c->offsetY = 4000000000u;
         c->rowShift = 4000000000u;
       },
       STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(20, 14, 24);
    b.FillPattern(1);
    const BitmapRecord saved = *b.get();
    BricksCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected) << c.what;
    *b.get() = saved;
  }
  EXPECT_EQ(BricksCall{}.Run(nullptr), STATUS_NULL_BITMAP);
}

// Bricks 4 x 2 with 1-pixel bevels and 2 pixels of mortar: cells of 8 x 6. Light 45 with
// profile 1 gives a = b = 0 and the sequence (0, 256): V = (0, 256), H = (256, 0). On a gray
// 200 ground with the colour flag and gray 100:
//   face row: left bevel V[1] = 256 -> 200 x 384 / 255 limited to 255; right bevel V[0] = 0 ->
//   100; face 200; mortar 100.   top bevel (r = 1): column 0 V[1], column 5 V[0], between
//   H[1] = 0 -> 100.   bottom bevel (r = 1): between H[0] = 256 -> 255.   mortar rows 100.
// Every value then takes the smooth relief x 225 / 255. Cell row 1 is shifted by rowShift 3,
// so column x lies at p = (x + 3) mod 8.
TEST(Bricks, LayoutAndMortarAtTheCellBoundaries) {
  TestBitmap b(20, 14, 8);
  pxtest::FillGray(b, [](int, int) { return 200; });
  ASSERT_EQ(BricksCall{}.Run(b.get()), STATUS_OK);
  const int L = Relief(255), D = Relief(100), F = Relief(200), M = Relief(100);
  // Columns 0..9 of rows 0..7.
  const int expected[8][10] = {
      {L, D, D, D, D, D, M, M, L, D},  // top bevel
      {L, F, F, F, F, D, M, M, L, F},  // face
      {L, F, F, F, F, D, M, M, L, F},  // face
      {L, L, L, L, L, D, M, M, L, L},  // bottom bevel
      {M, M, M, M, M, M, M, M, M, M},  // mortar
      {M, M, M, M, M, M, M, M, M, M},  // mortar
      {D, D, D, M, M, L, D, D, D, D},  // next cell row, shifted: top bevel
      {F, F, D, M, M, L, F, F, F, F},  // face
  };
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Gray(b, x, y), expected[y][x]) << x << "," << y;
}

// offsetX moves the pattern left and offsetY moves it up (offsetY modulo ch - 1): with offsets
// 2 and 3, pixel (0, 0) is cell pixel (2, 3), a bottom bevel's middle (255); the first mortar
// column moves to x = 4. Without the colour flag the mortar keeps the picture (200 -> relief).
TEST(Bricks, OffsetsAndPlainMortar) {
  TestBitmap b(20, 14, 8);
  pxtest::FillGray(b, [](int, int) { return 200; });
  BricksCall call;
  call.offsetX = 2 + 8 * 5;  // taken modulo the cell width
  call.offsetY = 3;
  call.flags = 0x01;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(Gray(b, 0, 0), Relief(255));
  EXPECT_EQ(Gray(b, 3, 0), Relief(100));  // p = 5: the bottom bevel's right mitre
  EXPECT_EQ(Gray(b, 4, 0), Relief(200));  // mortar keeps the picture
  EXPECT_EQ(Gray(b, 4, 1), Relief(200));  // mortar row
  EXPECT_EQ(Gray(b, 6, 0), Relief(255));  // p = 0 of the next brick
}

// Profile 0 with 2-pixel bevels gives (c, c, 256 - c, 256 - c); the light's quadrant decides
// which sequence fills which table and in which order (a = (q - 45) 128 / 45, b = -a):
//   0: q 0, a -128: V = P_a ascending (-128, -128, 384, 384), H = P_b descending (128 ...):
//      left (V[2..3]) 384, right (V[0..1]) -128, top and bottom 128.
//   60: a 42, b -42: V = (42, 42, 214, 214), H = P_b descending (298, 298, -42, -42):
//      left 214, right 42, top (H[2..3]) -42, bottom (H[0..1]) 298.
//   90 (q 90, quadrant 1): V = P_b descending = (384, 384, -128, -128): left -128, right 384.
//   135 (q 45, a = b = 0, quadrant 1): V = (256, 256, 0, 0), H = (256, 256, 0, 0): left 0,
//      right 256, top 0, bottom 256.
//   180 (quadrant 2): V = P_a descending = 128; H = P_b ascending (-128, -128, 384, 384): top
//      384, bottom -128.
//   225 (quadrant 2, a = b = 0): V = (256, 256, 0, 0): left 0, right 256; H = (0, 0, 256, 256):
//      top 256, bottom 0.
//   315 (quadrant 3): V = P_b ascending (0, 0, 256, 256): left 256, right 0; H ascending: top
//      256, bottom 0.
//   360: as 0.
// Cells 4 x 2 faces, bevels 2, mortar 2: 10 x 8. Left bevel at (0, 2), right at (7, 2), top
// middle at (4, 0), bottom middle at (4, 5), on a gray 100 ground.
TEST(Bricks, EveryLightQuadrant) {
  const struct {
    uint32_t angle;
    int left, right, top, bottom;
  } cases[] = {{0, 384, -128, 128, 128}, {60, 214, 42, -42, 298},    {90, -128, 384, 128, 128},
               {135, 0, 256, 0, 256},    {180, 128, 128, 384, -128}, {225, 0, 256, 256, 0},
               {315, 256, 0, 256, 0},    {360, 384, -128, 128, 128}};
  for (const auto& c : cases) {
    TestBitmap b(20, 14, 8);
    pxtest::FillGray(b, [](int, int) { return 100; });
    BricksCall call;
    call.edgeWidth = 2;
    call.lightAngle = c.angle;
    call.flags = 0x10;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    SCOPED_TRACE("light " + std::to_string(c.angle));
    EXPECT_EQ(Gray(b, 0, 2), Bevel(c.left, 100));
    EXPECT_EQ(Gray(b, 7, 2), Bevel(c.right, 100));
    EXPECT_EQ(Gray(b, 4, 0), Bevel(c.top, 100));
    EXPECT_EQ(Gray(b, 4, 5), Bevel(c.bottom, 100));
  }
}

// The light at 360 degrees is the light at 0, with the roughening, for the whole picture.
TEST(Bricks, LightAt360IsLightAt0) {
  auto render = [](uint32_t angle) {
    TestBitmap b(30, 20, 24);
    b.FillPattern(4);
    BricksCall call;
    call.lightAngle = angle;
    call.brickRoughness = 120;
    call.brickSmoothing = 1;
    call.mortarRoughness = 200;
    call.flags = 0x02;
    EXPECT_EQ(call.Run(b.get()), STATUS_OK);
    return b.Snapshot();
  };
  EXPECT_EQ(render(360), render(0));
  EXPECT_NE(render(359), render(0));
}

// Profile 0 with 1-pixel bevels gives one entry 2c - 128: -384 at light 0 for the right bevel,
// whose pixels are limited to 0.
TEST(Bricks, ProfileBelowMinus128IsLimited) {
  TestBitmap b(20, 14, 8);
  pxtest::FillGray(b, [](int, int) { return 250; });
  BricksCall call;
  call.lightAngle = 0;
  call.flags = 0x10;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(Gray(b, 5, 1), 0);
}

// 16-bit samples are scaled as whole samples: 51400 (200 x 257) on a right bevel of value 0
// becomes 51400 x 128 / 255 = 25800, then 25800 x 225 / 255 = 22764.
TEST(Bricks, SixteenBitSamplesScaleWhole) {
  TestBitmap b(20, 14, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(b, [](int, int) { return 51400; });
  ASSERT_EQ(BricksCall{}.Run(b.get()), STATUS_OK);
  EXPECT_EQ(pxtest::Gray16(b, 5, 1), 22764);
  EXPECT_EQ(pxtest::Gray16(b, 2, 1), 51400 * 225 / 255);  // a face
}

// Roughened plates give the faces and the mortar a grain the relief shows: a face is no longer
// one value, and the same call gives the same grain again.
TEST(Bricks, RoughPlatesGiveGrain) {
  auto render = [] {
    TestBitmap b(40, 30, 8);
    pxtest::FillGray(b, [](int, int) { return 180; });
    BricksCall call;
    call.brickWidth = 20;
    call.brickHeight = 10;
    call.brickRoughness = 200;
    call.brickSmoothing = 1;
    call.mortarRoughness = 300;
    EXPECT_EQ(call.Run(b.get()), STATUS_OK);
    return b.Snapshot();
  };
  const std::vector<uint8_t> a = render();
  EXPECT_EQ(render(), a);
  // Face pixels of the first brick: columns 3..19 of rows 3..9.
  int lo = 255, hi = 0;
  for (int y = 3; y < 10; ++y)
    for (int x = 3; x < 19; ++x) {
      lo = std::min<int>(lo, a[static_cast<size_t>(y * 40 + x)]);
      hi = std::max<int>(hi, a[static_cast<size_t>(y * 40 + x)]);
    }
  EXPECT_GT(hi - lo, 10);
}

// The plate operations: the box softening averages 2r + 1 pixels each way with the edges
// repeated; the grain moves every sample of a pixel by one amount within half the roughness.
TEST(BricksPlates, SmoothingAveragesABox) {
  TestBitmap b(5, 3, 8);
  pxtest::FillGray(b, [](int x, int y) { return x == 2 && y == 1 ? 90 : 0; });
  ASSERT_EQ(SmoothBitmap(b.get(), 1), STATUS_OK);
  // 90 spread over a 3 x 3 box: 10 in each of the nine pixels around the centre.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(Gray(b, x, y), x >= 1 && x <= 3 ? 10 : 0) << x << "," << y;
  ASSERT_EQ(SmoothBitmap(b.get(), 0), STATUS_OK);
  EXPECT_EQ(Gray(b, 2, 1), 10);
}

TEST(BricksPlates, GrainStaysWithinHalfTheRoughness) {
  TestBitmap b(30, 20, 24);
  std::vector<uint8_t> row(90, 128);
  for (int y = 0; y < 20; ++y) PxBitmapSetRow(b.get(), y, row.data());
  ASSERT_EQ(AddBitmapNoise(b.get(), 40, 0), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  int lo = 255, hi = 0;
  for (size_t i = 0; i < after.size(); i += 3) {
    EXPECT_EQ(after[i], after[i + 1]);
    EXPECT_EQ(after[i], after[i + 2]);
    lo = std::min<int>(lo, after[i]);
    hi = std::max<int>(hi, after[i]);
  }
  EXPECT_GE(lo, 108);
  EXPECT_LE(hi, 148);
  EXPECT_GT(hi - lo, 30);
}

}  // namespace
