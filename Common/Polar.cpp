// Polar: the processed rectangle converted between rectangular and polar coordinates about its
// centre. Rectangular to polar (flags 0x00) wraps the picture around the centre: a pixel's angle
// picks the source column (a full turn spans the rectangle's width) and its distance the source
// row (half the shorter side spans its height). Polar to rectangular (flags 0x10) unrolls a
// circular picture into a band, row by row outward from the centre. Sources off the rectangle
// take the fill colour, the nearest edge pixel or nothing (fill modes 0, 1, 2). A rectangle one
// pixel wide or high has no turn or no radius to spread over and keeps its values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Common/Sphere.h"
#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Polar";

constexpr double kTwoPi = 6.283185307;

constexpr uint32_t kPolarToRect = 0x10;

// The squares of the radii are 32-bit integer products.
int32_t Square32(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(v));
}
int32_t SumOfSquares32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(Square32(a)) +
                              static_cast<uint32_t>(Square32(b)));
}

struct PolarState {
  bool toRect;
  int32_t fillMode;
  Rgb color;
  RECT rect{};
  int32_t width = 0, channels = 0;
  int32_t cx = 0, cy = 0, cyr = 0, n = 0;
  int32_t W1 = 0, H1 = 0, m = 0;
  double Rmax = 0.0;
};

template <class T>
void PlaceSample(const PolarState& s, uint8_t* const* rows, T* out, int32_t x, double sx,
                 double sy) {
  const int32_t c = s.channels;
  T* px = out + static_cast<ptrdiff_t>(x) * c;
  const bool inside = sx >= s.rect.left && sx < s.rect.right && sy >= 0.0 && sy < s.n;
  if (!inside) {
    if (s.fillMode == FILL_COLOR) {
      PaintWorkingPixel(px, c, s.color.r, s.color);
      return;
    }
    if (s.fillMode != FILL_EDGE) return;
    if (sx >= s.rect.right) sx = s.rect.right - 1;
    if (sx < s.rect.left) sx = s.rect.left;
    if (sy >= s.n) sy = s.n - 1;
    if (sy < 0.0) sy = 0.0;
  }
  SampleRows(rows, s.n, s.width, c, px, sx, sy);
}

template <class T>
void PolarRowT(const PolarState& s, uint8_t* const* rows, int32_t y, T* out) {
  const RECT& rc = s.rect;
  if (s.toRect) {
    if (s.W1 == 0 || s.H1 == 0) return;
    const double rho = (y - rc.top) * s.Rmax / s.H1 * (1 / (s.Rmax / (0.5 * s.m)));
    for (int32_t k = 0; k <= s.W1; ++k) {
      const double theta = k * (kTwoPi / s.W1);
      PlaceSample(s, rows, out, rc.left + k, s.cx + rho * std::cos(theta),
                  s.cyr + rho * std::sin(theta));
    }
    return;
  }
  // With a side of one pixel the shorter half side is 0 and the radial scale has no meaning.
  if (s.m == 0) return;
  const int32_t dy = y - s.cy;
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int32_t dx = x - s.cx;
    const double r = std::sqrt(static_cast<double>(SumOfSquares32(dx, dy)));
    double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    if (theta < 0.0) theta += kTwoPi;
    const double sx = rc.left + theta * (s.W1 / kTwoPi);
    const double sy = r * ((s.H1 / s.Rmax) * (s.Rmax / (0.5 * s.m)));
    PlaceSample(s, rows, out, x, sx, sy);
  }
}

int32_t PolarWorker(BitmapRecord* bitmap, PolarState& s) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  s.channels = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  s.width = bitmap->Width;
  s.rect = RegionRect(bitmap);
  const RECT& rc = s.rect;
  s.cx = (rc.left + rc.right) / 2;
  s.cy = (rc.top + rc.bottom) / 2;
  s.cyr = s.cy - rc.top;
  s.n = rc.bottom - rc.top;
  s.W1 = rc.right - rc.left - 1;
  s.H1 = rc.bottom - rc.top - 1;
  s.Rmax = std::sqrt(0.25 * Square32(s.W1) + 0.25 * Square32(s.H1));
  s.m = s.W1 < s.H1 ? s.W1 : s.H1;

  TrackedRows rows(kFile);
  if (!rows.Alloc(static_cast<size_t>(s.n), static_cast<size_t>(rowBytes), __LINE__))
    return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  // Rows in parallel (framework/parallel.h): one output row per thread.
  const int32_t slots = RowBands(s.n);
  SlotRows outs(kFile, out);
  if (!outs.Alloc(slots, RowBufferBytes(access), __LINE__)) return STATUS_NO_MEMORY;

  for (int32_t i = 0; i < s.n; ++i) {
    status = ReadRow(access, rows[i], rc.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  return ForEachRow(access, rc.top, rc.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* o = outs[slot];
    const int32_t st = ReadRow(access, o, y, 0, 0);
    if (st != STATUS_OK) return st;
    if (bits == 16)
      PolarRowT(s, rows.get(), y, reinterpret_cast<uint16_t*>(o));
    else
      PolarRowT(s, rows.get(), y, o);
    return StoreRow(access, o, y);
  });
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_PolarBitmap(BitmapRecord* bitmap, COLORREF color,
                                                     uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const uint32_t direction = flags & 0xF0;
  if (direction != 0 && direction != kPolarToRect) return STATUS_OUT_OF_RANGE;
  const uint32_t fillMode = flags & 0x0F;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;

  PolarState state{};
  state.toRect = direction == kPolarToRect;
  state.fillMode = static_cast<int32_t>(fillMode);
  state.color = ColorRuleA(bitmap, color);
  return PolarWorker(bitmap, state);
}
