// Wind: check order, the directions (the trail lies downwind of a bright pixel), every pixel
// against the lane law with the lane lengths the generator gives, opacity 0 keeping a pixel
// whose own value is the brightest, and lengths beyond anything the generator can draw.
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

TEST(Wind, ChecksInOrder) {
  struct Case {
    const char* what;
    uint32_t length;
    int32_t angle;
    uint32_t opacity;
    int32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const Case cases[] = {
      {"flags first", 0, 99999, 999, 1, [](TestBitmap& b) { b->StructSize = 1; },
       STATUS_BAD_PARAMETER, false},
      {"struct size", 10, 0, 50, 0, [](TestBitmap& b) { b->StructSize = 175; },
       STATUS_BAD_STRUCT_SIZE, false},
      {"storage before the arguments", 0, 0, 50, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE,
       false},
      {"length 0", 0, 0, 50, 0, none, STATUS_BAD_PARAMETER, false},
      {"angle -36001", 10, -36001, 50, 0, none, STATUS_BAD_PARAMETER, false},
      {"angle 36001", 10, 36001, 50, 0, none, STATUS_BAD_PARAMETER, false},
      {"opacity 101 before the short length", 2, 0, 101, 0, none, STATUS_BAD_PARAMETER, false},
      {"length 2 changes nothing", 2, 0, 100, 0, none, STATUS_OK, false},
      {"length 1 changes nothing", 1, 0, 100, 0, none, STATUS_OK, false},
      {"no allocated test: the worker's open refuses", 10, 0, 50, 0, pxtest::Unallocate,
       STATUS_BAD_BITMAP, false},
      {"angle -36000", 10, -36000, 100, 0, none, STATUS_OK, true},
      {"angle 36000", 10, 36000, 100, 0, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_WindBitmap(b.get(), c.length, c.angle, c.opacity, c.flags), c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b->ViewPerspective, 6);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_WindBitmap(nullptr, 10, 0, 50, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_WindBitmap(nullptr, 10, 0, 50, 0), STATUS_BAD_BITMAP);
}

// A bright pixel on a dark ground leaves its trail downwind: to the right for angle 0 and 36000,
// to the left for 18000, upwards for 9000, downwards for 27000 (and -9000). Opacity 100 and a
// length of 6 (lanes of 1 to 6): every changed pixel lies on the downwind side within 5 pixels.
TEST(Wind, TrailsRunDownwind) {
  const struct {
    int32_t angle;
    int dx, dy;  // downwind
  } cases[] = {{0, 1, 0},     {36000, 1, 0}, {18000, -1, 0}, {9000, 0, -1},
               {27000, 0, 1}, {-9000, 0, 1}, {-18000, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    TestBitmap b(21, 21, 8);
    FillGray(b, [](int x, int y) { return x == 10 && y == 10 ? 250 : 20; });
    PxSeedRandom(3);
    ASSERT_EQ(Px_WindBitmap(b.get(), 6, c.angle, 100, 0), STATUS_OK);
    int trail = 0;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) {
        const int v = Gray(b, x, y);
        if (v <= 21) continue;  // the ground (a blend may lose a level)
        const int along = (x - 10) * c.dx + (y - 10) * c.dy;
        const int across = (x - 10) * c.dy - (y - 10) * c.dx;
        EXPECT_TRUE(along >= 0 && along <= 5 && std::abs(across) <= 1)
            << x << ", " << y << " = " << v;
        trail += along > 0;
      }
    EXPECT_GT(trail, 0) << "no trail at all";
  }
}

// ---- every pixel against the lane law -----------------------------------------------------

uint32_t NextRand(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
}

std::vector<uint16_t> WindLaw(const std::vector<uint16_t>& in, int W, int H, int channels,
                              uint32_t length, int32_t angle, uint32_t opacity, uint32_t seed,
                              const RECT& rect) {
  const int32_t a = angle < 0 ? angle + 36000 : angle;
  const int32_t A = a == 0 ? -18000 : a + 18000;
  const double theta = A * 3.1415926535 / 18000;
  const double sn = std::sin(theta), cs = std::cos(theta);
  const int64_t E = static_cast<int64_t>(std::fabs(cs) * H + std::fabs(sn) * W) + 3;
  std::vector<uint32_t> lane(static_cast<size_t>(E + 1));
  for (auto& l : lane) l = NextRand(seed) % length + 1;
  const double K = static_cast<double>(static_cast<int64_t>(
                       (std::fabs((W - 1) * sn) + std::fabs(H * cs) - H) * 0.5 + H / 2)) +
                   1;
  auto pct = [&](uint32_t i, uint32_t j) -> uint32_t {
    if (opacity >= 100 || i == 0) return 0;
    return static_cast<uint32_t>((j * 100.0) / ((i * 100.0) / (100.0 - opacity)));
  };
  auto at = [&](int64_t x, int64_t y, int c) {
    x = std::clamp<int64_t>(x, 0, W - 1);
    y = std::clamp<int64_t>(y, 0, H - 1);
    return static_cast<uint32_t>(in[(static_cast<size_t>(y) * W + x) * channels + c]);
  };
  const int bright = channels == 1 ? 0 : 1;
  std::vector<uint16_t> out = in;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const double p = (x - W / 2) * sn + ((y - H / 2) * cs + K);
      const int64_t i = static_cast<int64_t>(p);
      const double f = std::fabs(p) - std::trunc(std::fabs(p));
      const uint32_t L1 = lane[static_cast<size_t>(i)], L2 = lane[static_cast<size_t>(i + 1)];
      const uint32_t lmax = std::max(L1, L2), lmin = std::min(L1, L2);
      uint32_t best = 0, bestK = 0, shortK = 0;
      for (uint32_t k = 0; k < lmax; ++k) {
        const int64_t sx = x + static_cast<int64_t>(k * cs);
        // The view row trunc(k x -sin) from the middle, in bitmap rows.
        const int64_t row = y + static_cast<int64_t>(k * (sn * -1.0));
        const uint32_t v = at(sx, row, bright);
        if (k == 0 || v >= best) {
          best = v;
          bestK = k;
        }
        if (k + 1 == lmin) shortK = bestK;
      }
      auto sample = [&](uint32_t k, int c) {
        return at(x + static_cast<int64_t>(k * cs), y + static_cast<int64_t>(k * (sn * -1.0)), c);
      };
      for (int c = 0; c < channels; ++c) {
        const uint32_t z = at(x, y, c);
        const uint32_t pl = pct(lmax, bestK), ps = pct(lmin, shortK);
        const uint32_t lng = (sample(bestK, c) * (100 - pl) + z * pl) / 100;
        const uint32_t sht = (sample(shortK, c) * (100 - ps) + z * ps) / 100;
        const uint32_t vi = L1 >= L2 ? lng : sht, vn = L1 >= L2 ? sht : lng;
        out[(static_cast<size_t>(y) * W + x) * channels + c] =
            static_cast<uint16_t>(vi * (1.0 - f) + vn * f);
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

TEST(Wind, EveryPixelFollowsTheLaneLaw) {
  const struct {
    int w, h, bpp;
    uint32_t length;
    int32_t angle;
    uint32_t opacity;
    bool region;
  } cases[] = {
      {23, 17, 8, 6, 0, 100, false},    {23, 17, 24, 9, 3000, 60, false},
      {19, 25, 48, 12, 9000, 0, false}, {19, 25, 24, 5, -13500, 35, true},
      {30, 12, 8, 20, 27000, 80, true}, {15, 15, 48, 4, 18000, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpp) + " bits, angle " + std::to_string(c.angle) + ", opacity " +
                 std::to_string(c.opacity));
    TestBitmap b(c.w, c.h, c.bpp);
    b.FillPattern(9);
    RECT rect{0, 0, c.w, c.h};
    if (c.region) {
      rect = RECT{2, 3, c.w - 3, c.h - 2};
      ASSERT_EQ(PxSetRegionRect(b.get(), &rect), STATUS_OK);
    }
    const std::vector<uint16_t> in = Samples(b);
    PxSeedRandom(77);
    ASSERT_EQ(Px_WindBitmap(b.get(), c.length, c.angle, c.opacity, 0), STATUS_OK);
    EXPECT_EQ(Samples(b),
              WindLaw(in, c.w, c.h, c.bpp == 8 ? 1 : 3, c.length, c.angle, c.opacity, 77, rect));
  }
}

// Opacity 0: a pixel brighter than everything upwind keeps its value exactly; one whose brightest
// sample lies j pixels away keeps j x 100 / i percent of its own colour. Here a ramp that rises
// with the wind (angle 0: upwind is to the left, so every pixel is the brightest of its streak).
TEST(Wind, OpacityZeroKeepsTheBrightestPixels) {
  TestBitmap b(30, 6, 8);
  FillGray(b, [](int x, int) { return 10 + 8 * x; });
  const std::vector<uint8_t> before = b.Snapshot();
  ASSERT_EQ(Px_WindBitmap(b.get(), 10, 0, 0, 0), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], before[i], 1) << i;
}

// Lengths the generator can never reach: its values stop at 32767, so no streak is longer than
// 32768 and neither 2 x length + 3 nor (length + 1)^2 may size anything. The picture is blown
// as with length 32768 and the same lane draws.
TEST(Wind, LengthsBeyondAnyStreak) {
  TestBitmap a(6, 5, 8), b(6, 5, 8);
  a.FillPattern(2);
  b.FillPattern(2);
  PxSeedRandom(5);
  PxResetPeakAllocationBytes();
  const size_t base = PxLiveAllocationBytes();
  ASSERT_EQ(Px_WindBitmap(a.get(), 4294967295u, 4500, 100, 0), STATUS_OK);
  // 65539 rows of 6 + 4 bytes and their pointers: no table of (length + 1)^2.
  EXPECT_LT(PxPeakAllocationBytes() - base, 65539u * (10 + 8 + 8) + 65536u * 8 + 8192);
  PxSeedRandom(5);
  const std::vector<uint16_t> in = Samples(b);
  EXPECT_EQ(Samples(a), WindLaw(in, 6, 5, 1, 4294967295u, 4500, 100, 5, RECT{0, 0, 6, 5}));
}

}  // namespace
