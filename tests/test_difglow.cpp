// Diffuse glow: check order, the level's extremes (no source keeps or replaces every pixel,
// every pixel a source takes the colour), the kernel's reach of 12 pixels at spread 0, and
// 16-bit rows without jitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "imageutil/imageutil.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

TEST(DiffuseGlow, ChecksInOrder) {
  struct Case {
    const char* what;
    int32_t level;
    uint32_t amount, spread, noise;
    int32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  };
  const auto none = pxtest::NoSetup;
  const Case cases[] = {
      {"struct size before the flags", 0, 0, 0, 0, 1, [](TestBitmap& b) { b->StructSize = 177; },
       STATUS_BAD_STRUCT_SIZE},
      {"flags before the storage", 0, 0, 0, 0, 1,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_BAD_PARAMETER},
      {"storage before the arguments", 5000, 0, 0, 0, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE},
      {"level 1001", 1001, 0, 0, 0, 0, none, STATUS_BAD_PARAMETER},
      {"level -1001", -1001, 0, 0, 0, 0, none, STATUS_BAD_PARAMETER},
      {"amount 1001", 0, 1001, 0, 0, 0, none, STATUS_BAD_PARAMETER},
      {"spread 1001", 0, 0, 1001, 0, 0, none, STATUS_BAD_PARAMETER},
      {"noise 1001", 0, 0, 0, 1001, 0, none, STATUS_BAD_PARAMETER},
      {"every bound", -1000, 1000, 1000, 1000, 0, none, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 7), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(
        Px_DiffuseGlowBitmap(b.get(), c.level, c.amount, c.spread, c.noise, 0xFFFFFF, c.flags),
        c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b->ViewPerspective, 7);
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Px_DiffuseGlowBitmap(nullptr, 0, 0, 0, 0, 0, 1), STATUS_NULL_BITMAP);
}

// Level 0 marks no source, so the blurred mask is 255 everywhere: with glowAmount 1000 the colour
// weighs 255 - 255 = 0 and every pixel keeps its value; with glowAmount 0 it weighs 255 and
// every pixel takes the colour. Level 1000 makes every pixel a source (mask 0): the colour.
TEST(DiffuseGlow, LevelExtremes) {
  const struct {
    int32_t level;
    uint32_t amount;
    bool keeps;
  } cases[] = {{0, 1000, true}, {0, 0, false}, {1000, 1000, false}, {1000, 300, false}};
  for (const auto& c : cases) {
    for (int32_t bpp : {8, 24, 48}) {
      SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.amount) + " bpp " +
                   std::to_string(bpp));
      TestBitmap b(17, 11, bpp);
      b.FillPattern(3);
      const std::vector<uint8_t> before = b.Snapshot();
      ASSERT_EQ(Px_DiffuseGlowBitmap(b.get(), c.level, c.amount, 200, 0, 0x3C8050, 0), STATUS_OK);
      if (c.keeps) {
        EXPECT_EQ(b.Snapshot(), before);
      } else {
        TestBitmap colour(17, 11, bpp);
        std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(colour.get())));
        for (size_t i = 0; i < row.size(); ++i) {
          // Blue, green, red in the stored RGB order: 0x50, 0x80, 0x3C; 16 bits times 257.
          const uint8_t rgb[3] = {0x50, 0x80, 0x3C};
          if (bpp == 8) row[i] = static_cast<uint8_t>((5 * 0x80 + 2 * 0x50 + 0x3C + 4) / 8);
          if (bpp == 24) row[i] = rgb[i % 3];
          if (bpp == 48) row[i] = rgb[(i / 2) % 3];
        }
        for (int y = 0; y < 11; ++y) PxBitmapSetRow(colour.get(), y, row.data());
        EXPECT_EQ(b.Snapshot(), colour.Snapshot());
      }
    }
  }
}

// Spread 0: S = 50, s = 12.5 / 3 and a kernel of radius 12. One bright pixel on black with
// level 10 (k = 2: levels 253 and above glow), glowAmount 1000, noise 0, white: the pixel 12
// columns away sees the source through the kernel's last weight (mask 254, weight 1: level 1);
// 13 columns away the mask is 255 and the pixel stays black. The same holds down the column.
TEST(DiffuseGlow, TheGlowReachesTheKernelsRadius) {
  TestBitmap b(41, 41, 8);
  FillGray(b, [](int x, int y) { return x == 20 && y == 20 ? 255 : 0; });
  ASSERT_EQ(Px_DiffuseGlowBitmap(b.get(), 10, 1000, 0, 0, 0xFFFFFF, 0), STATUS_OK);
  EXPECT_GT(Gray(b, 32, 20), 0);
  EXPECT_EQ(Gray(b, 33, 20), 0);
  EXPECT_GT(Gray(b, 8, 20), 0);
  EXPECT_EQ(Gray(b, 7, 20), 0);
  EXPECT_GT(Gray(b, 20, 32), 0);
  EXPECT_EQ(Gray(b, 20, 33), 0);
  EXPECT_EQ(Gray(b, 33, 33), 0);
}

// 16-bit rows draw no jitter: the noise changes nothing there, while at 8 bits it grains.
TEST(DiffuseGlow, SixteenBitRowsIgnoreTheNoise) {
  for (int32_t bpp : {48, 24}) {
    TestBitmap a(23, 17, bpp), b(23, 17, bpp);
    a.FillPattern(5);
    b.FillPattern(5);
    PxSeedRandom(9);
    ASSERT_EQ(Px_DiffuseGlowBitmap(a.get(), 400, 700, 100, 0, 0xFFFFFF, 0), STATUS_OK);
    PxSeedRandom(9);
    ASSERT_EQ(Px_DiffuseGlowBitmap(b.get(), 400, 700, 100, 1000, 0xFFFFFF, 0), STATUS_OK);
    EXPECT_EQ(a.Snapshot() == b.Snapshot(), bpp == 48) << bpp;
  }
}

}  // namespace

namespace {

// The whole law on a small gray picture with noise 0: the two-level mask, the column blur, the
// row blur (each min(255, sum / kernel sum) with the row's ends repeated) and the blend, against
// the effect. 37 x 29 with spread 0 (radius 12) puts pixels both near the ends and clear of them.
TEST(DiffuseGlow, EveryPixelFollowsTheMaskBlurAndBlend) {
  const int W = 37, H = 29;
  for (const auto& c : {std::pair{350, 800u}, std::pair{-500, 1000u}}) {
    TestBitmap b(W, H, 8);
    b.FillPattern(11);
    std::vector<int> in(static_cast<size_t>(W * H));
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) in[static_cast<size_t>(y * W + x)] = Gray(b, x, y);
    const double s = (2 * (50 / 10 + 1) + 0.5) / 3;
    std::vector<uint16_t> K(static_cast<size_t>(2 * 12 + 1));
    const uint32_t sum = FillBlurKernel(K.data(), s);
    const int r = 12;
    const int k = c.first * 255 / 1000;
    std::vector<int> m(in.size());
    for (size_t i = 0; i < in.size(); ++i)
      m[i] = k > 0 ? (in[i] >= 255 - k ? 0 : 255) : (in[i] < -k ? 0 : 255);
    auto blur = [&](std::vector<int>& v, bool down) {
      std::vector<int> o(v.size());
      const int len = down ? H : W;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          auto at = [&](int t) {
            t = std::clamp(t, 0, len - 1);
            return v[static_cast<size_t>(down ? t * W + x : y * W + t)];
          };
          const int p = down ? y : x;
          uint32_t acc = K[static_cast<size_t>(r)] * at(p);
          for (int j = 0; j < r; ++j)
            acc += K[static_cast<size_t>(j)] * (at(p - r + j) + at(p + r - j));
          o[static_cast<size_t>(y * W + x)] = static_cast<int>(std::min<uint32_t>(255, acc / sum));
        }
      v = o;
    };
    blur(m, true);
    blur(m, false);
    ASSERT_EQ(Px_DiffuseGlowBitmap(b.get(), c.first, c.second, 0, 0, 0xFFFFFF, 0), STATUS_OK);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const size_t i = static_cast<size_t>(y * W + x);
        const int w = 255 - static_cast<int>(m[i] * c.second / 1000);
        const int expected = std::min(255, 255 * w / 255 + (255 - w) * in[i] / 255);
        ASSERT_EQ(Gray(b, x, y), expected) << x << ", " << y << " level " << c.first;
      }
  }
}

}  // namespace
