// Perlin noise: the check order, the four patterns worked by hand on the constant field, the
// combine modes (numbered the other way round from the clouds') and the field it shares with
// the clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::Gray16;
using pxtest::TestBitmap;

namespace {

constexpr uint32_t kRings = 0x00, kStripes = 0x10, kInverted = 0x20, kPlain = 0x30;

struct PerlinCall {
  uint32_t seed = 5, frequency = 0, octaves = 3, opacity = 100;
  COLORREF color1 = 0x000000, color2 = 0xFFFFFF;
  int32_t originX = 0, originY = 0, waveFrequency = 100;
  uint32_t waveAmplitude = 1, flags = kPlain;
  int32_t Run(BitmapRecord* b) const {
    return Px_PerlinBitmap(b, seed, frequency, octaves, opacity, color1, color2, originX, originY,
                           waveFrequency, waveAmplitude, flags);
  }
};

TEST(Perlin, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, PerlinCall*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, PerlinCall*) {
         b->StructSize = 175;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before flags",
       [](BitmapRecord* b, PerlinCall* c) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         c->flags = 52;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"storage bit not examined", [](BitmapRecord* b, PerlinCall*) { b->Flags |= 0x200; },
       STATUS_OK},
      {"flags 52", [](BitmapRecord*, PerlinCall* c) { c->flags = 52; }, STATUS_BAD_PARAMETER},
      {"flags 51", [](BitmapRecord*, PerlinCall* c) { c->flags = 51; }, STATUS_OK},
      {"flags before frequency",
       [](BitmapRecord*, PerlinCall* c) {
         c->flags = 64;
         c->frequency = 17;
       },
       STATUS_BAD_PARAMETER},
      {"frequency 17", [](BitmapRecord*, PerlinCall* c) { c->frequency = 17; },
       STATUS_BAD_PARAMETER},
      {"octaves 17", [](BitmapRecord*, PerlinCall* c) { c->octaves = 17; }, STATUS_BAD_PARAMETER},
      {"opacity 101", [](BitmapRecord*, PerlinCall* c) { c->opacity = 101; }, STATUS_BAD_PARAMETER},
      {"wave amplitude 101", [](BitmapRecord*, PerlinCall* c) { c->waveAmplitude = 101; },
       STATUS_BAD_PARAMETER},
      {"negative wave frequency",
       [](BitmapRecord*, PerlinCall* c) {
         c->waveFrequency = -7;
         c->flags = kStripes;
       },
       STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(12, 9, 24);
    const BitmapRecord saved = *b.get();
    PerlinCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected) << c.what;
    *b.get() = saved;
  }
  EXPECT_EQ(PerlinCall{}.Run(nullptr), STATUS_NULL_BITMAP);
}

// frequency 0: Vs = floor(0.5452 x 255) = 139 everywhere, so the patterns can be worked out.
// Rings about (0, 0) at 1 radian per pixel with gain 1: N = sin(r) x 139, below 0 limited to 0:
//   (1, 0) 116.96 -> 116; (3, 0) 19.6 -> 19; (4, 0) negative -> 0; (0, 2) 126.39 -> 126;
//   (2, 1) sin(2.236) x 139 = 109.
// Stripes: N = sin(x + y) x 139: (1, 1) and (0, 2) 126, (2, 1) 19, (0, 0) 0.
// Inverted: N = 255 (510 / 394 - 1 + a / 100): 75.08 -> 75 at a = 0, 202.6 -> 202 at a = 50.
// Plain: 139. The rings with gain 2 saturate: (0, 2) 252.8 -> 252, (1, 0) 233.9 -> 233.
TEST(Perlin, PatternsOnTheConstantField) {
  const struct {
    const char* what;
    uint32_t flags, amplitude;
    int x, y, expected;
  } cases[] = {
      {"rings", kRings, 1, 1, 0, 116},
      {"rings", kRings, 1, 3, 0, 19},
      {"rings", kRings, 1, 4, 0, 0},
      {"rings", kRings, 1, 0, 2, 126},
      {"rings", kRings, 1, 2, 1, 109},
      {"rings gain 2", kRings, 2, 0, 2, 252},
      {"rings gain 2", kRings, 2, 1, 0, 233},
      {"stripes", kStripes, 1, 1, 1, 126},
      {"stripes", kStripes, 1, 0, 2, 126},
      {"stripes", kStripes, 1, 2, 1, 19},
      {"stripes", kStripes, 1, 0, 0, 0},
      {"inverted", kInverted, 0, 3, 2, 75},
      {"inverted offset", kInverted, 50, 1, 1, 202},
      {"plain", kPlain, 0, 4, 3, 139},
  };
  for (const auto& c : cases) {
    TestBitmap b(6, 4, 8);
    PerlinCall call;
    call.flags = c.flags;
    call.waveAmplitude = c.amplitude;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;
  }
}

// The ring centre is relative to the rectangle's top-left corner, and the pattern turns at
// 16 bits on the 16-bit noise: Vs = 35729, so (1, 0) from the centre gives sin(1) x 35729 =
// 30064.9 -> 30064 and the inverted profile 65535 (131070 / 101264 - 1) = 19289.
TEST(Perlin, SixteenBitsAndAnOffsetCentre) {
  TestBitmap b(8, 6, 16, PX_ORDER_GRAY);
  RECT r{2, 1, 8, 6};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  PerlinCall call;
  call.flags = kRings;
  call.originX = 3;
  call.originY = 2;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(Gray16(b, 2 + 4, 1 + 2), 30064);  // one pixel right of the centre (3, 2)
  EXPECT_EQ(Gray16(b, 2 + 3, 1 + 2), 0);      // the centre itself: sin 0
  EXPECT_EQ(Gray16(b, 1, 2), 0);              // outside the region
  call.flags = kInverted;
  call.waveAmplitude = 0;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(Gray16(b, 4, 4), 19289);
}

// Perlin numbers its modes 1 average, 2 difference (the clouds the other way round); plain noise
// combined by either equals the clouds' same mode. Modes 3 to 15 leave every pixel.
TEST(Perlin, CombineModesMatchTheCloudsSwapped) {
  const struct { uint32_t perlinMode, cloudsMode; } pairs[] = {{0, 0}, {1, 2}, {2, 1}};
  for (const auto& p : pairs) {
    TestBitmap a(17, 9, 24), c(17, 9, 24);
    a.FillPattern(6);
    c.FillPattern(6);
    PerlinCall call;
    call.frequency = 4;
    call.opacity = 70;
    call.color1 = 0x2040C0;
    call.color2 = 0xF0E0A0;
    call.flags = kPlain | p.perlinMode;
    ASSERT_EQ(call.Run(a.get()), STATUS_OK);
    ASSERT_EQ(Px_CloudsBitmap(c.get(), call.seed, call.frequency, call.octaves, call.opacity,
                              call.color1, call.color2, p.cloudsMode),
              STATUS_OK);
    EXPECT_EQ(a.Snapshot(), c.Snapshot()) << "perlin mode " << p.perlinMode;
  }
  for (uint32_t mode : {3u, 15u}) {
    TestBitmap b(9, 5, 48);
    b.FillPattern(1);
    const std::vector<uint8_t> before = b.Snapshot();
    PerlinCall call;
    call.frequency = 4;
    call.flags = kRings | mode;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before) << "mode " << mode;
  }
}

// Stripes form their phase as a 32-bit product: a huge frequency wraps instead of overflowing,
// and the rings accept any centre.
TEST(Perlin, ExtremeWaveArgumentsStayDefined) {
  TestBitmap b(9, 7, 24);
  PerlinCall call;
  call.frequency = 6;
  call.flags = kStripes;
  call.waveFrequency = 2147483647;
  call.waveAmplitude = 100;
  EXPECT_EQ(call.Run(b.get()), STATUS_OK);
  call.flags = kRings;
  call.originX = -2147483647 - 1;
  call.originY = 2147483647;
  EXPECT_EQ(call.Run(b.get()), STATUS_OK);
}

}  // namespace
