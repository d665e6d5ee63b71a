// Functional light: the dispatch on the record's function bits and the checks around it, and the
// three lighting functions by hand.
#include <gtest/gtest.h>

#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

FunctionalLightParams Params(uint32_t function) {
  FunctionalLightParams p{};
  p.structSize = PX_FUNCTIONAL_LIGHT_PARAMS_SIZE;
  p.x = 2;
  p.y = 3;
  p.radius = 10;
  p.angle = 0;
  p.intensity = 100;
  p.color = 0xFFFFFF;
  p.ambient = 0;
  p.falloff = 100;
  p.width = 1;
  p.functionFlags = function;
  return p;
}

// White light of intensity 100 over ambient 0, falling linearly (falloff 100) over 10 pixels,
// on gray 200: a share f of light gives 200 f.
// - point at (2, 3): (7, 3) is halfway, f 0.5 -> 100; (12, 3) and beyond are dark; (2, 3) is 200.
// - linear along +x from the line x = 2: every column up to 2 is full, column 7 halfway.
// - band along +x through row 3, 1 pixel wide: rows 2 to 4 full, row 8 halfway (5 - 1 = 4 of 10
//   would be 0.4: f 0.6 -> 120), row 14 dark.
TEST(FunctionalLight, TheThreeLightsByHand) {
  const struct {
    uint32_t function;
    int x, y, expected;
  } cases[] = {
      {0x1000, 2, 3, 200},  {0x1000, 7, 3, 100}, {0x1000, 12, 3, 0},  {0x1000, 2, 8, 100},
      {0x2000, 0, 9, 200},  {0x2000, 2, 0, 200}, {0x2000, 7, 5, 100}, {0x2000, 14, 5, 0},
      {0x4000, 15, 2, 200}, {0x4000, 0, 4, 200}, {0x4000, 9, 8, 120}, {0x4000, 9, 14, 0},
  };
  for (const auto& c : cases) {
    TestBitmap b(16, 16, 8);
    FillGray(b, [](int, int) { return 200; });
    const FunctionalLightParams p = Params(c.function);
    ASSERT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected)
        << std::hex << c.function << std::dec << " at " << c.x << "," << c.y;
  }
}

// Ambient 100 with no light keeps every format as it was; a red light over white keeps red only.
TEST(FunctionalLight, AmbientAndColour) {
  for (const pxtest::Format& f : pxtest::AllFormats()) {
    TestBitmap b(7, 5, f);
    b.FillPattern(9);
    const std::vector<uint8_t> before = b.Snapshot();
    FunctionalLightParams p = Params(0x1000);
    p.ambient = 100;
    p.intensity = 0;
    ASSERT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before) << f.name;
  }
  TestBitmap b(5, 5, 24);
  const std::vector<uint8_t> white(15, 255);
  for (int y = 0; y < 5; ++y) PxBitmapSetRow(b.get(), y, white.data());
  FunctionalLightParams p = Params(0x2000);
  p.color = 0x0000FF;
  ASSERT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_OK);
  const std::vector<uint8_t> px = b.Snapshot();
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
}

// The first function bit set wins; none is refused with the caller's view given back; a reserved
// flags word is refused before the record is looked at; null pointers are refused, not read.
TEST(FunctionalLight, DispatchAndChecks) {
  TestBitmap a(12, 9, 24), both(12, 9, 24), band(12, 9, 24);
  for (TestBitmap* b : {&a, &both, &band}) b->FillPattern(5);
  FunctionalLightParams p = Params(0x1000);
  ASSERT_EQ(Px_FunctionalLightBitmap(a.get(), &p, 0), STATUS_OK);
  p.functionFlags = 0x5000;
  ASSERT_EQ(Px_FunctionalLightBitmap(both.get(), &p, 0), STATUS_OK);
  p.functionFlags = 0x4000;
  ASSERT_EQ(Px_FunctionalLightBitmap(band.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(both.Snapshot(), a.Snapshot());
  EXPECT_NE(band.Snapshot(), a.Snapshot());

  TestBitmap b(12, 9, 24);
  b.FillPattern(5);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
  const std::vector<uint8_t> before = b.Snapshot();
  p.functionFlags = 0;
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(b->ViewPerspective, 4);
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), nullptr, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), nullptr, 0), STATUS_NULL_BITMAP);
  EXPECT_EQ(Px_FunctionalLightBitmap(nullptr, nullptr, 0), STATUS_NULL_BITMAP);
  p = Params(0x1000);
  p.structSize = 47;
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_BAD_STRUCT_SIZE);
  p = Params(0x1000);
  p.radius = 0;
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_BAD_PARAMETER);
  p.radius = 10;
  p.falloff = 1001;
  EXPECT_EQ(Px_FunctionalLightBitmap(b.get(), &p, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(b->ViewPerspective, 4);
  EXPECT_EQ(b.Snapshot(), before);
}

}  // namespace
