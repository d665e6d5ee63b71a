// Ring effect: divides the area round a centre point into concentric rings of equal width and
// turns each ring about the centre by its own angle, random (seeded with the caller's seed or,
// for 0, the tick count) or growing ring by ring by a fixed step. Every pixel of a ring takes the
// pixel nearest its turned position; sources outside the region's bounds take a fill colour, the
// nearest pixel of the ring area or the pixel's own value. The disc inside the first ring and
// everything beyond the last keep their values.
//
// A flags word that sets neither the ring-width nor the outer-radius bit leaves the rings without
// a width and is refused. A host that asks to stop gets its own answer back; every other failure
// of the worker is STATUS_NO_MEMORY.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/RngEfc";

constexpr double kRadiansPerDegree = 3.1415926535 / 180;

constexpr uint32_t kProgressive = 0x10, kRingWidth = 0x100, kOuterRadius = 0x200;

struct Rings {
  int64_t width, count;
  RECT area;    // the rows and columns that can change
  RECT bounds;  // the region's bounds: sources must lie inside
  int32_t cx, cy;
  uint32_t edge;
  const double* cosines;
  const double* sines;
};

template <class T>
void RingRow(const Rings& g, uint8_t* const* rows, T* out, int32_t y, const T* fill, int32_t c) {
  const int64_t outer = (g.count + 1) * g.width;
  const int64_t dy = static_cast<int64_t>(y) - g.cy;
  for (int32_t x = g.area.left; x < g.area.right; ++x) {
    const int64_t dx = static_cast<int64_t>(x) - g.cx;
    const int64_t d = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if (d > outer || d < g.width) continue;
    const int64_t i = std::clamp<int64_t>(d / g.width - 1, 0, g.count - 1);
    const double cs = g.cosines[i], sn = g.sines[i];
    int64_t sx = static_cast<int64_t>(g.cx + dx * cs - dy * sn);
    int64_t sy = static_cast<int64_t>(g.cy + dx * sn + dy * cs);
    T* px = out + static_cast<ptrdiff_t>(x) * c;
    if (sx < g.bounds.left || sx >= g.bounds.right || sy < g.bounds.top || sy >= g.bounds.bottom) {
      if (g.edge == 0) {
        for (int32_t k = 0; k < c; ++k) px[k] = fill[k];
        continue;
      }
      if (g.edge == 2) continue;
      sx = std::clamp<int64_t>(sx, g.area.left, g.area.right - 1);
      sy = std::clamp<int64_t>(sy, g.area.top, g.area.bottom - 1);
    }
    const T* src = reinterpret_cast<const T*>(rows[sy - g.area.top]) + sx * c;
    for (int32_t k = 0; k < c; ++k) px[k] = src[k];
  }
}

// The fill colour in working samples.
template <class T>
void FillSamples(COLORREF color, int32_t channels, int32_t bits, T* fill) {
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const uint32_t scale = bits == 16 ? 257 : 1;
  if (channels == 1) {
    fill[0] =
        static_cast<T>(bits == 16 && (color & (1u << 26)) ? color & 0xFFFF
                                                          : ((2 * r + 5 * g + b + 4) >> 3) * scale);
  } else {
    fill[0] = static_cast<T>(b * scale);
    fill[1] = static_cast<T>(g * scale);
    fill[2] = static_cast<T>(r * scale);
  }
}

// Everything after the pass start: the rows of the ring area, the angles and the rows written.
int32_t RingWorker(RowAccess* access, Rings g, uint32_t seed, int32_t angle, uint32_t flags,
                   COLORREF fillColor) {
  const int32_t bits = RowBitsPerChannel(access), c = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  const int32_t n = std::max(g.area.bottom - g.area.top, 0);
  TrackedRows rows(kFile);
  if (!rows.Alloc(static_cast<size_t>(n), static_cast<size_t>(rowBytes), __LINE__))
    return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < n; ++i)
    if (ReadRow(access, rows[i], g.area.top + i, 0, 0) != STATUS_OK) return STATUS_NO_MEMORY;
  Tracked<double> table(kFile);
  if (!table.Alloc(static_cast<size_t>(g.count) * 2, __LINE__)) return STATUS_NO_MEMORY;
  double* cosines = table.get();
  double* sines = table.get() + g.count;
  if (!(flags & kProgressive)) Srand(seed ? seed : TickCount());
  for (int64_t i = 0; i < g.count; ++i) {
    const double a = flags & kProgressive ? (i + 1) * (angle / 100.0) * kRadiansPerDegree
                                          : -(Rand() % 360) * kRadiansPerDegree;
    cosines[i] = std::cos(a);
    sines[i] = std::sin(a);
  }
  g.cosines = cosines;
  g.sines = sines;
  Tracked<uint8_t> out(kFile);
  if (!out.Alloc(static_cast<size_t>(rowBytes), __LINE__)) return STATUS_NO_MEMORY;
  uint8_t fill8[3];
  uint16_t fill16[3];
  FillSamples(fillColor, c, bits, fill8);
  FillSamples(fillColor, c, bits, fill16);
  for (int32_t y = g.area.top; y < g.area.bottom; ++y) {
    CopyBytes(out, rows[y - g.area.top], static_cast<size_t>(rowBytes));
    if (bits == 16)
      RingRow<uint16_t>(g, rows.get(), reinterpret_cast<uint16_t*>(out.get()), y, fill16, c);
    else
      RingRow<uint8_t>(g, rows.get(), out.get(), y, fill8, c);
    // The host's answer to a stop comes back as it is.
    const int32_t status = WriteRow(access, out, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RingEffectBitmap(BitmapRecord* bitmap, int32_t centerX,
                                                          int32_t centerY, uint32_t sizeValue,
                                                          uint32_t countValue, uint32_t seed,
                                                          COLORREF fillColor, int32_t angle,
                                                          uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;

  PerspectiveGuard perspective(bitmap, 1);
  const double W = bitmap->Width, H = bitmap->Height;
  const uint32_t D = static_cast<uint32_t>(TruncToInt(std::sqrt(W * W + H * H)));
  if (centerX < 0 || centerX > bitmap->Width || centerY < 0 || centerY > bitmap->Height ||
      seed > 500 || flags > 0x212 || angle < -18000 || angle > 18000 || sizeValue < 2 ||
      sizeValue > D || countValue < 1 || countValue > D / 2)
    return STATUS_BAD_PARAMETER;
  if (!(flags & (kRingWidth | kOuterRadius))) return STATUS_BAD_PARAMETER;

  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  RECT bounds{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &bounds);

  Rings g{};
  if (flags & kOuterRadius) {
    const int64_t n = sizeValue / (static_cast<int64_t>(countValue) + 1);
    g.width = std::max<int64_t>(n, 2);
    g.count = n >= 2 ? countValue : sizeValue;
  } else {
    g.width = sizeValue;
    g.count = countValue;
  }
  const int64_t R = (g.count + 1) * g.width + 2;
  auto clampTo = [](int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
  };
  g.area.left = clampTo(centerX - R, bounds.left, bounds.right);
  g.area.top = clampTo(centerY - R, bounds.top, bounds.bottom);
  g.area.right = clampTo(centerX + R, bounds.left, bounds.right);
  g.area.bottom = clampTo(centerY + R, bounds.top, bounds.bottom);
  g.bounds = bounds;
  g.cx = centerX;
  g.cy = centerY;
  g.edge = (flags & 3) == 3 ? 1 : flags & 3;

  status = BeginRowRangePass(access, 0, 100, &g.area);
  if (status != STATUS_OK) return STATUS_NO_MEMORY;
  status = RingWorker(access, g, seed, angle, flags, fillColor);
  access.Close();
  if (status != STATUS_OK) return status;
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}
