// The bilinear samplers and the ring rotation shared by the geometric effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "Common/Sphere.h"

namespace {

using pxfx::RotateRows;
using pxfx::Sample16;
using pxfx::Sample8;

// A gray row set of n rows and w columns, value(x, y) given.
template <class T>
struct Rows {
  std::vector<std::vector<T>> data;
  // Each entry points into the matching vector in data, so a copied Rows would still point at the
  // original's samples; the tests build each set in place.
  std::vector<T*> pointers;
  // Samples are interleaved, c to a pixel. The value callback is a plain function pointer, so a
  // lambda passed here must capture nothing.
  Rows(int32_t n, int32_t w, int32_t c, T (*value)(int32_t x, int32_t y, int32_t s)) {
    data.resize(n);
    for (int32_t y = 0; y < n; ++y) {
      data[y].resize(static_cast<size_t>(w) * c);
      for (int32_t x = 0; x < w; ++x)
        for (int32_t s = 0; s < c; ++s) data[y][static_cast<size_t>(x) * c + s] = value(x, y, s);
      // Taken once the row has its final size, because a later resize could move the samples and
      // leave this pointer dangling.
      pointers.push_back(data[y].data());
    }
  }
  T* const* get() const { return pointers.data(); }
};

// 2 x 2 gray: 10 20 / 30 60.
uint8_t Square(int32_t x, int32_t y, int32_t) {
  // Indexed row first: x = 1, y = 0 gives 20, and x = 0, y = 1 gives 30.
  static const uint8_t v[2][2] = {{10, 20}, {30, 60}};
  return v[y][x];
}

struct SampleCase {
  double x, y;
  int expected;
  const char* why;
};

TEST(Samplers, BilinearValuesWorkedByHand) {
  const Rows<uint8_t> rows(2, 2, 1, Square);
  const SampleCase cases[] = {
      {0.0, 0.0, 10, "integral point is the pixel itself"},
      {1.0, 1.0, 60, "last pixel: both rows and columns clamp"},
      {0.5, 0.0, 15, "halfway along the first row"},
      {0.0, 0.5, 20, "halfway down the first column"},
      // 10 + 10 * .5 + 20 * .5 + 20 * .25 = 30
      {0.5, 0.5, 30, "centre of the square"},
      {0.25, 0.75, 31, "31.25 truncated toward zero"},
      {1.5, 0.0, 20, "x = w - 0.5 clamps both columns to the last one"},
      {0.0, 1.5, 30, "y between n - 1 and n uses row n - 1 twice"},
      {0.55, 0.0, 15, "15.5 is stored as 15"},
      {-1.5, -1.5, 10, "far before the start clamps to the first pixel"},
      {7.0, 9.0, 60, "far beyond the end clamps to the last pixel"},
      // ix = 0 (toward zero), fx = -0.5: extrapolates 10 - 5 = 5
      {-0.5, 0.0, 5, "a small negative coordinate extrapolates from the first pair"},
  };
  for (const auto& c : cases) {
    // No case expects 0xEE (238), so a call that leaves the output alone fails.
    uint8_t out = 0xEE;
    Sample8(rows.get(), 2, 2, 1, &out, c.x, c.y);
    EXPECT_EQ(out, c.expected) << c.why << " (" << c.x << ", " << c.y << ")";
  }
}

// Without the limit, 255 + 127.5 = 382.5 cut to 8 bits would come out as 126, a dark pixel in
// place of a white one. The single row makes x the only coordinate that matters.
TEST(Samplers, ResultsAreLimitedToTheSampleRange) {
  // 255 next to 0: extrapolating beyond either end leaves the range.
  const Rows<uint8_t> rows(1, 2, 1,
                           [](int32_t x, int32_t, int32_t) -> uint8_t { return x == 0 ? 255 : 0; });
  uint8_t out = 7;
  Sample8(rows.get(), 1, 2, 1, &out, -0.5, 0.0);  // 255 + 127.5
  EXPECT_EQ(out, 255);
  const Rows<uint8_t> up(1, 2, 1,
                         [](int32_t x, int32_t, int32_t) -> uint8_t { return x == 0 ? 1 : 4; });
  Sample8(up.get(), 1, 2, 1, &out, -0.5, 0.0);  // 1 - 1.5 = -0.5
  EXPECT_EQ(out, 0);

  const Rows<uint16_t> wide(
      1, 2, 1, [](int32_t x, int32_t, int32_t) -> uint16_t { return x == 0 ? 65535 : 0; });
  uint16_t out16 = 7;
  Sample16(wide.get(), 1, 2, 1, &out16, -0.5, 0.0);
  EXPECT_EQ(out16, 65535);
}

// Each corner is 10 (s + 1) plus 0, 40, 80 or 120, so the centre adds their mean, 60: sample 0
// averages 10, 50, 90 and 130 to 70.
TEST(Samplers, ColourPixelsInterpolateThreeSamplesAndKeepTheFourth) {
  for (int32_t c : {3, 4}) {
    const Rows<uint8_t> rows(2, 2, c, [](int32_t x, int32_t y, int32_t s) -> uint8_t {
      return static_cast<uint8_t>(10 * (s + 1) + 40 * x + 80 * y);
    });
    // The 99 marks the fourth slot. With c = 4 the source's own fourth sample would interpolate to
    // 100, so even a correct-looking write there shows.
    uint8_t out[4] = {0, 0, 0, 99};
    Sample8(rows.get(), 2, 2, c, out, 0.5, 0.5);
    EXPECT_EQ(out[0], 10 + 20 + 40);
    EXPECT_EQ(out[1], 20 + 20 + 40);
    EXPECT_EQ(out[2], 30 + 20 + 40);
    EXPECT_EQ(out[3], 99) << "a fourth sample is never written, c = " << c;
  }
}

TEST(Samplers, SixteenBitGeometryMatchesEightBit) {
  // Masking to 8 bits makes neighbours jump both up and down, such as 5 * 37 + 4 * 91 + 2 * 53 =
  // 655, which becomes 143.
  auto v8 = [](int32_t x, int32_t y, int32_t s) -> uint8_t {
    return static_cast<uint8_t>((x * 37 + y * 91 + s * 53) & 0xFF);
  };
  const Rows<uint8_t> rows8(5, 6, 3, v8);
  std::vector<std::vector<uint16_t>> wide(5);
  std::vector<uint16_t*> wideRows;
  std::vector<uint8_t*> wideBytes;
  for (int32_t y = 0; y < 5; ++y) {
    // A factor of 257 takes 0..255 exactly onto 0..65535, so dividing a 16-bit result by 257 puts
    // it back on the 8-bit scale.
    for (uint8_t v : rows8.data[y]) wide[y].push_back(static_cast<uint16_t>(v * 257));
    // The pointers are taken only after the row is filled, since push_back may reallocate it.
    wideRows.push_back(wide[y].data());
    wideBytes.push_back(reinterpret_cast<uint8_t*>(wide[y].data()));
  }
  // The steps run from before the first pixel to more than one past the last, and none lands on a
  // whole coordinate, so both fractions always take part.
  for (double y = -0.75; y < 5.5; y += 0.37) {
    for (double x = -0.75; x < 6.5; x += 0.41) {
      uint8_t a[3];
      uint16_t b[3], bb[3];
      Sample8(rows8.get(), 5, 6, 3, a, x, y);
      Sample16(wideRows.data(), 5, 6, 3, b, x, y);
      Sample16(wideBytes.data(), 5, 6, 3, bb, x, y);
      for (int s = 0; s < 3; ++s) {
        // The 8-bit result drops its fraction and can sit almost a whole level below the finer
        // 16-bit one, hence the tolerance of 1.
        EXPECT_NEAR(b[s] / 257.0, a[s], 1.0) << x << ", " << y;
        EXPECT_EQ(b[s], bb[s]) << "both 16-bit row forms agree";
      }
    }
  }
}

// Converting a double outside the integer's range is undefined in C++, so coordinates have to be
// limited before they become indices. 3e9 is just beyond the int32_t maximum, and NaN, which fails
// ordered comparisons, must end up at the first pixel.
TEST(Samplers, UnboundedCoordinatesStayInsideTheRows) {
  const Rows<uint8_t> rows(2, 2, 1, Square);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double x, y;
    int expected;
  } cases[] = {
      {inf, inf, 60}, {-inf, -inf, 10}, {1e300, 0.0, 20}, {0.0, -1e300, 10},
      {nan, 0.0, 10}, {0.0, nan, 10},   {3e9, 3e9, 60},
  };
  for (const auto& c : cases) {
    uint8_t out = 0;
    Sample8(rows.get(), 2, 2, 1, &out, c.x, c.y);
    EXPECT_EQ(out, c.expected) << c.x << ", " << c.y;
  }
}

TEST(Samplers, RotateRowsPutsTheOldestRowFirst) {
  // Left uninitialised because only the addresses are compared.
  uint8_t slots[5];
  uint8_t* ring[5];
  for (int i = 0; i < 5; ++i) ring[i] = &slots[i];
  for (int32_t k = 0; k < 5; ++k) {
    // Cleared for each k, so an entry left unset cannot pass as the previous round's pointer.
    uint8_t* view[5] = {};
    RotateRows(5, k, ring, view);
    // With k = 3 the view holds ring slots 3, 4, 0, 1, 2.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(view[i], ring[(i + k) % 5]) << "k " << k;
  }
  uint8_t* view[5] = {};
  RotateRows(5, 4, ring, view);
  EXPECT_EQ(view[0], ring[4]) << "k = W - 1 starts at the ring's last slot";
  uint8_t* untouched[1] = {nullptr};
  // A count of zero or less must write nothing: the view's only slot has to stay null.
  RotateRows(0, 0, ring, untouched);
  RotateRows(-3, 0, ring, untouched);
  EXPECT_EQ(untouched[0], nullptr);
}

}  // namespace
