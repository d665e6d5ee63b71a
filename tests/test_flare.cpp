// Lens flare: the direct and reduced paths, brightness 0, the centre test without allowance,
// rings that never darken, and the two depths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

int32_t Flare(TestBitmap& b, POINT center, uint32_t brightness, uint32_t type,
              COLORREF color = 0x3060FF) {
  PxSeedRandom(99);
  return Px_LensFlareBitmap(b.get(), center, brightness, type, color);
}

// Brightness 0 makes every element colour, glow radius and ray weight 0: on both paths the
// picture keeps its values.
TEST(LensFlare, BrightnessZeroKeepsThePicture) {
  const struct { int32_t w, h; } sizes[] = {{40, 30}, {520, 3}, {600, 20}, {5, 700}};
  for (const auto& s : sizes) {
    for (uint32_t type : {0u, 1u, 2u}) {
      TestBitmap b(s.w, s.h, 24);
      b.FillPattern(7);
      const std::vector<uint8_t> before = b.Snapshot();
      ASSERT_EQ(Flare(b, POINT{s.w / 3, s.h / 2}, 0, type), STATUS_OK);
      EXPECT_EQ(b.Snapshot(), before) << s.w << "x" << s.h << " type " << type;
    }
  }
}

// The flare only adds light: no sample ends darker than it was, the centres of type 2's narrow
// rings included (where the law's ring weight 1 - 0.12 t would fall below 0), on both paths.
TEST(LensFlare, NeverDarkens) {
  for (auto size : {std::pair{300, 200}, std::pair{700, 90}}) {
    for (uint32_t type : {0u, 1u, 2u}) {
      TestBitmap b(size.first, size.second, 8);
      FillGray(b, [](int x, int y) { return 60 + (x + y) % 100; });
      const std::vector<uint8_t> before = b.Snapshot();
      ASSERT_EQ(Flare(b, POINT{size.first / 4, size.second / 3}, 100, type), STATUS_OK);
      const std::vector<uint8_t> after = b.Snapshot();
      int lighter = 0;
      for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_GE(after[i], before[i]) << "type " << type << " sample " << i;
        lighter += after[i] > before[i];
      }
      EXPECT_GT(lighter, static_cast<int>(before.size() / 20)) << "type " << type;
    }
  }
}

// 520 x 520 is painted directly and 521 x 10 on a 520 x 10 bitmap (10 x 520 / 521 + 0.5 = 10),
// enlarged and screened over; a 2000 x 1 picture, whose reduced height would round to 0, still
// gets its flare on a 520 x 1 bitmap. Each lights its own black picture around the flare point.
TEST(LensFlare, DirectAndReducedPaths) {
  const struct { int32_t w, h; } sizes[] = {{520, 520}, {521, 10}, {2000, 1}, {1040, 700}};
  for (const auto& s : sizes) {
    TestBitmap b(s.w, s.h, 24);
    const POINT at{s.w / 3, s.h / 2};
    ASSERT_EQ(Flare(b, at, 100, 0), STATUS_OK) << s.w << "x" << s.h;
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
    PxBitmapGetRow(b.get(), at.y, row.data());
    EXPECT_GT(row[static_cast<size_t>(at.x) * 3], 200)
        << "the glow at the flare point, " << s.w << "x" << s.h;
  }
}

// The reduced path paints what the direct path paints, at the reduced size: a 1040 x 1040 black
// picture lit on a 520 x 520 bitmap, shrunk back to 520, matches the 520 x 520 direct flare with
// the same brightness wherever the rays (drawn at full size, at random) do not reach.
TEST(LensFlare, ReducedPathMatchesTheDirectOne) {
  TestBitmap direct(520, 520, 24), reduced(1040, 1040, 24);
  ASSERT_EQ(Flare(direct, POINT{150, 200}, 100, 1), STATUS_OK);
  ASSERT_EQ(Flare(reduced, POINT{300, 400}, 100, 1), STATUS_OK);
  ASSERT_EQ(ResizeBitmap(reduced.get(), 520, 520, 0), STATUS_OK);
  const std::vector<uint8_t> a = direct.Snapshot(), b = reduced.Snapshot();
  // Far from the flare point, beyond every ray (0.35 of the width): the discs along the axis.
  int compared = 0, worst = 0;
  for (int y = 0; y < 520; ++y)
    for (int x = 0; x < 520; ++x) {
      const double d = std::hypot(x - 150.0, y - 200.0);
      if (d < 0.36 * 1040 / 2 + 4) continue;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * 520 + x) * 3 + c;
        worst = std::max(worst, std::abs(a[i] - b[i]));
        ++compared;
      }
    }
  EXPECT_GT(compared, 100000);
  EXPECT_LE(worst, 24);
}

TEST(LensFlare, ChecksAndTheCentreTest) {
  TestBitmap b(30, 20, 24);
  b.FillPattern(3);
  const std::vector<uint8_t> before = b.Snapshot();
  EXPECT_EQ(Flare(b, POINT{30, 5}, 100, 0), STATUS_BAD_PARAMETER) << "on the right edge";
  EXPECT_EQ(Flare(b, POINT{5, 20}, 100, 0), STATUS_BAD_PARAMETER) << "on the bottom edge";
  EXPECT_EQ(Flare(b, POINT{-1, 5}, 100, 0), STATUS_BAD_PARAMETER) << "one left";
  EXPECT_EQ(Flare(b, POINT{5, 5}, 100, 3), STATUS_BAD_PARAMETER) << "type 3";
  EXPECT_EQ(b.Snapshot(), before);
  EXPECT_EQ(Flare(b, POINT{29, 19}, 100, 0), STATUS_OK) << "the last pixel";
  EXPECT_EQ(Flare(b, POINT{0, 0}, 100, 2), STATUS_OK) << "the first pixel";
}

// The two depths paint the same flare: 8-bit and 16-bit twins agree within the steps the 8-bit
// blend truncates at each element.
TEST(LensFlare, SixteenBitRowsMatchEightBit) {
  for (auto size : {std::pair{120, 80}, std::pair{800, 60}}) {
    TestBitmap b8(size.first, size.second, 24), b16(size.first, size.second, 48);
    pxtest::FillTwins(b8, b16, 2);
    ASSERT_EQ(Flare(b8, POINT{size.first / 2, size.second / 3}, 120, 2), STATUS_OK);
    ASSERT_EQ(Flare(b16, POINT{size.first / 2, size.second / 3}, 120, 2), STATUS_OK);
    pxtest::ExpectSameGeometry(b8, b16, 12);
  }
}

}  // namespace
