// The seeded fractal gradient noise that clouds and Perlin noise paint. The field (512 lattice
// values and 512 unit gradients drawn from the generator after srand(seed), repeated to 1026
// entries) and the per-octave coordinate tables are built per call; the worker runs the row pass
// and hands each pixel its noise value V to the effect's own shader.
//
// Coordinates are those of the processed rectangle (x = column - left, y = row - top). One set
// of tables of S = max(width, height) entries serves both axes, so the lattice is square and
// `frequency` cells span the larger side at the first octave.
#pragma once

#include <cstdint>

#include "framework/framework.h"
#include "framework/parallel.h"

namespace pxfx {

constexpr int32_t kNoiseLattice = 512;
constexpr int32_t kNoiseEntries = 1026;

// The lattice values P and the gradients G, each gradient in a tracked block of its own.
class NoiseField {
 public:
  explicit NoiseField(const char* file) : file_(file) {}
  ~NoiseField();
  NoiseField(const NoiseField&) = delete;
  NoiseField& operator=(const NoiseField&) = delete;
  // srand(seed), then the draws: STATUS_OK or STATUS_NO_MEMORY.
  int32_t Build(uint32_t seed);
  const int32_t* P() const { return p_; }
  const double* const* G() const { return g_; }

 private:
  const char* file_;
  int32_t* p_ = nullptr;
  double** g_ = nullptr;  // kNoiseEntries pointers to two doubles each
};

// The per-octave tables for coordinates 0 .. S - 1.
class OctaveTables {
 public:
  explicit OctaveTables(const char* file) : file_(file) {}
  ~OctaveTables();
  OctaveTables(const OctaveTables&) = delete;
  OctaveTables& operator=(const OctaveTables&) = delete;
  int32_t Build(const NoiseField& field, uint32_t frequency, uint32_t octaves, int32_t size);

  // V at rectangle coordinates (x, y): the octave sum plus 0.94, times 0.58.
  double Value(const double* const* g, const int32_t* p, int32_t x, int32_t y) const {
    double sum = 0.0;
    double scale = 1.0;
    for (uint32_t i = 0; i < octaves_; ++i, scale *= 2.0) {
      const int32_t a = h0_[i][y], b = h1_[i][y];
      const int32_t px = b0_[i][x], qx = b1_[i][x];
      const double* g00 = g[p[px + a]];
      const double* g01 = g[p[px + b]];
      const double* g10 = g[p[a + qx]];
      const double* g11 = g[p[qx + b]];
      const double fx0 = d0_[i][x], fx1 = d1_[i][x], fy0 = d0_[i][y], fy1 = d1_[i][y];
      const double d00 = g00[0] * fx0 + g00[1] * fy0;
      const double d01 = g01[0] * fx0 + g01[1] * fy1;
      const double d10 = g10[0] * fx1 + g10[1] * fy0;
      const double d11 = g11[0] * fx1 + g11[1] * fy1;
      const double wy0 = w0_[i][y], wy1 = w1_[i][y], wx0 = w0_[i][x], wx1 = w1_[i][x];
      sum += (d00 * wy0 * wx0 + d01 * wy1 * wx0 + d10 * wy0 * wx1 + d11 * wy1 * wx1) / scale;
    }
    return (sum + 0.94) * 0.58;
  }

 private:
  const char* file_;
  uint32_t octaves_ = 0;
  // One array of `octaves` table pointers per kind; every table holds S entries.
  int32_t** b0_ = nullptr;
  int32_t** b1_ = nullptr;
  int32_t** h0_ = nullptr;
  int32_t** h1_ = nullptr;
  double** d0_ = nullptr;
  double** d1_ = nullptr;
  double** w0_ = nullptr;
  double** w1_ = nullptr;
};

struct NoiseSettings {
  uint32_t seed, frequency, octaves;
  COLORREF color1, color2;
};

// What a shader is handed for each row: the colours at the row's depth (blue, green, red; all
// three the gray level on a one-channel row), the channel count and the row's place.
struct NoiseRow {
  int32_t channels;
  uint32_t c1[3], c2[3];
  int32_t y;  // rectangle coordinate
};

// The row routines of both effects share this pass; Shader has
//   template <class Sample> void operator()(Sample* px, const NoiseRow&, int32_t x, double V)
// for rectangle column x. Other working depths write the row unchanged.
template <class Shader>
int32_t NoiseWorker(BitmapRecord* bitmap, const char* file, const NoiseSettings& s,
                    const Shader& shade) {
  RowAccessGuard ctx;
  int32_t status = ctx.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  NoiseField field(file);
  status = field.Build(s.seed);
  if (status != STATUS_OK) return status;
  const RECT rect = EffectRect(bitmap);
  status =
      BitmapHasRegion(bitmap) ? BeginRegionPassRange(ctx, 1, 100) : BeginPassRange(ctx, 1, 100);
  if (status == STATUS_OK) {
    // The row processor.
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const int32_t size = w > h ? w : h;
    OctaveTables tables(file);
    status = tables.Build(field, s.frequency, s.octaves, size > 0 ? size : 0);
    NoiseRow row{RowChannels(ctx), {}, {}, 0};
    const int32_t bits = RowBitsPerChannel(ctx);
    ColorRuleB(s.color1, row.channels, bits, row.c1);
    ColorRuleB(s.color2, row.channels, bits, row.c2);
    Tracked<uint8_t> buffer(file);
    if (status == STATUS_OK && !buffer.Adopt(AllocRowBuffer(ctx), __LINE__))
      status = STATUS_NO_MEMORY;
    // Rows in parallel (framework/parallel.h): the field and its tables are drawn and built
    // above; a row reads only them and its own pixels, in a buffer of its thread's own.
    const int32_t slots = RowBands(static_cast<int64_t>(rect.bottom) - rect.top);
    SlotRows buffers(file, buffer);
    if (status == STATUS_OK && !buffers.Alloc(slots, RowBufferBytes(ctx), __LINE__))
      status = STATUS_NO_MEMORY;
    const double* const* g = field.G();
    const int32_t* p = field.P();
    if (status == STATUS_OK)
      status = ForEachRow(ctx, rect.top, rect.bottom, slots, [&](int32_t slot, int32_t y) {
        uint8_t* line = buffers[slot];
        const int32_t st = ReadRow(ctx, line, y, 0, 0);
        if (st != STATUS_OK) return st;
        NoiseRow at = row;
        at.y = y - rect.top;
        if (bits == 8 || bits == 16) {
          for (int32_t x = rect.left; x < rect.right; ++x) {
            const int32_t rx = x - rect.left;
            const double V = tables.Value(g, p, rx, at.y);
            if (bits == 16)
              shade(reinterpret_cast<uint16_t*>(line) + static_cast<ptrdiff_t>(x) * at.channels, at,
                    rx, V);
            else
              shade(line + static_cast<ptrdiff_t>(x) * at.channels, at, rx, V);
          }
        }
        return StoreRow(ctx, line, y);
      });
  }
  // Whatever the rows gave: the access is closed, the field released and the kernel told.
  ctx.Close();
  NotifyBitmapChanged(bitmap);
  return status;
}

}  // namespace pxfx
