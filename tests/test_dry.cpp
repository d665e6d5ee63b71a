// Dry: the check order with the refused negative dimension, the choice between the window's
// maximum and minimum worked by hand for odd and even windows at both depths, ties, the colour
// path's luminance and mixed extremes, and windows larger than the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::Gray16;
using pxtest::TestBitmap;

namespace {

TEST(Dry, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, int32_t*, uint32_t*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, int32_t*, uint32_t*) {
         b->StructSize = 177;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before flags",
       [](BitmapRecord* b, int32_t*, uint32_t* f) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         *f = 1;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"flags before storage",
       [](BitmapRecord* b, int32_t*, uint32_t* f) {
         b->Flags |= 0x200;
         *f = 1;
       },
       STATUS_BAD_PARAMETER},
      {"storage before dimension",
       [](BitmapRecord* b, int32_t* d, uint32_t*) {
         b->Flags |= 0x200;
         *d = 0;
       },
       STATUS_UNSUPPORTED_STORAGE},
      {"allocated bit not examined",
       [](BitmapRecord* b, int32_t* d, uint32_t*) {
         b->Flags &= ~1u;
         *d = 0;
       },
       STATUS_BAD_PARAMETER},
      {"dimension 0", [](BitmapRecord*, int32_t* d, uint32_t*) { *d = 0; }, STATUS_BAD_PARAMETER},
      {"dimension -1", [](BitmapRecord*, int32_t* d, uint32_t*) { *d = -1; }, STATUS_BAD_PARAMETER},
      {"dimension INT_MIN", [](BitmapRecord*, int32_t* d, uint32_t*) { *d = INT_MIN; },
       STATUS_BAD_PARAMETER},
      {"dimension 2", [](BitmapRecord*, int32_t* d, uint32_t*) { *d = 2; }, STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(12, 9, 24);
    b.FillPattern(2);
    const std::vector<uint8_t> before = b.Snapshot();
    const BitmapRecord saved = *b.get();
    int32_t dimension = 3;
    uint32_t flags = 0;
    c.prepare(b.get(), &dimension, &flags);
    EXPECT_EQ(Px_DryBitmap(b.get(), dimension, flags), c.expected) << c.what;
    *b.get() = saved;
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before) << c.what;
    }
  }
  EXPECT_EQ(Px_DryBitmap(nullptr, 3, 0), STATUS_BAD_BITMAP);
  EXPECT_EQ(Px_DryBitmap(nullptr, 3, 1), STATUS_BAD_BITMAP);
}

// Dimension 1 hands back the answer of the unchanged-image report.
TEST(Dry, DimensionOneReportsUnchanged) {
  TestBitmap b(6, 4, 24);
  b.FillPattern(1);
  const std::vector<uint8_t> before = b.Snapshot();
  pxtest::ProgressRecorder progress(1, 7);
  EXPECT_EQ(Px_DryBitmap(b.get(), 1, 0), 7);
  EXPECT_EQ(progress.percents(), std::vector<int32_t>{100});
  EXPECT_EQ(b.Snapshot(), before);
}

// One gray row, N = 3 (columns x - 1 .. x + 1, the ends repeated):
//   10 20 30 40 50: x = 0 {10, 10, 20} -> the minimum is the pixel itself, 10; x = 1..3 lie
//   halfway between their extremes, and a tie takes the minimum: 10, 20, 30; x = 4 {40, 50, 50}
//   -> 50 is the maximum. A smooth ramp becomes steps.
//   0 10 100 110 120: x = 1 {0, 10, 100} nearer 0; x = 2 {10, 100, 110} nearer 110; x = 3 a tie
//   -> 100.
TEST(Dry, OneRowByHand) {
  const struct {
    int in[5], out[5];
  } cases[] = {{{10, 20, 30, 40, 50}, {10, 10, 20, 30, 50}},
               {{0, 10, 100, 110, 120}, {0, 0, 110, 100, 120}}};
  for (const auto& c : cases) {
    TestBitmap b(5, 1, 8);
    pxtest::FillGray(b, [&](int x, int) { return c.in[x]; });
    ASSERT_EQ(Px_DryBitmap(b.get(), 3, 0), STATUS_OK);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Gray(b, x, 0), c.out[x]) << "column " << x;
  }
}

// N = 2: the window of (x, y) is columns x .. x + 1 and rows y .. y + 1 (the last ones
// repeated). On
//   10 50 20 / 60 30 90 / 40 70 80
// (0, 0) {10, 50, 60, 30} keeps 10; (1, 0) {50, 20, 30, 90}: 50 is 40 from 90 and 30 from 20 ->
// 20; (2, 0) {20, 90} -> 20; (0, 1) {60, 30, 40, 70} -> 70; (1, 1) {30, 90, 70, 80} -> 30;
// (2, 1) {90, 80} -> 90; (0, 2) {40, 70} -> 40; (1, 2) {70, 80} -> 70; (2, 2) -> 80. The same
// at 16 bits with every value times 257.
TEST(Dry, EvenWindowAtBothDepths) {
  const int in[3][3] = {{10, 50, 20}, {60, 30, 90}, {40, 70, 80}};
  const int out[3][3] = {{10, 20, 20}, {70, 30, 90}, {40, 70, 80}};
  TestBitmap b8(3, 3, 8), b16(3, 3, 16, PX_ORDER_GRAY);
  pxtest::FillGray(b8, [&](int x, int y) { return in[y][x]; });
  pxtest::FillGray16(b16, [&](int x, int y) { return in[y][x] * 257; });
  ASSERT_EQ(Px_DryBitmap(b8.get(), 2, 0), STATUS_OK);
  ASSERT_EQ(Px_DryBitmap(b16.get(), 2, 0), STATUS_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(Gray(b8, x, y), out[y][x]) << x << "," << y;
      EXPECT_EQ(Gray16(b16, x, y), out[y][x] * 257) << x << "," << y;
    }
}

// Colour rows choose by the luminance (B + 5G + 2R + 4) >> 3 and take whole pixels of the
// per-channel extremes. Red, blue, blue with N = 3: the maxima are magenta (255, 0, 255), the
// minima black. Red has luminance 64, magenta 96, black 0: red becomes magenta. Blue (32) is
// nearer black: black. The last blue sees only blue and stays.
TEST(Dry, ColourExtremesAreMixtures) {
  for (const int32_t bpp : {24, 48}) {
    TestBitmap b(3, 1, bpp, PX_ORDER_RGB);
    const uint32_t top = bpp == 24 ? 255 : 65535;
    if (bpp == 24) {
      const uint8_t px[9] = {255, 0, 0, 0, 0, 255, 0, 0, 255};
      PxBitmapSetRow(b.get(), 0, px);
    } else {
      const uint16_t px[9] = {65535, 0, 0, 0, 0, 65535, 0, 0, 65535};
      PxBitmapSetRow(b.get(), 0, px);
    }
    ASSERT_EQ(Px_DryBitmap(b.get(), 3, 0), STATUS_OK);
    const std::vector<uint32_t> expected = {top, 0, top, 0, 0, 0, 0, 0, top};
    std::vector<uint32_t> got;
    const std::vector<uint8_t> raw = b.Snapshot();
    for (size_t i = 0; i < 9; ++i)
      got.push_back(bpp == 24 ? raw[i] : static_cast<uint32_t>(raw[2 * i] | raw[2 * i + 1] << 8));
    EXPECT_EQ(got, expected) << bpp << " bits";
  }
}

// A uniform ground with an isolated pixel larger in every channel, and a straight edge between
// two areas one of which is larger in every channel: every pixel finds its own value among the
// two extremes, so nothing changes, at every format.
TEST(Dry, SpotsAndCleanEdgesStay) {
  for (const pxtest::Format& f : pxtest::AllFormats()) {
    TestBitmap spot(9, 7, f), edge(9, 7, f);
    const int32_t rowBytes = PxBitmapRowBytes(spot.get());
    const bool wide = f.bitsPerPixel == 12 || f.bitsPerPixel == 16 || f.bitsPerPixel >= 48;
    const int32_t samples = rowBytes / 9 / (wide ? 2 : 1);
    const uint32_t low = f.bitsPerPixel == 12 ? 1000 : wide ? 20000 : 60;
    const uint32_t high = f.bitsPerPixel == 12 ? 3000 : wide ? 50000 : 200;
    for (int y = 0; y < 7; ++y) {
      std::vector<uint8_t> a(static_cast<size_t>(rowBytes)), e(a.size());
      for (int x = 0; x < 9; ++x)
        for (int s = 0; s < samples; ++s) {
          const size_t i = static_cast<size_t>(x * samples + s);
          const uint32_t va = x == 4 && y == 3 ? high : low, ve = x >= 5 ? high : low;
          if (wide) {
            a[2 * i] = va & 0xFF, a[2 * i + 1] = va >> 8;
            e[2 * i] = ve & 0xFF, e[2 * i + 1] = ve >> 8;
          } else {
            a[i] = static_cast<uint8_t>(va), e[i] = static_cast<uint8_t>(ve);
          }
        }
      PxBitmapSetRow(spot.get(), y, a.data());
      PxBitmapSetRow(edge.get(), y, e.data());
    }
    for (TestBitmap* b : {&spot, &edge}) {
      const std::vector<uint8_t> before = b->Snapshot();
      ASSERT_EQ(Px_DryBitmap(b->get(), 3, 0), STATUS_OK);
      EXPECT_EQ(b->Snapshot(), before) << f.name;
    }
  }
}

// A window larger than the picture holds the whole bitmap for every pixel: each takes the
// global maximum or minimum, whichever is nearer, and the window costs no more than the picture.
TEST(Dry, WindowLargerThanThePicture) {
  const int in[2][4] = {{10, 80, 120, 200}, {30, 110, 160, 190}};
  const int out[2][4] = {{10, 10, 200, 200}, {10, 200, 200, 200}};
  for (int32_t n : {9, 1000000, INT_MAX}) {
    TestBitmap b(4, 2, 8);
    pxtest::FillGray(b, [&](int x, int y) { return in[y][x]; });
    ASSERT_EQ(Px_DryBitmap(b.get(), n, 0), STATUS_OK) << n;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Gray(b, x, y), out[y][x]) << n << " at " << x << "," << y;
  }
}

// The maximum and minimum follow the window as it slides: varied rows checked against the
// extremes searched directly, at odd and even sizes, with the window reaching past every edge,
// at 8 bits and at 16 (where values share high bytes but not low ones).
TEST(Dry, SlidingExtremesMatchADirectSearch) {
  const int w = 40, h = 6;
  auto value8 = [](int x, int y) {
    return static_cast<int>(pxtest::Hash(static_cast<uint32_t>(x * 31 + y * 7)) % 200) +
           (x % 5 == 0 ? 55 : 0);
  };
  auto value16 = [&](int x, int y) {
    return value8(x, y) * 256 +
           static_cast<int>(pxtest::Hash(static_cast<uint32_t>(x + 100 * y)) & 0xFF);
  };
  for (const bool wide : {false, true}) {
    const auto value = [&](int x, int y) { return wide ? value16(x, y) : value8(x, y); };
    for (int32_t n : {2, 3, 4, 7, 12}) {
      TestBitmap b(w, h, wide ? 16 : 8, wide ? PX_ORDER_GRAY : PX_ORDER_RGB);
      if (wide)
        pxtest::FillGray16(b, value);
      else
        pxtest::FillGray(b, value);
      ASSERT_EQ(Px_DryBitmap(b.get(), n, 0), STATUS_OK);
      const int hh = (n - 1) / 2, k = n / 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          int mx = 0, mn = 65535;
          for (int dy = -hh; dy <= k; ++dy)
            for (int dx = -hh; dx <= k; ++dx) {
              const int v = value(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
              mx = std::max(mx, v);
              mn = std::min(mn, v);
            }
          const int c = value(x, y);
          const int expected = std::abs(mx - c) < std::abs(mn - c) ? mx : mn;
          ASSERT_EQ(wide ? Gray16(b, x, y) : Gray(b, x, y), expected)
              << (wide ? 16 : 8) << " bits, N " << n << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
