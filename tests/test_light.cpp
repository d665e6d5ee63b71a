// Light: the ambient step, flood and spot lights by hand, the brightness table once per light,
// rotation, the checks in their order, and what negative intensities and zero axes do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

LightRecord Spot(int32_t x, int32_t y, uint32_t width, uint32_t height, int32_t intensity,
                 uint32_t additivePercent, COLORREF color = 0xFFFFFF) {
  LightRecord l{};
  l.structSize = PX_LIGHT_RECORD_SIZE;
  l.x = x;
  l.y = y;
  l.width = width;
  l.height = height;
  l.intensity = intensity;
  l.color = color;
  l.additivePercent = additivePercent;
  l.lightType = 0;
  return l;
}

LightRecord Flood(int32_t intensity, uint32_t additivePercent, COLORREF color = 0xFFFFFF) {
  LightRecord l = Spot(0, 0, 1, 1, intensity, additivePercent, color);
  l.lightType = 1;
  return l;
}

// Ambient (i x A x p) / 25500: 200 under white at 50 percent is 200 x 255 x 50 / 25500 = 100.
// A flood light with additivePercent 0 keeps what it finds; the brightness table then scales by
// brightness / 100 once per light: two lights at 50 leave a quarter.
// Flood 50 percent of white, half added: (100 + 255 x 50 / 100) x 0.5 + 100 x 0.5 = 163.75.
TEST(Light, AmbientFloodAndBrightnessByHand) {
  const struct {
    const char* what;
    std::vector<LightRecord> lights;
    uint32_t brightness, ambient;
    int expected;
  } cases[] = {
      {"ambient 50 percent", {Flood(0, 0)}, 100, 50, 100},
      {"ambient 0 blackens", {Flood(100, 0)}, 100, 0, 0},
      {"two lights at brightness 50", {Flood(0, 0), Flood(0, 0)}, 50, 100, 50},
      {"flood, half added", {Flood(50, 50)}, 100, 50, 163},
      {"brightness 150 clips", {Flood(0, 0)}, 150, 100, 255},
  };
  for (const auto& c : cases) {
    TestBitmap b(3, 2, 8);
    FillGray(b, [](int, int) { return 200; });
    ASSERT_EQ(Px_LightBitmap(b.get(), c.lights.data(), static_cast<int32_t>(c.lights.size()),
                             c.brightness, c.ambient, 0xFFFFFF, 0),
              STATUS_OK)
        << c.what;
    EXPECT_EQ(Gray(b, 2, 1), c.expected) << c.what;
  }
}

// Each channel takes its own ambient table: R 200 x 255 x 100 / 25500 = 200, G 100 x 128 x 100 /
// 25500 = 50, B 50 x 0 = 0. A white ambient at 100 percent with brightness 100 and a flood that
// adds nothing leaves every pixel of every format as it was.
TEST(Light, AmbientPerChannelAndTheIdentity) {
  TestBitmap b(1, 1, 24);
  const uint8_t px[] = {200, 100, 50};
  PxBitmapSetRow(b.get(), 0, px);
  const LightRecord flood = Flood(0, 0);
  ASSERT_EQ(Px_LightBitmap(b.get(), &flood, 1, 100, 100, 0x0080FF, 0), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), (std::vector<uint8_t>{200, 50, 0}));
  for (const pxtest::Format& f : pxtest::AllFormats()) {
    TestBitmap p(9, 5, f);
    p.FillPattern(6);
    const std::vector<uint8_t> before = p.Snapshot();
    ASSERT_EQ(Px_LightBitmap(p.get(), &flood, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK);
    EXPECT_EQ(p.Snapshot(), before) << f.name;
  }
}

// A circle (width = height = 21, half-axes 11, no focal distance) of white light at 100 percent,
// lit from its centre, on a gray 100:
// - centre: e 0, rim 1000, q 0, w 1000; reflected (m 0): k1 = 100 x 1000 x 1000 / 100000 = 1000,
//   100 + 255 x 100 x 1000 / 255000 = 200; added (m 100): k2 = 1000, 100 + 255 = 355 -> 255;
// - five columns right: e = trunc(25 / 121 x 1000) = 206, q = 5e8 / (100000 x 11) = 454.5,
//   w = 545, k1 = 545, 100 + 255 x 100 x 545 / 255000 = 154;
// - eleven right: e = 1000, so w = 0 and nothing is added; twelve right lies outside.
TEST(Light, SpotLightByHand) {
  const struct {
    int dx;
    uint32_t additive;
    int expected;
  } cases[] = {{0, 0, 200}, {0, 100, 255}, {5, 0, 154}, {11, 0, 100}, {12, 0, 100}};
  for (const auto& c : cases) {
    TestBitmap b(31, 3, 8);
    FillGray(b, [](int, int) { return 100; });
    const LightRecord l = Spot(15, 1, 21, 21, 100, c.additive);
    ASSERT_EQ(Px_LightBitmap(b.get(), &l, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, 15 + c.dx, 1), c.expected) << "dx " << c.dx << " additive " << c.additive;
  }
}

// Turned by 90 degrees, X = dx cos - dy sin = -dy: the pixel five rows below the centre of the
// turned ellipse is lit as the pixel five columns left of the centre of the upright one, which
// radiates from its rear focus (f = sqrt(121 - 36)) so that the two sides differ.
TEST(Light, RotationTurnsTheEllipse) {
  TestBitmap upright(31, 31, 8), turned(31, 31, 8);
  FillGray(upright, [](int, int) { return 100; });
  FillGray(turned, [](int, int) { return 100; });
  LightRecord u = Spot(15, 15, 21, 11, 100, 0);
  LightRecord t = u;
  t.angle = 9000;
  ASSERT_EQ(Px_LightBitmap(upright.get(), &u, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK);
  ASSERT_EQ(Px_LightBitmap(turned.get(), &t, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK);
  for (int d = -9; d <= 9; ++d) {
    EXPECT_EQ(Gray(turned, 15, 15 + d), Gray(upright, 15 - d, 15)) << d;
    EXPECT_EQ(Gray(turned, 15 + d, 15), Gray(upright, 15, 15 + d)) << d;
  }
  EXPECT_NE(Gray(upright, 10, 15), Gray(upright, 20, 15)) << "lit from the rear focus";
}

// A pixel outside the pool gets no light but still passes the brightness table.
TEST(Light, OutsideThePoolOnlyBrightness) {
  TestBitmap b(30, 3, 8);
  FillGray(b, [](int, int) { return 100; });
  const LightRecord l = Spot(5, 1, 5, 5, 100, 50);
  ASSERT_EQ(Px_LightBitmap(b.get(), &l, 1, 50, 100, 0xFFFFFF, 0), STATUS_OK);
  EXPECT_EQ(Gray(b, 29, 1), 50);
  EXPECT_GT(Gray(b, 5, 1), 50);
}

// 16-bit rows light like 8-bit rows: the same spot and flood on twins agree within the steps the
// 8-bit law truncates away (the ambient table, the spot's two integer quotients, the flood and
// the brightness table after each of the two lights).
TEST(Light, SixteenBitRowsMatchEightBit) {
  TestBitmap b8(25, 17, 24), b16(25, 17, 48);
  pxtest::FillTwins(b8, b16, 3);
  const LightRecord lights[] = {Spot(10, 8, 21, 13, 80, 30, 0x40C0FF), Flood(20, 40, 0x0000FF)};
  ASSERT_EQ(Px_LightBitmap(b8.get(), lights, 2, 90, 80, 0xF0F0F0, 0), STATUS_OK);
  ASSERT_EQ(Px_LightBitmap(b16.get(), lights, 2, 90, 80, 0xF0F0F0, 0), STATUS_OK);
  pxtest::ExpectSameGeometry(b8, b16, 5);
}

// A negative intensity takes light away by the same laws at both depths: at the centre of the
// circle, I = -50, reflected: k1 = -500, 200 - 255 x 200 x 500 / 255000 = 100 (16 bits: 51400 -
// 65535 x 51400 x 5 / 655350 = 25700, 100 x 257); a flood of -50 percent white, all added:
// 200 - 127.5 = 72.5 -> 72 (16 bits: 51400 - 32767.5 -> 18632, 72 x 257 + 128).
// A zero half-axis (height 0) gives an ellipse without area, which lights nothing.
TEST(Light, NegativeIntensityAndZeroAxes) {
  const struct {
    const char* what;
    LightRecord light;
    int expected8, expected16;
  } cases[] = {
      {"negative spot", Spot(7, 3, 9, 9, -50, 0), 100, 25700},
      {"negative flood", Flood(-50, 100), 72, 18632},
      {"zero height", Spot(7, 3, 9, 0, 100, 50), 200, 51400},
      {"zero width and height", Spot(7, 3, 0, 0, 100, 50), 200, 51400},
  };
  for (const auto& c : cases) {
    TestBitmap b8(15, 7, 8), b16(15, 7, 16, PX_ORDER_GRAY);
    FillGray(b8, [](int, int) { return 200; });
    pxtest::FillGray16(b16, [](int, int) { return 51400; });
    ASSERT_EQ(Px_LightBitmap(b8.get(), &c.light, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK) << c.what;
    ASSERT_EQ(Px_LightBitmap(b16.get(), &c.light, 1, 100, 100, 0xFFFFFF, 0), STATUS_OK) << c.what;
    EXPECT_EQ(Gray(b8, 7, 3), c.expected8) << c.what;
    EXPECT_EQ(pxtest::Gray16(b16, 7, 3), c.expected16) << c.what;
  }
}

TEST(Light, ChecksInTheirOrder) {
  TestBitmap b(10, 8, 24);
  b.FillPattern();
  const std::vector<uint8_t> before = b.Snapshot();
  const struct {
    const char* what;
    void (*change)(LightRecord&);
    int32_t expected;
  } cases[] = {
      {"centre on the right edge", [](LightRecord& l) { l.x = 10; }, STATUS_OK},
      {"centre on the bottom edge", [](LightRecord& l) { l.y = 8; }, STATUS_OK},
      {"centre right of the rectangle", [](LightRecord& l) { l.x = 11; }, STATUS_BAD_PARAMETER},
      {"centre above the rectangle", [](LightRecord& l) { l.y = -1; }, STATUS_BAD_PARAMETER},
      {"angle 36001", [](LightRecord& l) { l.angle = 36001; }, STATUS_BAD_PARAMETER},
      {"angle -36000", [](LightRecord& l) { l.angle = -36000; }, STATUS_OK},
      {"edge falloff 101", [](LightRecord& l) { l.edgeFalloff = 101; }, STATUS_BAD_PARAMETER},
      {"light type 2", [](LightRecord& l) { l.lightType = 2; }, STATUS_BAD_PARAMETER},
      {"additive 101", [](LightRecord& l) { l.additivePercent = 101; }, STATUS_BAD_PARAMETER},
      {"width below height", [](LightRecord& l) { l.height = 6; }, STATUS_BAD_PARAMETER},
      {"width equal to height", [](LightRecord& l) { l.height = 5; }, STATUS_OK},
  };
  for (const auto& c : cases) {
    LightRecord lights[2] = {Spot(3, 3, 5, 3, 100, 50), Spot(4, 4, 5, 3, 100, 50)};
    lights[1].structSize = 0;  // only the first record's size is examined
    c.change(lights[1]);
    TestBitmap t(10, 8, 24);
    t.FillPattern();
    EXPECT_EQ(Px_LightBitmap(t.get(), lights, 2, 100, 100, 0xFFFFFF, 0), c.expected) << c.what;
  }
  LightRecord l = Spot(3, 3, 5, 3, 100, 50);
  EXPECT_EQ(Px_LightBitmap(nullptr, &l, 1, 100, 100, 0, 1), STATUS_NULL_BITMAP);
  b->StructSize = 175;
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 1, 100, 100, 0, 1), STATUS_BAD_STRUCT_SIZE);
  b->StructSize = 176;
  b->Flags |= PX_BITMAP_REFUSED_STORAGE;
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 1, 100, 100, 0, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 1, 100, 100, 0, 0), STATUS_UNSUPPORTED_STORAGE);
  b->Flags &= ~PX_BITMAP_REFUSED_STORAGE;
  EXPECT_EQ(Px_LightBitmap(b.get(), nullptr, 1, 100, 100, 0, 0), STATUS_NULL_BITMAP);
  l.structSize = 45;
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 1, 100, 100, 0, 0), STATUS_BAD_STRUCT_SIZE);
  l.structSize = PX_LIGHT_RECORD_SIZE;
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 0, 100, 100, 0, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, -1, 100, 100, 0, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(b.Snapshot(), before);
}

// An empty processed rectangle processes no row and still succeeds.
TEST(Light, EmptyRectangleProcessesNoRow) {
  TestBitmap b(6, 4, 8);
  FillGray(b, [](int, int) { return 90; });
  pxtest::EmptyRegion(b);
  const LightRecord l = Flood(100, 100);
  pxtest::ProgressRecorder progress;
  EXPECT_EQ(Px_LightBitmap(b.get(), &l, 1, 200, 0, 0, 0), STATUS_OK);
  EXPECT_EQ(Gray(b, 2, 2), 90);
  EXPECT_EQ(progress.calls(), 0);
}

}  // namespace
