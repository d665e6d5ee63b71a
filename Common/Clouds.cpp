// Clouds: seeded fractal gradient noise over the processed rectangle, mapped onto a gradient
// from color1 (noise 0) to color2 (full scale) and put over the picture by replacing it, by a
// difference or by an average weighted with `opacity` percent. `frequency` is the number of
// lattice cells across the larger side of the rectangle at the first octave; each further
// octave doubles it at half the weight. A region limits the change to its pixels, the noise being
// laid out over its bounding rectangle. This file also holds the noise field Perlin noise shares.
#include "Common/Clouds.h"

#include <cmath>

#include "pxfx/effects.h"

namespace pxfx {

// ---- the noise field -------------------------------------------------------------------------

NoiseField::~NoiseField() {
  if (g_) {
    for (int32_t i = 0; i < kNoiseEntries; ++i)
      if (g_[i]) FreeTracked(g_[i], __LINE__, file_);
    FreeTracked(g_, __LINE__, file_);
  }
  if (p_) FreeTracked(p_, __LINE__, file_);
}

int32_t NoiseField::Build(uint32_t seed) {
  p_ = static_cast<int32_t*>(AllocTracked(kNoiseEntries, sizeof(int32_t), __LINE__, file_));
  if (!p_) return STATUS_NO_MEMORY;
  g_ = static_cast<double**>(AllocTracked(kNoiseEntries, sizeof(double*), __LINE__, file_));
  if (!g_) return STATUS_NO_MEMORY;
  FillBytes(g_, 0, kNoiseEntries * sizeof(double*));
  for (int32_t i = 0; i < kNoiseEntries; ++i) {
    g_[i] = static_cast<double*>(AllocTracked(1, 2 * sizeof(double), __LINE__, file_));
    if (!g_[i]) return STATUS_NO_MEMORY;
  }
  Srand(seed);
  for (int32_t i = 0; i < kNoiseLattice; ++i) {
    p_[i] = Rand() & 511;
    double g0, g1, len2;
    // Only the gradient is drawn again until it lies inside the unit disc and is not zero.
    do {
      g0 = ((Rand() & 1023) - 512) * 0.001953125;
      g1 = ((Rand() & 1023) - 512) * 0.001953125;
      len2 = g0 * g0 + g1 * g1;
    } while (len2 > 1.0 || len2 == 0.0);
    const double len = std::sqrt(len2);
    g_[i][0] = g0 / len;
    g_[i][1] = g1 / len;
  }
  for (int32_t i = 0; i < kNoiseEntries - kNoiseLattice; ++i) {
    p_[kNoiseLattice + i] = p_[i];
    g_[kNoiseLattice + i][0] = g_[i][0];
    g_[kNoiseLattice + i][1] = g_[i][1];
  }
  return STATUS_OK;
}

namespace {

template <class T>
void FreeTables(T** tables, uint32_t count, const char* file) {
  if (!tables) return;
  for (uint32_t i = 0; i < count; ++i)
    if (tables[i]) FreeTracked(tables[i], __LINE__, file);
  FreeTracked(tables, __LINE__, file);
}

template <class T>
bool AllocTableArray(T*** tables, uint32_t count, const char* file, int line) {
  *tables = static_cast<T**>(AllocTracked(count, sizeof(T*), line, file));
  if (!*tables) return false;
  FillBytes(*tables, 0, count * sizeof(T*));
  return true;
}

template <class T>
bool AllocTable(T** table, int32_t size, const char* file, int line) {
  *table = static_cast<T*>(AllocTracked(static_cast<size_t>(size), sizeof(T), line, file));
  return *table != nullptr;
}

}  // namespace

OctaveTables::~OctaveTables() {
  FreeTables(b0_, octaves_, file_);
  FreeTables(b1_, octaves_, file_);
  FreeTables(h0_, octaves_, file_);
  FreeTables(h1_, octaves_, file_);
  FreeTables(d0_, octaves_, file_);
  FreeTables(d1_, octaves_, file_);
  FreeTables(w0_, octaves_, file_);
  FreeTables(w1_, octaves_, file_);
}

// With no octaves the table arrays are zero-length blocks (the tracker hands out a block of its
// own for them), so the sum is empty and every pixel takes the constant 0.94 x 0.58.
int32_t OctaveTables::Build(const NoiseField& field, uint32_t frequency, uint32_t octaves,
                            int32_t size) {
  octaves_ = octaves;
  if (!AllocTableArray(&b0_, octaves, file_, __LINE__) ||
      !AllocTableArray(&b1_, octaves, file_, __LINE__) ||
      !AllocTableArray(&h0_, octaves, file_, __LINE__) ||
      !AllocTableArray(&h1_, octaves, file_, __LINE__) ||
      !AllocTableArray(&d0_, octaves, file_, __LINE__) ||
      !AllocTableArray(&d1_, octaves, file_, __LINE__) ||
      !AllocTableArray(&w0_, octaves, file_, __LINE__) ||
      !AllocTableArray(&w1_, octaves, file_, __LINE__))
    return STATUS_NO_MEMORY;
  const int32_t* P = field.P();
  uint32_t scale = 1;
  for (uint32_t i = 0; i < octaves; ++i, scale *= 2) {
    if (!AllocTable(&b0_[i], size, file_, __LINE__) ||
        !AllocTable(&b1_[i], size, file_, __LINE__) ||
        !AllocTable(&h0_[i], size, file_, __LINE__) ||
        !AllocTable(&h1_[i], size, file_, __LINE__) ||
        !AllocTable(&d0_[i], size, file_, __LINE__) ||
        !AllocTable(&d1_[i], size, file_, __LINE__) ||
        !AllocTable(&w0_[i], size, file_, __LINE__) || !AllocTable(&w1_[i], size, file_, __LINE__))
      return STATUS_NO_MEMORY;
    // Cells across the rectangle at this octave, as a 32-bit integer (at most 2^15 x 16).
    const uint32_t cells = scale * frequency;
    for (int32_t c = 0; c < size; ++c) {
      const double t = static_cast<double>(c) / size * cells;
      const int32_t L = static_cast<int32_t>(t);
      const double f = t - L;
      b0_[i][c] = L & 511;
      b1_[i][c] = (L + 1) & 511;
      h0_[i][c] = P[b0_[i][c]];
      h1_[i][c] = P[b1_[i][c]];
      d0_[i][c] = f;
      d1_[i][c] = f - 1.0;
      w0_[i][c] = (2.0 * std::fabs(f) - 3.0) * f * f + 1.0;
      w1_[i][c] = (2.0 * std::fabs(f - 1.0) - 3.0) * (f - 1.0) * (f - 1.0) + 1.0;
    }
  }
  return STATUS_OK;
}

}  // namespace pxfx

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Clouds";

enum CloudsMode : uint32_t { kReplace = 0, kDifference = 1, kAverage = 2 };

struct CloudsShader {
  uint32_t mode;
  uint32_t opacity;

  template <class Sample>
  void operator()(Sample* px, const NoiseRow& row, int32_t, double V) const {
    constexpr double kFull = sizeof(Sample) == 1 ? 255.0 : 65535.0;
    constexpr int32_t kTop = sizeof(Sample) == 1 ? 255 : 65535;
    int32_t N = TruncToInt(std::floor(V * kFull));
    if (N < 0) N = 0;
    if (N > kTop) N = kTop;
    const double a = opacity;
    for (int32_t k = 0; k < row.channels; ++k) {
      const double M = static_cast<double>(
          static_cast<int32_t>(row.c1[k] / kFull * (kTop - N) + row.c2[k] / kFull * N));
      const double S = px[k];
      double out;
      switch (mode) {
        case kReplace:
          out = M;
          break;
        case kDifference: {
          const double D = std::fabs(M - S);
          out = D * (1.0 - D / kFull) * a / 100.0 + D * (100.0 - a) / 100.0;
          break;
        }
        default:
          out = (M * 0.5 + S * 0.5) * a / 100.0 + S * (100.0 - a) / 100.0;
          break;
      }
      px[k] = static_cast<Sample>(static_cast<int32_t>(out));
    }
  }
};

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_CloudsBitmap(BitmapRecord* bitmap, uint32_t seed,
                                                      uint32_t frequency, uint32_t octaves,
                                                      uint32_t opacity, COLORREF color1,
                                                      COLORREF color2, uint32_t blendMode) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (blendMode > 2) return STATUS_BAD_PARAMETER;
  if (frequency > 16) return STATUS_BAD_PARAMETER;
  if (octaves > 16) return STATUS_BAD_PARAMETER;
  if (opacity > 100) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  return NoiseWorker(bitmap, kFile, NoiseSettings{seed, frequency, octaves, color1, color2},
                     CloudsShader{blendMode, opacity});
}
