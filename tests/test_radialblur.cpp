// Radial and zoom blur (they share the row window): check orders, arc and line samples worked by
// hand in whole-bitmap and sliding windows, every pixel against the sampling law with the window
// expressed in bitmap rows, what stays unchanged, a length beyond the far radius, and a window
// that holds 2t + 1 rows of a tall picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

using BlurFn = int32_t (*)(BitmapRecord*, uint32_t, int32_t, POINT, uint32_t);

struct CheckCase {
  const char* what;
  uint32_t length;
  int32_t strength;
  POINT center;
  uint32_t flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
  bool changes;
};

void RunChecks(BlurFn blur, const std::vector<CheckCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24, PX_ORDER_BGR);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(blur(b.get(), c.length, c.strength, c.center, c.flags), c.expected);
    pxtest::RepairRecord(b);
    b->ColorOrder = PX_ORDER_BGR;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
}

TEST(RadialBlur, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  RunChecks(
      Px_RadialBlurBitmap,
      {
          {"flags before the bitmap",
           8,
           5,
           {10, 8},
           1,
           pxtest::Unallocate,
           STATUS_BAD_PARAMETER,
           false},
          {"unallocated", 8, 5, {10, 8}, 0, pxtest::Unallocate, STATUS_BAD_BITMAP, false},
          {"struct size",
           8,
           -1,
           {10, 8},
           0,
           [](TestBitmap& b) { b->StructSize = 175; },
           STATUS_BAD_STRUCT_SIZE,
           false},
          {"storage before the strength",
           8,
           -1,
           {10, 8},
           0,
           [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
           STATUS_UNSUPPORTED_STORAGE,
           false},
          {"negative strength before the length",
           1,
           -1,
           {10, 8},
           0,
           none,
           STATUS_BAD_PARAMETER,
           false},
          {"length 1", 1, 5, {99, 99}, 0, none, STATUS_OK, false},
          {"length 0", 0, 5, {99, 99}, 0, none, STATUS_OK, false},
          {"strength 0 before the centre", 8, 0, {99, 99}, 0, none, STATUS_OK, false},
          {"empty rectangle", 8, 5, {99, 99}, 0, pxtest::EmptyRegion, STATUS_EMPTY_RECT, false},
          {"centre one pixel above and left", 8, 5, {-1, -1}, 0, none, STATUS_OK, true},
          {"centre on the right and bottom edge", 8, 5, {20, 16}, 0, none, STATUS_OK, true},
          {"centre two pixels left", 8, 5, {-2, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
          {"centre two pixels below", 8, 5, {10, 17}, 0, none, STATUS_OUT_OF_RANGE, false},
      });
  EXPECT_EQ(Px_RadialBlurBitmap(nullptr, 8, 5, {0, 0}, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_RadialBlurBitmap(nullptr, 8, 5, {0, 0}, 0), STATUS_BAD_BITMAP);
}

TEST(ZoomBlur, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  RunChecks(
      Px_ZoomBlurBitmap,
      {
          {"unallocated before the flags",
           8,
           5,
           {10, 8},
           1,
           pxtest::Unallocate,
           STATUS_BAD_BITMAP,
           false},
          {"flags before the struct size",
           8,
           5,
           {10, 8},
           1,
           [](TestBitmap& b) { b->StructSize = 175; },
           STATUS_BAD_PARAMETER,
           false},
          {"strength 101 even with length below 2",
           1,
           101,
           {10, 8},
           0,
           none,
           STATUS_OUT_OF_RANGE,
           false},
          {"strength -1 (unsigned: huge)", 1, -1, {10, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
          {"length 1", 1, 100, {99, 99}, 0, none, STATUS_OK, false},
          {"strength 0 still blurs", 8, 0, {10, 8}, 0, none, STATUS_OK, true},
          {"empty rectangle", 8, 5, {99, 99}, 0, pxtest::EmptyRegion, STATUS_EMPTY_RECT, false},
          {"centre one pixel above and left", 8, 5, {-1, -1}, 0, none, STATUS_OK, true},
          {"centre on the right and bottom edge", 8, 5, {20, 16}, 0, none, STATUS_OK, true},
          {"centre two pixels right", 8, 5, {21, 8}, 0, none, STATUS_OUT_OF_RANGE, false},
      });
  EXPECT_EQ(Px_ZoomBlurBitmap(nullptr, 8, 5, {0, 0}, 1), STATUS_BAD_BITMAP);
}

struct Pixel {
  int x, y, expected;
};

// 9 x 1 gray, level 20x, centre (4, 0): dxMax 5, dyMax 1, R = trunc(sqrt 26) = 5. One row is a
// whole-bitmap window.
// Radial, length 5 (q = 1), strength 1000: theta = atan2(1000, 1) = 1.56980.
//   (8, 0): r = 4, m = trunc(4 x 5/5 + 0.5) = 4, step theta/4, start -4 x theta/10 = -0.62792;
//   angles -0.628 -0.235 0.157 0.549, columns trunc(4 + 4 cos a + 0.5) = 7 8 8 7: 600 / 4 = 150.
//   (6, 0): r = 2, m = 2, angles -0.314 0.471, columns 6 6: unchanged, 120.
//   (0, 0): phi = pi, angles 2.514 2.906 3.299 3.691, columns 1 0 0 1: 40 / 4 = 10.
// Sliding window: 7 x 30 gray, level 3x + 7y, centre (3, 15): R = trunc(sqrt(16 + 225)) = 15,
// length 4 (q = 3), strength 1: theta = atan2(1, 3) = 0.32175, t = trunc(15 sin theta) = 4,
// W = 9 rows.
//   (6, 15): r = 3, m = trunc(3 x 4/15 + 0.5) = 1: the one sample at angle -theta/8 is (6, 15).
//   (0, 29): r = 14, m = 4: samples (2, 29) (1, 29) (0, 29) (0, 28), the rows below the bitmap
//   repeating row 29: (209 + 206 + 203 + 196) / 4 = 203.
//   (5, 2): r = 13, m = 3: samples (3, 2) (5, 2) (6, 2): (23 + 29 + 32) / 3 = 28.
TEST(RadialBlur, ArcSamplesWorkedByHand) {
  {
    TestBitmap b(9, 1, 8);
    FillGray(b, [](int x, int) { return 20 * x; });
    ASSERT_EQ(Px_RadialBlurBitmap(b.get(), 5, 1000, {4, 0}, 0), STATUS_OK);
    for (const Pixel& p : {Pixel{8, 0, 150}, Pixel{6, 0, 120}, Pixel{0, 0, 10}, Pixel{4, 0, 80}})
      EXPECT_EQ(Gray(b, p.x, p.y), p.expected) << p.x;
  }
  {
    TestBitmap b(7, 30, 8);
    FillGray(b, [](int x, int y) { return 3 * x + 7 * y; });
    ASSERT_EQ(Px_RadialBlurBitmap(b.get(), 4, 1, {3, 15}, 0), STATUS_OK);
    for (const Pixel& p : {Pixel{6, 15, 123}, Pixel{0, 29, 203}, Pixel{5, 2, 28}})
      EXPECT_EQ(Gray(b, p.x, p.y), p.expected) << p.x << ", " << p.y;
  }
}

// The same 9 x 1 picture, zoom length 4 (n = 4, K = 2): direction 0 has the offsets (0, 0),
// (1, 0), (-1, 0), (0, 0).
//   (8, 0), strength 0: d = 4, m = trunc(4 x 4/5) = 3, columns 8, 7 and 9 held to 8:
//   460 / 3 = 153. (0, 0): direction 180, offsets (0, 0) (-1, 0) (1, 0), columns 0 1 0: 6.
//   (8, 0), strength 100 (s = 10): scale = 4 x 10/5 + 1 = 9, columns 8, 8 - 9 held to 0, 8:
//   320 / 3 = 106.
// Sliding: 7 x 40 gray, level 3x + 7y, centre (3, 20): R = trunc(sqrt(16 + 400)) = 20,
// length 6, strength 15 (s = 1.5): t = (1 + 1) x 6 = 12, W = 25 rows.
//   (0, 29): direction 108, d = 9.49, m = 2, scale 1.712: offsets (0, 0) and (0, 1), rows 29 and
//   29 - trunc(1.712) = 28: (203 + 196) / 2 = 199.
//   (5, 2): direction 277, d = 18.1, m = 5, scale 2.358: rows 2, 2 + 2, 2 - 2, 2 + 4 and 2 - 4
//   held to the repeated row 0: (29 + 43 + 15 + 57 + 15) / 5 = 31.
TEST(ZoomBlur, LineSamplesWorkedByHand) {
  for (const auto& c : {std::pair{0, Pixel{8, 0, 153}}, std::pair{0, Pixel{0, 0, 6}},
                        std::pair{100, Pixel{8, 0, 106}}}) {
    TestBitmap b(9, 1, 8);
    FillGray(b, [](int x, int) { return 20 * x; });
    ASSERT_EQ(Px_ZoomBlurBitmap(b.get(), 4, c.first, {4, 0}, 0), STATUS_OK);
    EXPECT_EQ(Gray(b, c.second.x, c.second.y), c.second.expected) << c.first;
    EXPECT_EQ(Gray(b, 4, 0), 80) << "the centre keeps its value";
  }
  TestBitmap b(7, 40, 8);
  FillGray(b, [](int x, int y) { return 3 * x + 7 * y; });
  ASSERT_EQ(Px_ZoomBlurBitmap(b.get(), 6, 15, {3, 20}, 0), STATUS_OK);
  for (const Pixel& p : {Pixel{0, 29, 199}, Pixel{5, 2, 31}})
    EXPECT_EQ(Gray(b, p.x, p.y), p.expected) << p.x << ", " << p.y;
}

// ---- every pixel against the sampling law, rows in bitmap terms -----------------------------

struct Law {
  int w, h, channels;
  RECT rect;
  int cx, cy;
  int64_t R;
  std::vector<uint16_t> in;  // samples, 8-bit values at 8 bits
  uint16_t At(int64_t x, int64_t y, int c) const {
    return in[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * channels + c];
  }
};

int64_t Radius(const RECT& r, int cx, int cy) {
  const int64_t dx = std::max(r.right - cx, cx - r.left), dy = std::max(r.bottom - cy, cy - r.top);
  return std::max<int64_t>(1,
                           static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy))));
}

// A window row index of the output row y turned into a bitmap row: whole windows index the
// bitmap itself, sliding ones start t rows above y and repeat the edge rows.
int64_t BitmapRowOf(int64_t windowRow, int y, int64_t t, bool whole, int h) {
  return whole ? windowRow : std::clamp<int64_t>(y - t + windowRow, 0, h - 1);
}

std::vector<uint16_t> RadialLaw(const Law& L, uint32_t length, int32_t strength) {
  std::vector<uint16_t> out = L.in;
  uint64_t n = length, q = static_cast<uint64_t>(L.R) / n;
  if (q == 0) {
    n = static_cast<uint64_t>(L.R);
    q = 1;
  }
  const double theta = std::atan2(static_cast<double>(strength), static_cast<double>(q));
  const int64_t t = static_cast<int64_t>(L.R * std::sin(theta));
  const bool whole = 2 * t + 1 >= L.h;
  const int64_t W = whole ? L.h : 2 * t + 1;
  for (int y = L.rect.top; y < L.rect.bottom; ++y)
    for (int x = L.rect.left; x < L.rect.right; ++x) {
      const int64_t ri = whole ? y : t;
      const int dx = x - L.cx, dy = y - L.cy;
      double phi = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
      if (phi < 0) phi += 6.283185307;
      const int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      const uint32_t m = static_cast<uint32_t>(r * (static_cast<double>(n) / L.R) + 0.5);
      if (m == 0) continue;
      const double step = theta / m, start = phi - m * ((theta * 0.5) / n);
      for (int c = 0; c < L.channels; ++c) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < m; ++i) {
          const double a = start + i * step;
          const double sx = L.cx + r * std::cos(a), sy = (ri - dy) + r * std::sin(a);
          const int64_t col =
              sx < 0 ? 0 : std::min<int64_t>(static_cast<int64_t>(sx + 0.5), L.w - 1);
          const int64_t row = sy < 0 ? 0 : static_cast<int64_t>(std::min(sy + 0.5, W - 1.0));
          sum += L.At(col, BitmapRowOf(row, y, t, whole, L.h), c);
        }
        out[(static_cast<size_t>(y) * L.w + x) * L.channels + c] = static_cast<uint16_t>(sum / m);
      }
    }
  return out;
}

std::vector<uint16_t> ZoomLaw(const Law& L, uint32_t length, int32_t strength) {
  std::vector<uint16_t> out = L.in;
  const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(length, L.R));
  const double s = strength / 10.0;
  const int64_t t = (static_cast<int64_t>(s) + 1) * n;
  const bool whole = 2 * t + 1 >= L.h;
  const int64_t W = whole ? L.h : 2 * t + 1;
  for (int y = L.rect.top; y < L.rect.bottom; ++y)
    for (int x = L.rect.left; x < L.rect.right; ++x) {
      const int64_t ri = whole ? y : t;
      const int dx = x - L.cx, dy = y - L.cy;
      const double phi = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
      int deg = phi >= 0 ? static_cast<int>(phi * 57.29577951471995)
                         : 360 - static_cast<int>(phi * -57.29577951471995);
      if (deg == 360) deg = 0;
      const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
      const uint32_t m = static_cast<uint32_t>(d * (static_cast<double>(n) / L.R));
      if (m == 0) continue;
      const double scale = d * (s / L.R) + 1.0;
      const double angle = deg * 0.017453292519444445;
      for (int c = 0; c < L.channels; ++c) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < m; ++i) {
          // Offset i: 0 the pixel, then k = (i + 1) / 2 one way (odd i) or the other (even i),
          // and (0, 0) past the last whole step.
          const uint32_t k = (i + 1) / 2;
          int64_t ox = 0, oy = 0;
          if (k < (n >> 1)) {
            auto round = [](double v) { return static_cast<int64_t>(v >= 0 ? v + 0.5 : v - 0.5); };
            ox = round(k * std::cos(angle));
            oy = round(k * std::sin(angle));
            if (i % 2 == 0) ox = -ox, oy = -oy;
          }
          int64_t col, row;
          if (s != 0) {
            col = x - static_cast<int64_t>(ox * scale);
            row = ri + static_cast<int64_t>(-oy * scale);
          } else {
            col = x - ox;
            row = ri - oy;
          }
          col = std::clamp<int64_t>(col, 0, L.w - 1);
          row = std::clamp<int64_t>(row, 0, W - 1);
          sum += L.At(col, BitmapRowOf(row, y, t, whole, L.h), c);
        }
        out[(static_cast<size_t>(y) * L.w + x) * L.channels + c] = static_cast<uint16_t>(sum / m);
      }
    }
  return out;
}

std::vector<uint16_t> Samples(TestBitmap& b) {
  const std::vector<uint8_t> bytes = b.Snapshot();
  std::vector<uint16_t> v;
  if (b->BitsPerPixel == 48) {
    v.resize(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), bytes.size());
  } else {
    v.assign(bytes.begin(), bytes.end());
  }
  return v;
}

// Whole-bitmap and sliding windows (the same law with rows counted in the bitmap), the centre
// inside, on the corner and one pixel outside, a region rectangle, gray and 48-bit colour.
TEST(RadialAndZoomBlur, EveryPixelFollowsTheLaw) {
  const struct {
    int w, h, bpp;
    POINT centre;
    uint32_t length;
    int32_t strength;
    bool region;
  } cases[] = {
      {17, 13, 8, {8, 6}, 12, 3, false},   {15, 60, 8, {7, 30}, 6, 1, false},
      {15, 60, 48, {-1, 60}, 9, 2, false}, {21, 50, 8, {20, 0}, 30, 40, false},
      {24, 70, 8, {12, 40}, 5, 0, true},   {24, 70, 48, {2, 10}, 7, 10, true},
  };
  for (const auto& c : cases) {
    TestBitmap b(c.w, c.h, c.bpp);
    b.FillPattern(5);
    Law L{c.w, c.h, c.bpp == 8 ? 1 : 3, {0, 0, c.w, c.h}, c.centre.x, c.centre.y, 0, Samples(b)};
    if (c.region) {
      L.rect = RECT{3, 5, c.w - 4, c.h - 7};
      ASSERT_EQ(PxSetRegionRect(b.get(), &L.rect), STATUS_OK);
    }
    L.R = Radius(L.rect, L.cx, L.cy);
    for (bool zoom : {false, true}) {
      SCOPED_TRACE(std::string(zoom ? "zoom " : "radial ") + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + " bpp " + std::to_string(c.bpp) + " strength " +
                   std::to_string(c.strength));
      TestBitmap run(c.w, c.h, c.bpp);
      run.FillPattern(5);
      if (c.region) {
        ASSERT_EQ(PxSetRegionRect(run.get(), &L.rect), STATUS_OK);
      }
      if (zoom) {
        ASSERT_EQ(Px_ZoomBlurBitmap(run.get(), c.length, c.strength, c.centre, 0), STATUS_OK);
        EXPECT_EQ(Samples(run), ZoomLaw(L, c.length, c.strength));
      } else if (c.strength > 0) {
        ASSERT_EQ(Px_RadialBlurBitmap(run.get(), c.length, c.strength, c.centre, 0), STATUS_OK);
        EXPECT_EQ(Samples(run), RadialLaw(L, c.length, c.strength));
      }
    }
  }
}

// A length beyond the far radius is the far radius.
TEST(RadialAndZoomBlur, LengthBeyondTheFarRadius) {
  for (BlurFn blur : {Px_RadialBlurBitmap, Px_ZoomBlurBitmap}) {
    TestBitmap a(19, 15, 24), b(19, 15, 24);
    a.FillPattern(7);
    b.FillPattern(7);
    // R = trunc(sqrt(10^2 + 8^2)) = 12 from the centre (9, 7).
    ASSERT_EQ(blur(a.get(), 12, 4, {9, 7}, 0), STATUS_OK);
    ASSERT_EQ(blur(b.get(), 5000, 4, {9, 7}, 0), STATUS_OK);
    EXPECT_EQ(a.Snapshot(), b.Snapshot());
    EXPECT_NE(a.Snapshot(), [] {
      TestBitmap c(19, 15, 24);
      c.FillPattern(7);
      return c.Snapshot();
    }());
  }
}

// The far radius of a picture wider than 46341 pixels: its squares do not fit in 32 bits. A
// 50000 x 1 row of alternating 0 and 255 around the centre (-1, 0) has R = trunc(sqrt(50001^2 +
// 1)) = 50001, so a length of 4 takes m = trunc((x + 1) x 4 / 50001) samples: 0 or 1 (the pixel)
// up to x = 24999, 2 (x, x - 1) from 25000, 3 (x, x - 1, x + 1 held to the last column) from
// 37500. A radius wrapped in 32 bits comes out 0, is held to 1, and leaves the row unchanged.
TEST(ZoomBlur, FarRadiusOfAVeryWidePicture) {
  TestBitmap b(50000, 1, 8);
  FillGray(b, [](int x, int) { return x % 2 ? 255 : 0; });
  ASSERT_EQ(Px_ZoomBlurBitmap(b.get(), 4, 0, {-1, 0}, 0), STATUS_OK);
  const struct {
    int x, expected;
  } cases[] = {
      {12499, 255}, {24999, 255},  // m = 0 or 1
      {25000, 127}, {30001, 127},  // (0 + 255) / 2, (255 + 0) / 2
      {37499, 127},                // m = 2 up to d = 37500
      {37501, 85},                 // (255 + 0 + 0) / 3
      {49998, 170},                // (0 + 255 + 255) / 3
      {49999, 170},                // (255 + 0 + 255) / 3, x + 1 held to the last column
  };
  for (const auto& c : cases) EXPECT_EQ(Gray(b, c.x, 0), c.expected) << c.x;
}

// The window is 2t + 1 rows of a tall picture, never the picture: radial t = trunc(R sin theta),
// zoom t = (trunc(s) + 1) n. The tracker's peak stays near that many rows.
TEST(RadialAndZoomBlur, WindowHoldsOnlyTheRowsASampleReaches) {
  const int w = 40, h = 1500;
  const size_t rowBytes = w * 3;
  const struct {
    BlurFn blur;
    uint32_t length;
    int32_t strength;
    size_t rows;
  } cases[] = {
      // R = trunc(sqrt(20^2 + 750^2)) = 750, q = 750 / 75 = 10, theta = atan2(1, 10),
      // t = trunc(750 x 0.0995) = 74.
      {Px_RadialBlurBitmap, 75, 1, 2 * 74 + 1},
      // t = (trunc(0.5) + 1) x 30 = 30.
      {Px_ZoomBlurBitmap, 30, 5, 61},
  };
  for (const auto& c : cases) {
    TestBitmap b(w, h, 24);
    b.FillPattern();
    PxResetPeakAllocationBytes();
    const size_t base = PxLiveAllocationBytes();
    ASSERT_EQ(c.blur(b.get(), c.length, c.strength, {w / 2, h / 2}, 0), STATUS_OK);
    const size_t peak = PxPeakAllocationBytes() - base;
    const size_t window = c.rows * (rowBytes + 12);
    EXPECT_GE(peak, window);
    // The window plus small tables (the zoom's 360 directions of n offsets), far below the
    // picture's 1500 rows.
    EXPECT_LT(peak, window + 360 * c.length * 8 + 4096) << c.rows;
  }
}

}  // namespace
