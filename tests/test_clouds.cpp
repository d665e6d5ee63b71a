// Clouds: the check order, the noise field against a reference drawn from the seeded generator,
// the lattice points where every octave is 0, the blend modes worked by hand, both depths, gray
// and colour rows, regions and the zero-octave and zero-frequency fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::Gray16;
using pxtest::TestBitmap;

namespace {

struct CloudsCall {
  uint32_t seed = 5, frequency = 3, octaves = 3, opacity = 100;
  COLORREF color1 = 0x000000, color2 = 0xFFFFFF;
  uint32_t blendMode = 0;
  int32_t Run(BitmapRecord* b) const {
    return Px_CloudsBitmap(b, seed, frequency, octaves, opacity, color1, color2, blendMode);
  }
};

// The noise law written out plainly, drawing from the same generator: V at rectangle
// coordinates (x, y) of a rectangle whose larger side is `size`.
class ReferenceNoise {
 public:
  ReferenceNoise(uint32_t seed, uint32_t frequency, uint32_t octaves, int size)
      : frequency_(frequency), octaves_(octaves), size_(size) {
    pxfx::Srand(seed);
    for (int i = 0; i < 512; ++i) {
      p_[i] = pxfx::Rand() & 511;
      double g0, g1;
      do {
        g0 = ((pxfx::Rand() & 1023) - 512) * 0.001953125;
        g1 = ((pxfx::Rand() & 1023) - 512) * 0.001953125;
      } while (g0 * g0 + g1 * g1 > 1.0 || g0 * g0 + g1 * g1 == 0.0);
      const double len = std::sqrt(g0 * g0 + g1 * g1);
      g_[i][0] = g0 / len;
      g_[i][1] = g1 / len;
    }
    for (int i = 0; i < 514; ++i) {
      p_[512 + i] = p_[i];
      g_[512 + i][0] = g_[i][0];
      g_[512 + i][1] = g_[i][1];
    }
  }

  double V(int x, int y) const {
    double sum = 0;
    for (uint32_t i = 0; i < octaves_; ++i) {
      const double scale = std::pow(2.0, i);
      const Axis ax = AxisAt(i, x), ay = AxisAt(i, y);
      const double* g00 = g_[p_[ax.b0 + p_[ay.b0]]];
      const double* g01 = g_[p_[ax.b0 + p_[ay.b1]]];
      const double* g10 = g_[p_[p_[ay.b0] + ax.b1]];
      const double* g11 = g_[p_[ax.b1 + p_[ay.b1]]];
      const double d00 = g00[0] * ax.f + g00[1] * ay.f;
      const double d01 = g01[0] * ax.f + g01[1] * (ay.f - 1);
      const double d10 = g10[0] * (ax.f - 1) + g10[1] * ay.f;
      const double d11 = g11[0] * (ax.f - 1) + g11[1] * (ay.f - 1);
      sum +=
          (d00 * ay.w0 * ax.w0 + d01 * ay.w1 * ax.w0 + d10 * ay.w0 * ax.w1 + d11 * ay.w1 * ax.w1) /
          scale;
    }
    return (sum + 0.94) * 0.58;
  }
  // What the replace mode from black to white stores on an 8-bit gray row.
  int Gray8(int x, int y) const {
    const double n = std::floor(V(x, y) * 255);
    return n < 0 ? 0 : n > 255 ? 255 : static_cast<int>(n);
  }

 private:
  struct Axis {
    int b0, b1;
    double f, w0, w1;
  };
  Axis AxisAt(uint32_t octave, int c) const {
    const double t =
        static_cast<double>(c) / size_ * static_cast<double>((1u << octave) * frequency_);
    const int L = static_cast<int>(t);
    const double f = t - L;
    return {L & 511, (L + 1) & 511, f, (2 * std::fabs(f) - 3) * f * f + 1,
            (2 * std::fabs(f - 1) - 3) * (f - 1) * (f - 1) + 1};
  }
  uint32_t frequency_, octaves_;
  int size_;
  int p_[1026];
  double g_[1026][2];
};

TEST(Clouds, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, CloudsCall*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, CloudsCall*) {
         b->StructSize = 177;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before the arguments",
       [](BitmapRecord* b, CloudsCall* c) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         c->blendMode = 3;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"storage bit not examined", [](BitmapRecord* b, CloudsCall*) { b->Flags |= 0x200; },
       STATUS_OK},
      {"blend mode 3", [](BitmapRecord*, CloudsCall* c) { c->blendMode = 3; },
       STATUS_BAD_PARAMETER},
      {"blend mode compared unsigned",
       [](BitmapRecord*, CloudsCall* c) { c->blendMode = 0xFFFFFFFF; }, STATUS_BAD_PARAMETER},
      {"frequency 17", [](BitmapRecord*, CloudsCall* c) { c->frequency = 17; },
       STATUS_BAD_PARAMETER},
      {"octaves 17", [](BitmapRecord*, CloudsCall* c) { c->octaves = 17; }, STATUS_BAD_PARAMETER},
      {"opacity 101", [](BitmapRecord*, CloudsCall* c) { c->opacity = 101; }, STATUS_BAD_PARAMETER},
      {"largest values",
       [](BitmapRecord*, CloudsCall* c) {
         c->frequency = 16;
         c->octaves = 16;
         c->opacity = 100;
         c->blendMode = 2;
       },
       STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(12, 9, 24);
    const BitmapRecord saved = *b.get();
    CloudsCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected) << c.what;
    *b.get() = saved;
  }
  EXPECT_EQ(CloudsCall{}.Run(nullptr), STATUS_NULL_BITMAP);
}

// Every pixel of a 13 x 7 gray bitmap (S = 13) against the reference, for several fields: one
// octave, several, a high frequency whose cells wrap the 512-entry lattice.
TEST(Clouds, NoiseFollowsTheSeededField) {
  const struct {
    uint32_t seed, frequency, octaves;
  } fields[] = {{5, 3, 1}, {5, 3, 4}, {77, 1, 16}, {123456, 16, 6}};
  for (const auto& f : fields) {
    SCOPED_TRACE("seed " + std::to_string(f.seed) + " frequency " + std::to_string(f.frequency) +
                 " octaves " + std::to_string(f.octaves));
    TestBitmap b(13, 7, 8);
    CloudsCall call;
    call.seed = f.seed;
    call.frequency = f.frequency;
    call.octaves = f.octaves;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    const ReferenceNoise ref(f.seed, f.frequency, f.octaves, 13);
    int varied = 0;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        EXPECT_EQ(Gray(b, x, y), ref.Gray8(x, y)) << x << "," << y;
        varied += Gray(b, x, y) != 139;
      }
    EXPECT_GT(varied, 20);
  }
}

// Where every octave's fraction is 0 (lattice points) all four dot products vanish: with S = 8
// and frequency 2, columns and rows 0 and 4 are lattice points at every octave, and those
// pixels take (0 + 0.94) x 0.58 x 255 = 139.03 -> 139 whatever the seed.
TEST(Clouds, LatticePointsTakeTheMiddleValue) {
  for (uint32_t seed : {1u, 99u, 4000000000u}) {
    TestBitmap b(8, 8, 8);
    CloudsCall call;
    call.seed = seed;
    call.frequency = 2;
    call.octaves = 5;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (int y : {0, 4})
      for (int x : {0, 4})
        EXPECT_EQ(Gray(b, x, y), 139) << "seed " << seed << " at " << x << "," << y;
  }
}

TEST(Clouds, SameSeedSamePictureOtherSeedAnother) {
  auto render = [](uint32_t seed) {
    TestBitmap b(20, 11, 24);
    b.FillPattern(2);
    CloudsCall call;
    call.seed = seed;
    call.blendMode = 2;
    EXPECT_EQ(call.Run(b.get()), STATUS_OK);
    return b.Snapshot();
  };
  EXPECT_EQ(render(8), render(8));
  EXPECT_NE(render(8), render(9));
}

// frequency 0 or octaves 0 give the constant V = 0.5452: N = 139 (8 bits) or 35729 (16 bits).
// On top of a gray 200 ground (51400 at 16 bits), from black to white:
//   replace 139; difference D = 61: 61 (1 - 61/255) = 46.41 -> 46 at opacity 100,
//   46.41 x 0.5 + 30.5 = 53.70 -> 53 at 50; average (69.5 + 100) = 169.5 -> 169 at 100,
//   169.5 x 0.4 + 120 = 187.8 -> 187 at 40.
// 16 bits: replace 35729; difference D = 15671: 15671 (1 - 15671/65535) = 11923.6 -> 11923;
//   average (17864.5 + 25700) = 43564.5 -> 43564.
TEST(Clouds, BlendModesOnTheConstantField) {
  const struct {
    uint32_t frequency, octaves, mode, opacity;
    int expected8, expected16;
  } cases[] = {
      {0, 5, 0, 100, 139, 35729}, {7, 0, 0, 100, 139, 35729}, {0, 5, 1, 100, 46, 11923},
      {0, 5, 1, 50, 53, -1},      {0, 5, 2, 100, 169, 43564}, {0, 5, 2, 40, 187, -1},
      {0, 5, 1, 0, 61, 15671},    {0, 5, 2, 0, 200, 51400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " opacity " + std::to_string(c.opacity) +
                 " octaves " + std::to_string(c.octaves));
    CloudsCall call;
    call.frequency = c.frequency;
    call.octaves = c.octaves;
    call.blendMode = c.mode;
    call.opacity = c.opacity;
    TestBitmap b8(6, 4, 8);
    pxtest::FillGray(b8, [](int, int) { return 200; });
    ASSERT_EQ(call.Run(b8.get()), STATUS_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(Gray(b8, x, y), c.expected8);
    if (c.expected16 < 0) continue;
    TestBitmap b16(6, 4, 16, PX_ORDER_GRAY);
    pxtest::FillGray16(b16, [](int, int) { return 51400; });
    ASSERT_EQ(call.Run(b16.get()), STATUS_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(Gray16(b16, x, y), c.expected16);
  }
}

// Colour rows take each component of the two colours: from red to green at N = 139,
// blue 0, green 255/255 x 139 = 139, red 255/255 x 116 = 116; at 48 bits with N = 35729 the
// colours are scaled by 257: green 35729, red 29806. On a gray row the colours become their
// gray levels (2R + 5G + B + 4) >> 3: red 64, green 159, so 64 x 116/255 + 159 x 139/255 =
// 29.11 + 86.67 = 115.78 -> 115.
TEST(Clouds, ColoursAtEveryDepth) {
  CloudsCall call;
  call.frequency = 0;
  call.color1 = 0x0000FF;
  call.color2 = 0x00FF00;
  {
    TestBitmap b(3, 2, 24, PX_ORDER_BGR);
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    uint8_t row[9];
    PxBitmapGetRow(b.get(), 1, row);
    EXPECT_EQ(row[3], 0);  // blue
    EXPECT_EQ(row[4], 139);
    EXPECT_EQ(row[5], 116);
  }
  {
    TestBitmap b(3, 2, 48, PX_ORDER_RGB);
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    uint16_t row[9];
    PxBitmapGetRow(b.get(), 0, row);
    EXPECT_EQ(row[0], 29806);  // red
    EXPECT_EQ(row[1], 35729);
    EXPECT_EQ(row[2], 0);
  }
  {
    TestBitmap b(3, 2, 8);
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 2, 1), 115);
  }
}

// The noise is laid out over the region's bounding rectangle: inside the region the pixels are
// those of a bitmap the size of that rectangle; outside it nothing changes.
TEST(Clouds, RegionCarriesTheNoiseOfItsBounds) {
  CloudsCall call;
  call.seed = 31;
  call.frequency = 5;
  TestBitmap whole(9, 6, 8);
  ASSERT_EQ(call.Run(whole.get()), STATUS_OK);

  TestBitmap b(20, 15, 8);
  pxtest::FillGray(b, [](int x, int y) { return (x * 7 + y * 3) & 0xFF; });
  RECT r{4, 5, 13, 11};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 4 && x < 13 && y >= 5 && y < 11;
      EXPECT_EQ(Gray(b, x, y), inside ? Gray(whole, x - 4, y - 5) : (x * 7 + y * 3) & 0xFF)
          << x << "," << y;
    }
}

// A region with no pixel has an empty bounding rectangle: the tables have no entries, no row is
// processed and the call succeeds.
TEST(Clouds, EmptyRegionChangesNothing) {
  TestBitmap b(10, 8, 24);
  b.FillPattern(4);
  pxtest::EmptyRegion(b);
  const std::vector<uint8_t> before = b.Snapshot();
  EXPECT_EQ(CloudsCall{}.Run(b.get()), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// The progress of the pass runs from 1 to 100 over the processed rows.
TEST(Clouds, ProgressRunsFromOneToHundred) {
  TestBitmap b(5, 99, 24);
  pxtest::ProgressRecorder progress;
  ASSERT_EQ(CloudsCall{}.Run(b.get()), STATUS_OK);
  ASSERT_EQ(progress.calls(), 99);
  EXPECT_EQ(progress.percents().front(), 2);
  EXPECT_EQ(progress.percents().back(), 100);
}

}  // namespace
