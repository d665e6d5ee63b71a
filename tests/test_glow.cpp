// Glow filter: check order and thresholds by format, pixels worked by hand (corners, even squares,
// gain and threshold), a direct reference over every pixel for odd, even and oversized squares at
// both depths, flat areas turning black, squares so large that N x N and the sums leave 32 bits,
// and the rows it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::FillGray16;
using pxtest::Gray;
using pxtest::Gray16;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

TEST(GlowFilter, ChecksInOrder) {
  struct Case {
    const char* what;
    int32_t bpp, order;
    uint32_t dimension, threshold;
    int32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const Case cases[] = {
      {"struct size before the flags", 24, PX_ORDER_RGB, 3, 0, 1,
       [](TestBitmap& b) { b->StructSize = 177; }, STATUS_BAD_STRUCT_SIZE, false},
      {"flags before the format", 32, PX_ORDER_RGB, 3, 0, 1,
       [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; }, STATUS_BAD_PARAMETER, false},
      {"format before the storage", 32, PX_ORDER_RGB, 0, 0, 0,
       [](TestBitmap& b) {
         b->ColorOrder = PX_ORDER_GRAY;
         b->Flags |= PX_BITMAP_REFUSED_STORAGE;
       },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"storage before the dimension", 24, PX_ORDER_RGB, 0, 0, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE,
       false},
      {"dimension 0", 24, PX_ORDER_RGB, 0, 0, 0, none, STATUS_BAD_PARAMETER, false},
      {"dimension 1 before the threshold", 24, PX_ORDER_RGB, 1, 99999, 0, none, STATUS_OK, false},
      {"no allocated test: the worker's open refuses", 24, PX_ORDER_RGB, 3, 0, 0,
       pxtest::Unallocate, STATUS_BAD_BITMAP, false},
      {"24 bits: 255 accepted", 24, PX_ORDER_RGB, 3, 255, 0, none, STATUS_OK, true},
      {"24 bits: 256 refused", 24, PX_ORDER_RGB, 3, 256, 0, none, STATUS_BAD_PARAMETER, false},
      {"8-bit gray: 256 refused", 8, PX_ORDER_RGB, 3, 256, 0, none, STATUS_BAD_PARAMETER, false},
      {"12-bit gray: 4095 accepted", 12, PX_ORDER_GRAY, 3, 4095, 0, none, STATUS_OK, true},
      {"12-bit gray: 4096 refused", 12, PX_ORDER_GRAY, 3, 4096, 0, none, STATUS_BAD_PARAMETER,
       false},
      {"16-bit gray: 65535 accepted", 16, PX_ORDER_GRAY, 3, 65535, 0, none, STATUS_OK, true},
      {"16-bit gray: 65536 refused", 16, PX_ORDER_GRAY, 3, 65536, 0, none, STATUS_BAD_PARAMETER,
       false},
      {"48 bits: 65536 refused", 48, PX_ORDER_RGB, 3, 65536, 0, none, STATUS_BAD_PARAMETER, false},
      {"64 bits: 65535 accepted", 64, PX_ORDER_RGB, 3, 65535, 0, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, c.bpp, c.order);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_GlowFilterBitmap(b.get(), c.dimension, 3, c.threshold, c.flags), c.expected);
    pxtest::RepairRecord(b);
    b->ColorOrder = c.order;
    EXPECT_EQ(leaks.NewBlocks(), "");
    // Thresholds at the top of the range blacken everything that changes at all: any change
    // shows the worker ran.
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_GlowFilterBitmap(nullptr, 0, 0, 99999, 5), STATUS_NULL_BITMAP);
}

// 3 x 3 gray, levels 10 20 30 / 40 50 60 / 70 80 90.
// Centre, N = 3: |v - 50| over the nine sum to 200, D = 8: 25.
// Corner (0, 0), N = 3: rows and columns -1 .. 1 repeat the edge, so the square is
// 10 10 20 / 10 10 20 / 40 40 50 and its differences from 10 sum to 120: 15.
// N = 2 at (1, 1): the square runs right and down, 50 60 / 80 90: (10 + 30 + 40) / 3 = 26.
// N = 2 at (2, 2): every column and row beyond the edge is 90: 90 four times, 0.
// N = 4 at (0, 0): columns and rows -1 .. 2, so column 0 and row 0 count twice: values
// 10 10 20 30 | 10 10 20 30 | 40 40 50 60 | 70 70 80 90, differences from 10 sum to
// 30 + 30 + 150 + 270 = 480, D = 15: 32.
TEST(GlowFilter, PixelsWorkedByHand) {
  const struct {
    uint32_t dimension, gain, threshold;
    int x, y, expected;
  } cases[] = {
      {3, 1, 0, 1, 1, 25},  {3, 1, 0, 0, 0, 15},   {2, 1, 0, 1, 1, 26},   {2, 1, 0, 2, 2, 0},
      {4, 1, 0, 0, 0, 32},  {3, 10, 0, 1, 1, 250}, {3, 11, 0, 1, 1, 255},  // gain, then the limit
      {3, 1, 24, 1, 1, 25}, {3, 1, 25, 1, 1, 0},                           // strictly above
      {3, 0, 0, 1, 1, 0},                                                  // gain 0: black
  };
  for (const auto& c : cases) {
    TestBitmap b(3, 3, 8);
    FillGray(b, [](int x, int y) { return 10 + 10 * x + 30 * y; });
    ASSERT_EQ(Px_GlowFilterBitmap(b.get(), c.dimension, c.gain, c.threshold, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, c.y), c.expected)
        << "N " << c.dimension << " gain " << c.gain << " threshold " << c.threshold << " at "
        << c.x << ", " << c.y;
  }
  // The same picture at 16 bits (levels x 257): the gain multiplies the sum before the division
  // (200 x 257 x 1 / 8 = 6425) and reaching the threshold is enough.
  const struct {
    uint32_t gain, threshold;
    int expected;
  } deep[] = {{1, 6425, 6425}, {1, 6426, 0}, {3, 0, 19275}, {11, 0, 65535}};
  for (const auto& c : deep) {
    TestBitmap b(3, 3, 16, PX_ORDER_GRAY);
    FillGray16(b, [](int x, int y) { return (10 + 10 * x + 30 * y) * 257; });
    ASSERT_EQ(Px_GlowFilterBitmap(b.get(), 3, c.gain, c.threshold, 0), STATUS_OK);
    EXPECT_EQ(Gray16(b, 1, 1), c.expected) << "gain " << c.gain << " threshold " << c.threshold;
  }
}

// The result straight from the definition: every pixel of the (held) square, each counted as
// often as the square repeats it.
template <class T>
std::vector<T> Reference(const std::vector<T>& in, int w, int h, int channels, uint64_t n,
                         uint64_t gain, uint64_t threshold) {
  const int64_t hb = (static_cast<int64_t>(n) - 1) / 2, ka = static_cast<int64_t>(n / 2);
  auto times = [](int64_t lo, int64_t hi, int i, int size) -> uint64_t {
    // how many of lo .. hi hold to i in 0 .. size - 1
    uint64_t t = 0;
    if (i == 0 && lo < 0) t += static_cast<uint64_t>(std::min<int64_t>(hi, -1) - lo + 1);
    if (i == size - 1 && hi > size - 1)
      t += static_cast<uint64_t>(hi - std::max<int64_t>(lo, size) + 1);
    if (i >= lo && i <= hi) t += 1;
    return t;
  };
  const unsigned __int128 d = static_cast<unsigned __int128>(n) * n - 1;
  std::vector<T> out(in.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const int64_t z = in[(static_cast<size_t>(y) * w + x) * channels + c];
        unsigned __int128 s = 0;
        for (int j = 0; j < h; ++j) {
          const uint64_t ty = times(y - hb, y + ka, j, h);
          if (!ty) continue;
          for (int i = 0; i < w; ++i) {
            const uint64_t tx = times(x - hb, x + ka, i, w);
            const int64_t v = in[(static_cast<size_t>(j) * w + i) * channels + c];
            s += static_cast<unsigned __int128>(tx) * ty * static_cast<uint64_t>(std::abs(v - z));
          }
        }
        uint64_t v;
        if (sizeof(T) == 1) {
          v = static_cast<uint64_t>(s / d) * gain;
          v = std::min<uint64_t>(v, 255);
          v = v > threshold ? v : 0;
        } else {
          const unsigned __int128 q = s * gain / d;
          v = q > 65535 ? 65535 : static_cast<uint64_t>(q);
          v = v >= threshold ? v : 0;
        }
        out[(static_cast<size_t>(y) * w + x) * channels + c] = static_cast<T>(v);
      }
  return out;
}

template <class T>
std::vector<T> Rows(TestBitmap& b) {
  const std::vector<uint8_t> bytes = b.Snapshot();
  std::vector<T> v(bytes.size() / sizeof(T));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  return v;
}

// Every pixel of small pictures against the definition: odd and even squares, a square as tall
// as the picture and one several times larger, colour and gray, 8 and 16 bits, with gains and
// thresholds that cut.
TEST(GlowFilter, EveryPixelMatchesTheDefinition) {
  const struct {
    uint32_t n, gain, threshold;
  } args[] = {{2, 1, 0}, {3, 4, 20}, {4, 2, 0}, {5, 1, 3}, {9, 3, 0}, {40, 2, 10}};
  for (const auto& a : args) {
    {
      SCOPED_TRACE("24 bits, N " + std::to_string(a.n));
      TestBitmap b(11, 8, 24);
      b.FillPattern(3);
      const auto in = Rows<uint8_t>(b);
      ASSERT_EQ(Px_GlowFilterBitmap(b.get(), a.n, a.gain, a.threshold, 0), STATUS_OK);
      EXPECT_EQ(Rows<uint8_t>(b), Reference(in, 11, 8, 3, a.n, a.gain, a.threshold));
    }
    {
      SCOPED_TRACE("16-bit gray, N " + std::to_string(a.n));
      TestBitmap b(9, 7, 16, PX_ORDER_GRAY);
      b.FillPattern(4);
      const auto in = Rows<uint16_t>(b);
      ASSERT_EQ(Px_GlowFilterBitmap(b.get(), a.n, a.gain, a.threshold * 257, 0), STATUS_OK);
      EXPECT_EQ(Rows<uint16_t>(b), Reference(in, 9, 7, 1, a.n, a.gain, a.threshold * 257));
    }
  }
}

TEST(GlowFilter, FlatAreasTurnBlack) {
  for (const auto& f : pxtest::AllFormats()) {
    SCOPED_TRACE(f.name);
    TestBitmap b(14, 10, f);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())), 0x5A);
    for (int y = 0; y < 10; ++y) PxBitmapSetRow(b.get(), y, row.data());
    ASSERT_EQ(Px_GlowFilterBitmap(b.get(), 5, 100, 0, 0), STATUS_OK);
    // Flat colour samples are 0; an alpha sample keeps its value.
    const std::vector<uint8_t> after = b.Snapshot();
    const int samples = f.bitsPerPixel <= 16 ? 1 : (f.bitsPerPixel % 32 == 0 ? 4 : 3);
    const int bytes = f.bitsPerPixel == 8 || f.bitsPerPixel == 24 || f.bitsPerPixel == 32 ? 1 : 2;
    for (size_t i = 0; i < after.size(); ++i) {
      const size_t sample = (i / bytes) % samples;
      EXPECT_EQ(after[i], sample == 3 ? 0x5A : 0) << i;
      if (HasFailure()) break;
    }
  }
}

// A 12-bit level v works as 16 v: the threshold t keeps a value only from 16 t + 15 on.
// Levels 0 and 64 in alternate columns, N = 2: each square holds two of each, so a 0 sees
// (64 + 64) x 16 / 3 = 682 (682 / 16 = 42 as a 12-bit level) and so does a 64.
TEST(GlowFilter, TwelveBitThresholdHasItsLowBitsSet) {
  for (const auto& c : {std::pair{41u, 42}, std::pair{42u, 0}}) {
    TestBitmap b(6, 4, 12, PX_ORDER_GRAY);
    FillGray16(b, [](int x, int) { return x % 2 ? 64 : 0; });
    ASSERT_EQ(Px_GlowFilterBitmap(b.get(), 2, 1, c.first, 0), STATUS_OK);
    EXPECT_EQ(Gray16(b, 2, 1), c.second) << "threshold " << c.first;
  }
}

// Squares of 65537 and more: N x N no longer fits 32 bits, nor do the sums of the differences.
// Every row and column beyond the 2 x 2 picture repeats its edge, so each of the four pixels
// counts about N^2 / 4 times and the result is the mean over the four pixels' repetitions. The
// square far larger than the picture holds only the picture's two rows.
TEST(GlowFilter, SquaresBeyondThirtyTwoBits) {
  for (uint32_t n : {65537u, 4000000u, 4294967295u}) {
    SCOPED_TRACE(n);
    TestBitmap b(2, 2, 8);
    FillGray(b, [](int x, int y) { return x == 1 && y == 1 ? 200 : 0; });
    TestBitmap deep(2, 2, 16, PX_ORDER_GRAY);
    FillGray16(deep, [](int x, int y) { return x == 1 && y == 1 ? 60000 : 0; });
    const auto in8 = Rows<uint8_t>(b);
    const auto in16 = Rows<uint16_t>(deep);
    PxResetPeakAllocationBytes();
    const size_t base = PxLiveAllocationBytes();
    ASSERT_EQ(Px_GlowFilterBitmap(b.get(), n, 1, 0, 0), STATUS_OK);
    EXPECT_LT(PxPeakAllocationBytes() - base, 4096u);
    ASSERT_EQ(Px_GlowFilterBitmap(deep.get(), n, 1, 0, 0), STATUS_OK);
    EXPECT_EQ(Rows<uint8_t>(b), Reference(in8, 2, 2, 1, n, 1, 0));
    EXPECT_EQ(Rows<uint16_t>(deep), Reference(in16, 2, 2, 1, n, 1, 0));
    // The three dark pixels see the bright quarter: about 200 / 4 (odd N puts a little more of
    // the square up and left).
    EXPECT_NEAR(Gray(b, 0, 0), 50, 1);
  }
}

// The square needs N rows at a time, never the picture: a 5 x 5 square on a 300-row picture
// holds five row buffers.
TEST(GlowFilter, HoldsOnlyTheSquaresRows) {
  TestBitmap b(64, 300, 24);
  b.FillPattern();
  pxtest::BlocksDuringPass blocks("Common/Glow");
  PxSetStatusCallback(&pxtest::BlocksDuringPass::Take, &blocks);
  ASSERT_EQ(Px_GlowFilterBitmap(b.get(), 5, 2, 0, 0), STATUS_OK);
  PxSetStatusCallback(nullptr, nullptr);
  const size_t rowBuffer = 64 * 3 + 4 * 3;
  EXPECT_EQ(std::count(blocks.sizes.begin(), blocks.sizes.end(), rowBuffer), 6)
      << "five ring rows and the output row";
}

}  // namespace
