// Light: an ambient light first darkens or tints every pixel of the processed rectangle, then
// each light of the caller's array adds its own, in array order: a spot light is a rotated
// ellipse of light radiating from its rear focus and fading towards the rim (edgeFalloff makes it
// fade sooner near the rim), a flood light a uniform wash over the whole rectangle. Part of each
// light is added as colour and the rest scales the pixel's own value (additivePercent). After
// every light all samples pass through the brightness table, so with several lights it applies
// once per light. Rows are processed in the bitmap's own orientation.
//
// Intensities are percentages; a negative intensity takes light away, by the same laws with the
// sign kept at both depths. An ellipse with a zero half-axis has no area and lights nothing.
// Arithmetic the law gives in 32 bits wraps as 32-bit arithmetic does.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Light";

// 32-bit products and quotients as the law states them, wrapping instead of overflowing.
inline int32_t MulS(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t DivS(int32_t a, int32_t b) { return (a == INT32_MIN && b == -1) ? a : a / b; }

// The weights of one spot light for one pixel, or false outside its pool.
struct SpotGeometry {
  double a2, b2, f, a;  // squared half-axes, focal distance, half major axis
  double c, s;          // cos and sin of the rotation
  bool empty;           // a half-axis of zero: no pool at all
};

SpotGeometry MakeGeometry(const LightRecord& l) {
  SpotGeometry g{};
  const uint32_t a = (l.width + 1) >> 1, b = (l.height + 1) >> 1;
  const uint32_t a2 = a * a, b2 = b * b;  // 32-bit products
  g.a2 = a2;
  g.b2 = b2;
  g.a = a;
  g.f = std::sqrt(std::fabs(g.a2 - g.b2));
  const double theta = l.angle * 3.1415926535 / 18000.0;
  g.c = std::cos(theta);
  g.s = std::sin(theta);
  g.empty = a2 == 0 || b2 == 0;
  return g;
}

// The columns of row y, from x0 to x1 - 1, that can lie in the pool: the ellipse's extent along
// the row, widened by two pixels so rounding never cuts a pixel the exact test would light.
bool PoolSpan(const SpotGeometry& g, const LightRecord& l, int32_t y, int32_t left, int32_t right,
              int32_t* x0, int32_t* x1) {
  const double dy = static_cast<double>(y) - l.y;
  // (dx c - dy s)^2 / a2 + (dx s + dy c)^2 / b2 <= 1 as A dx^2 + B dx + C <= 0, with a little room.
  const double A = g.c * g.c / g.a2 + g.s * g.s / g.b2;
  const double B = 2.0 * dy * (-g.c * g.s / g.a2 + g.s * g.c / g.b2);
  const double C = dy * dy * (g.s * g.s / g.a2 + g.c * g.c / g.b2) - 1.002;
  const double d = B * B - 4.0 * A * C;
  if (!(d >= 0.0) || !(A > 0.0)) return false;
  const double root = std::sqrt(d);
  const double lo = (-B - root) / (2.0 * A) + l.x - 2.0, hi = (-B + root) / (2.0 * A) + l.x + 2.0;
  *x0 = static_cast<int32_t>(
      std::clamp(std::floor(lo), static_cast<double>(left), static_cast<double>(right)));
  *x1 = static_cast<int32_t>(
      std::clamp(std::ceil(hi) + 1.0, static_cast<double>(left), static_cast<double>(right)));
  return *x0 < *x1;
}

// The reflected and the added share of a pixel's light: unsigned 32-bit values at 16 bits, signed
// ones at 8 bits and for negative intensities.
struct SpotWeights {
  int64_t k1, k2;
};

// e, rim and the distance weight of pixel x of row y; false when the pixel gets no light.
bool SpotAt(const SpotGeometry& g, const LightRecord& l, int32_t x, int32_t y, bool wide,
            SpotWeights* k) {
  const double dx = static_cast<double>(x) - l.x, dy = static_cast<double>(y) - l.y;
  const double X = dx * g.c - dy * g.s, Y = dx * g.s + dy * g.c;
  const double ed = (X * X / g.a2 + Y * Y / g.b2) * 1000.0;
  if (!(ed < 1001.0)) return false;  // e above 1000 (or no number at all): outside the pool
  const int32_t e = static_cast<int32_t>(ed);
  const int32_t rim = e <= 950 ? 1000 : (1000 - e) * 20;
  int32_t w = 0;
  if (e != 1000) {
    const double q = std::hypot(X + g.f, Y) * 100000000.0 /
                     ((100000.0 - static_cast<double>(e) * l.edgeFalloff) * (g.a + g.f));
    w = q > 1000.0 ? 0 : static_cast<int32_t>(1000.0 - q);
  }
  const int32_t I = l.intensity, m = static_cast<int32_t>(l.additivePercent);
  if (wide && I >= 0) {
    // Unsigned 32-bit arithmetic at 16 bits.
    const uint32_t u = static_cast<uint32_t>(I);
    const auto uw = static_cast<uint32_t>(w), ur = static_cast<uint32_t>(rim);
    k->k1 = (u * static_cast<uint32_t>(100 - m)) / 100u * uw * ur / 100000u;
    k->k2 = (u * static_cast<uint32_t>(m)) / 100u * uw * ur / 100000u;
  } else {
    k->k1 = DivS(MulS(MulS(DivS(MulS(I, 100 - m), 100), w), rim), 100000);
    k->k2 = DivS(MulS(MulS(DivS(MulS(I, m), 100), w), rim), 100000);
  }
  return true;
}

struct LightTables {
  int32_t channels, bits;
  uint32_t top;
  const void* const* ambient;  // per channel, 256 or 65536 entries of the sample type
  const void* bright;
  const void* const* colors;  // per light, 3 samples
};

template <class T>
void LightRow(T* row, const RECT& rect, int32_t y, const LightRecord* lights, int32_t count,
              const SpotGeometry* geometry, const LightTables& t) {
  // Any channel count other than 3 takes the single-channel routine.
  const int32_t n = t.channels == 3 ? 3 : 1;
  const int32_t stride = t.channels == 3 ? 3 : 1;
  constexpr bool wide = sizeof(T) == 2;
  const auto* bright = static_cast<const T*>(t.bright);
  const int32_t top = static_cast<int32_t>(t.top);
  T* first = row + static_cast<int64_t>(rect.left) * stride;
  const int64_t span = static_cast<int64_t>(rect.right) - rect.left;
  for (int32_t c = 0; c < n; ++c) {
    const auto* ambient = static_cast<const T*>(t.ambient[c]);
    for (int64_t i = 0; i < span; ++i) first[i * stride + c] = ambient[first[i * stride + c]];
  }
  for (int32_t j = 0; j < count; ++j) {
    const LightRecord& l = lights[j];
    const auto* color = static_cast<const T*>(t.colors[j]);
    const int32_t I = l.intensity, m = static_cast<int32_t>(l.additivePercent);
    if (l.lightType == 1) {
      const double keep = (100 - m) / 100.0, add = m / 100.0;
      for (int32_t c = 0; c < n; ++c) {
        const uint32_t L = color[c];
        // L x I as an unsigned 32-bit product; a negative intensity keeps its sign.
        const double lit = I >= 0 ? static_cast<double>(L * static_cast<uint32_t>(I)) / 100.0
                                  : static_cast<double>(L) * I / 100.0;
        for (int64_t i = 0; i < span; ++i) {
          T& v = first[i * stride + c];
          const double r = (v + lit) * add + v * keep;
          v = static_cast<T>(std::clamp(r, 0.0, static_cast<double>(top)));
        }
      }
    } else if (!geometry[j].empty) {
      int32_t x0, x1;
      if (PoolSpan(geometry[j], l, y, rect.left, rect.right, &x0, &x1)) {
        for (int32_t x = x0; x < x1; ++x) {
          SpotWeights k;
          if (!SpotAt(geometry[j], l, x, y, wide, &k)) continue;
          T* px = row + static_cast<int64_t>(x) * stride;
          for (int32_t c = 0; c < n; ++c) {
            const int32_t v = px[c], L = color[c];
            int64_t r;
            if constexpr (wide) {
              const double reflected = static_cast<double>(L) * v * (k.k1 / 100.0) / 655350.0;
              const double added =
                  I >= 0 ? static_cast<double>(static_cast<uint32_t>(L) *
                                               static_cast<uint32_t>(k.k2) / 1000u)
                         : static_cast<double>(DivS(MulS(L, static_cast<int32_t>(k.k2)), 1000));
              const double sum = v + reflected + added;
              px[c] = static_cast<T>(std::clamp(sum, 0.0, static_cast<double>(top)));
              continue;
            } else {
              r = static_cast<int64_t>(v) +
                  DivS(MulS(MulS(L, v), static_cast<int32_t>(k.k1)), 255 * 1000) +
                  DivS(MulS(L, static_cast<int32_t>(k.k2)), 1000);
            }
            px[c] = static_cast<T>(std::clamp<int64_t>(r, 0, top));
          }
        }
      }
    }
    for (int64_t i = 0; i < span * stride; ++i) first[i] = bright[first[i]];
  }
}

int32_t LightWorker(BitmapRecord* bitmap, const LightRecord* lights, int32_t count,
                    uint32_t brightness, uint32_t ambientIntensity, COLORREF ambientColor) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access), bits = RowBitsPerChannel(access);
  const size_t sampleBytes = static_cast<size_t>(bits / 8);
  const size_t levels = bits == 16 ? 65536 : 256;
  const int32_t tables = channels == 3 ? 3 : 1;

  Tracked<uint8_t> row(kFile);
  if (!row.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  TrackedRows colors(kFile);
  if (!colors.Alloc(static_cast<size_t>(count), 3 * sampleBytes, __LINE__)) return STATUS_NO_MEMORY;
  TrackedRows ambient(kFile);
  if (!ambient.Alloc(static_cast<size_t>(channels), levels * sampleBytes, __LINE__))
    return STATUS_NO_MEMORY;
  Tracked<uint8_t> bright(kFile);
  if (!bright.Alloc(levels * sampleBytes, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<SpotGeometry> geometry(kFile);
  if (!geometry.Alloc(static_cast<size_t>(count), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPassRange(access, 0, 100)
                                   : BeginPassRange(access, 0, 100);
  if (status != STATUS_OK) return status;
  RECT rect;
  GetRegionBounds(bitmap, nullptr, &rect);

  uint8_t a8[3];
  uint16_t a16[3];
  ColorToWorkingPixel(bits == 16 ? static_cast<void*>(a16) : static_cast<void*>(a8), ambientColor,
                      bits, channels);
  const double p = ambientIntensity / 100.0;
  for (int32_t c = 0; c < tables; ++c) {
    if (bits == 16) {
      auto* t = reinterpret_cast<uint16_t*>(ambient[static_cast<size_t>(c)]);
      for (uint32_t i = 0; i < 65536; ++i)
        t[i] = static_cast<uint16_t>(
            std::clamp(i * static_cast<double>(a16[c]) * p / 65535.0, 0.0, 65535.0));
    } else {
      uint8_t* t = ambient[static_cast<size_t>(c)];
      for (uint32_t i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(std::min(255u, (i * a8[c] * ambientIntensity) / 25500u));
    }
  }
  const uint32_t top = bits == 16 ? 65535u : 255u;
  for (uint32_t i = 0; i < levels; ++i) {
    const uint32_t v = std::min(top, (i * brightness) / 100u);
    if (bits == 16)
      reinterpret_cast<uint16_t*>(bright.get())[i] = static_cast<uint16_t>(v);
    else
      bright[i] = static_cast<uint8_t>(v);
  }
  for (int32_t j = 0; j < count; ++j) {
    ColorToWorkingPixel(colors[static_cast<size_t>(j)], lights[j].color, bits, channels);
    geometry[static_cast<size_t>(j)] = MakeGeometry(lights[j]);
  }

  const void* ambientTables[3] = {ambient[0], tables == 3 ? ambient[1] : nullptr,
                                  tables == 3 ? ambient[2] : nullptr};
  const LightTables t{channels,     bits,
                      top,          ambientTables,
                      bright.get(), reinterpret_cast<const void* const*>(colors.get())};
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    if ((status = ReadRow(access, row, y, 0, 0)) != STATUS_OK) return status;
    if (bits == 16)
      LightRow(reinterpret_cast<uint16_t*>(row.get()), rect, y, lights, count, geometry, t);
    else
      LightRow(row.get(), rect, y, lights, count, geometry, t);
    if ((status = WriteRow(access, row, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_LightBitmap(BitmapRecord* bitmap,
                                                     const LightRecord* lights, int32_t count,
                                                     uint32_t brightness, uint32_t ambientIntensity,
                                                     COLORREF ambientColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!lights) return STATUS_NULL_BITMAP;
  if (lights[0].structSize != PX_LIGHT_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  RECT rect;
  GetRegionBounds(bitmap, nullptr, &rect);
  if (count < 1) return STATUS_BAD_PARAMETER;
  for (int32_t j = 0; j < count; ++j) {
    const LightRecord& l = lights[j];
    if (l.x < rect.left || l.x > rect.right || l.y < rect.top || l.y > rect.bottom ||
        l.angle > 36000 || l.angle < -36000 || l.edgeFalloff > 100 ||
        (l.lightType != 0 && l.lightType != 1) || l.additivePercent > 100 || l.width < l.height)
      return STATUS_BAD_PARAMETER;
  }
  return LightWorker(bitmap, lights, count, brightness, ambientIntensity, ambientColor);
}
