// Colored balls: the check order, the generator's draws per ball (x, y, slot, palette entry,
// brightness) with slots of radius 0 skipped, ball colours and progress against a model, and the
// cosine bands of the canvas worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

const COLORREF kPalette[] = {0x2040E0, 0xC0C0C0};

struct Call {
  int32_t count = 20;
  uint32_t radius = 2, variation = 50, angle = 22500;
  COLORREF highlight = 0xFFFFFF, back = 0x000000, back2 = 0x808080;
  const COLORREF* palette = kPalette;
  uint32_t paletteCount = 2, brightness = 100, brightnessVariation = 50, frequency = 100;
  uint32_t flags = 0x1120;
  int32_t Run(BitmapRecord* b) const {
    return Px_ColoredBallsBitmap(b, count, radius, variation, angle, highlight, back, back2,
                                 palette, paletteCount, brightness, brightnessVariation, frequency,
                                 flags);
  }
};

TEST(ColoredBalls, ChecksInOrder) {
  const struct {
    const char* what;
    int32_t bpp, order;
    Call call;
    int32_t expected;
  } cases[] = {
      {"radius 0", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.radius = 0;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"variation 101", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.variation = 101;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"brightness variation 101", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.brightnessVariation = 101;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"no palette", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.palette = nullptr;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"empty palette with balls to draw", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.paletteCount = 0;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"empty palette and no balls", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.paletteCount = 0;
         c.count = 0;
         return c;
       }(),
       STATUS_OK},
      {"no canvas group", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x1020;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"no kind", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x1100;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"no colour mode", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x0120;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"pattern 6", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x2216;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"pattern 0", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x2210;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"elliptical rings, flat, mixed", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x2215;
         return c;
       }(),
       STATUS_OK},
      {"pattern bits ignored on the image", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.flags = 0x112F;
         return c;
       }(),
       STATUS_OK},
      {"brightness 256 at 8 bits", 24, PX_ORDER_RGB,
       [] {
         Call c;
         c.brightness = 256;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"brightness 65535 at 48 bits", 48, PX_ORDER_RGB,
       [] {
         Call c;
         c.brightness = 65535;
         return c;
       }(),
       STATUS_OK},
      {"brightness 65536 at 48 bits", 48, PX_ORDER_RGB,
       [] {
         Call c;
         c.brightness = 65536;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"brightness 4096 at 12 bits", 12, PX_ORDER_GRAY,
       [] {
         Call c;
         c.brightness = 4096;
         return c;
       }(),
       STATUS_BAD_PARAMETER},
      {"brightness 4095 at 12 bits", 12, PX_ORDER_GRAY,
       [] {
         Call c;
         c.brightness = 4095;
         return c;
       }(),
       STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, c.bpp, c.order);
    b.FillPattern();
    const auto before = b.Snapshot();
    EXPECT_EQ(c.call.Run(b.get()), c.expected);
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Call().Run(nullptr), STATUS_NULL_BITMAP);
}

struct Lcg {
  uint32_t x;
  int32_t Next() {
    x = x * 214013u + 2531011u;
    return static_cast<int32_t>((x >> 16) & 0x7FFF);
  }
};

// Radius 1 with variation 100 gives slots of radius 0, 1 and 2. An iteration that picks the
// radius-0 slot draws x, y and the slot only, and does not count as a ball.
TEST(ColoredBalls, DrawsPerBallAndSkippedSlots) {
  TestBitmap b(12, 9, 24);
  b.FillPattern();
  Call call;
  call.count = 40;
  call.radius = 1;
  call.variation = 100;
  PxSeedRandom(2024);
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  Lcg g{2024};
  int drawn = 0, skipped = 0;
  while (drawn < 40) {
    g.Next();
    g.Next();
    if (g.Next() % 3 == 0) {
      ++skipped;
      continue;
    }
    g.Next();
    g.Next();
    ++drawn;
  }
  EXPECT_GT(skipped, 0) << "the seed should hit the empty slot";
  EXPECT_EQ(pxfx::Rand(), g.Next());
}

// Radius-1 balls on the image of a gray bitmap: full coverage on the plus around the centre and
// a shade of 0 everywhere (the light point lies below the centre's top: dL = 1), so each ball
// paints its colour and the highlight leaves it alone. Depth keeps earlier centres.
TEST(ColoredBalls, BallColoursAndProgressAgainstAModel) {
  const int w = 8, h = 6;
  for (uint32_t flags : {0x2110u, 0x1120u}) {
    SCOPED_TRACE(testing::Message() << std::hex << flags);
    TestBitmap b(w, h, 8);
    FillGray(b, [](int x, int y) { return 20 + 25 * x + 7 * y; });
    std::vector<int> src, out, cover(static_cast<size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) src.push_back(Gray(b, x, y));
    out = src;
    // Palette gray levels: 0x2040E0 -> (2 x 0xE0 + 5 x 0x40 + 0x20 + 4) >> 3 = 100,
    // 0xC0C0C0 -> 192.
    const int P[2] = {100, 192};
    std::vector<int32_t> want;
    int last = 0;
    auto report = [&](int p) {
      if (p != last) want.push_back(p);
      last = p;
    };
    report(10);  // one slot
    for (int i = 1; i < h; ++i) report(10 + 5 * i / (h - 1));
    Lcg g{77};
    const int count = 15;
    for (int k = 0; k < count; ++k) {
      const int x = g.Next() % w, y = g.Next() % h;
      g.Next();  // slot: always 0
      const int p = P[g.Next() % 2];
      const int d = g.Next() % 201 - 100;
      int bright = 100 + d * 50 / 100;
      bright = bright < 0 ? 0 : bright > 255 ? 255 : bright;
      const int u = src[y * w + x];
      int colour = (flags & 0xF000) == 0x1000 ? (p + bright) * u / 255
                                              : ((255 - bright) * u + p * bright) / 255;
      colour = colour > 255 ? 255 : colour;
      const int offs[5][2] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
      for (auto o : offs) {
        const int tx = x + o[0], ty = y + o[1];
        if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
        const bool centre = o[0] == 0 && o[1] == 0;
        int& c = cover[static_cast<size_t>(ty * w + tx)];
        if ((flags & 0xF0) == 0x20 && (centre ? 254 : 0) < c) continue;
        c = centre ? 255 : 0;
        out[static_cast<size_t>(ty * w + tx)] = colour;
      }
      if (k != 0) report(20 + 70 * k / (count - 1));
    }
    for (int i = 1; i < h; ++i) report(90 + 10 * i / (h - 1));

    Call call;
    call.count = count;
    call.radius = 1;
    call.variation = 0;
    call.flags = flags;
    pxtest::ProgressRecorder progress;
    PxSeedRandom(77);
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(progress.percents(), want);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        EXPECT_EQ(Gray(b, x, y), out[static_cast<size_t>(y * w + x)]) << x << "," << y;
  }
}

// Bands across the columns, f = 1, w = 4: weights trunc((cos(pi x / 4) + 1) x 127.5) = 255, 217,
// 127, 37. With levels 200 and 40: T[200][a] + T[40][255 - a] = 200, 170 + 5, 99 + 20, 29 + 34.
// Bands across the rows repeat the same down the rows. No balls: the canvas alone is written.
TEST(ColoredBalls, CosineBandsByHand) {
  const int want[4] = {200, 175, 119, 63};
  for (uint32_t pattern : {2u, 3u}) {
    SCOPED_TRACE(pattern);
    TestBitmap b(4, 4, 8);
    b.FillPattern();
    Call call;
    call.count = 0;
    call.back = 0xC8C8C8;   // gray 200
    call.back2 = 0x282828;  // gray 40
    call.flags = 0x2210 | pattern;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Gray(b, x, y), want[pattern == 2 ? x : y]) << x << "," << y;
  }
}

}  // namespace
