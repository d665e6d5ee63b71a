// Tunnel: the picture as the inside wall of a round tunnel seen from its axis. A view ray from
// an eye on the axis, viewDistance pixels behind the image plane, is cast through every pixel of
// the processed rectangle; where it meets the wall (radius tunnelRadius pixels), the angle around
// the axis picks one picture coordinate (the height runs around the tunnel with wrap 0x10, the
// width with wrap 0x20) and the depth along the axis, scaled by stretchPercent and moved by
// depthOffset, the other, the picture repeating along the depth repeatCount times (-1: without
// end). Hits fade toward fadeColor with the ray's length, from fadeStartPercent at the eye to
// fadeEndPercent at fadeDistance hundred pixels. The centre pixel sees no wall; it and the hits
// beyond the last copy take fillColor (background mode 1) or keep their value (mode 2).
// The whole rectangle is held as the texture, so every source lies inside it. A rectangle one
// pixel across the wrap has a circumference of 0: the rotation then shifts nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Common/Sphere.h"
#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Tun";

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;

constexpr uint32_t kHeightAround = 0x10;  // wrap 16: the height runs around, the width along
constexpr uint32_t kBackgroundFill = 1;

struct TunnelArgs {
  POINT center;
  int32_t depthOffset, viewDistance, tunnelRadius, repeatCount, rotation;
  uint32_t stretchPercent, fadeStartPercent, fadeEndPercent;
  int64_t fadeLength;  // fadeDistance x 100: the ray length at which the fade ends
  Rgb fade, fill;
  uint32_t background, wrap;
};

struct TunnelFrame {
  RECT rect;
  int32_t W, H, width, channels;
  double r2, s, g, b;
  int32_t C, o;
};

template <class T>
void TunnelRowT(const TunnelArgs& a, const TunnelFrame& f, uint8_t* const* texture, int32_t y,
                T* out) {
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 65535.0;
  const int32_t c = f.channels;
  const bool heightAround = a.wrap == kHeightAround;
  const double vd = a.viewDistance;
  const double dy = static_cast<double>(y) - a.center.y;
  const double fade[3] = {static_cast<double>(a.fade.b), static_cast<double>(a.fade.g),
                          static_cast<double>(a.fade.r)};
  for (int32_t x = f.rect.left; x < f.rect.right; ++x) {
    const double dx = static_cast<double>(x) - a.center.x;
    T* px = out + static_cast<ptrdiff_t>(x) * c;
    bool wall = !(dx == 0.0 && dy == 0.0);
    double t = 0.0, D = 0.0;
    if (wall) {
      const double len = std::sqrt(dx * dx + dy * dy + vd * vd);
      const double nx = dx / len, ny = dy / len, nz = vd / len;
      const double aa = nx * nx + ny * ny;
      const double disc = aa * (-4.0) * (-f.r2);
      wall = !(disc < 0.0);
      if (wall) {
        t = std::fabs(std::sqrt(disc) / (2 * aa));
        const double X = nx * t, Y = t * ny;
        D = std::fabs(t * nz + vd) * f.s + a.depthOffset;
        double u = std::fabs((std::atan2(Y, X) + kPi) * f.C / kTwoPi) + f.o;
        if (u > f.C) u -= f.C;
        const double k = std::trunc(heightAround ? D / f.W : D / f.H);
        wall = a.repeatCount == -1 || k < a.repeatCount;
        if (wall) {
          // The sampler takes any column or row beyond the texture as its nearest edge.
          if (heightAround)
            SampleRows(texture, f.H, f.width, c, px, f.rect.left + D - k * f.W, u);
          else
            SampleRows(texture, f.H, f.width, c, px, f.rect.left + u, D - k * f.H);
        }
      }
    }
    if (!wall) {
      if (a.background == kBackgroundFill) {
        PaintWorkingPixel(px, c, a.fill.b, a.fill);
      }
      continue;
    }
    double share = t * f.g + f.b;
    if (!(share >= 0.0)) share = 0.0;
    if (share > 1.0) share = 1.0;
    const int32_t samples = c == 1 ? 1 : 3;
    for (int32_t i = 0; i < samples; ++i) {
      double v = px[i] * (1 - share) + fade[i] * share;
      if (v < 0.0) v = 0.0;
      if (v > kMax) v = kMax;
      px[i] = static_cast<T>(v);
    }
  }
}

int32_t TunnelWorker(BitmapRecord* bitmap, const TunnelArgs& a) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  TunnelFrame f{};
  f.rect = RegionRect(bitmap);
  f.W = f.rect.right - f.rect.left;
  f.H = f.rect.bottom - f.rect.top;
  f.width = bitmap->Width;
  f.channels = RowChannels(access);
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t rowBytes = RowBytes(access);
  f.r2 = static_cast<double>(a.tunnelRadius) * a.tunnelRadius;
  f.s = a.stretchPercent / 100.0;
  f.g = (static_cast<double>(a.fadeEndPercent) - static_cast<double>(a.fadeStartPercent)) /
        (static_cast<double>(a.fadeLength) * 100.0);
  f.b = a.fadeStartPercent / 100.0;
  f.C = a.wrap == kHeightAround ? f.H - 1 : f.W - 1;
  f.o = f.C != 0 ? a.rotation % f.C : 0;

  const size_t rows = f.H > 0 ? static_cast<size_t>(f.H) : 0;
  // Four bytes per channel of slack, whatever the sample width.
  const size_t bytes = static_cast<size_t>(rowBytes) + 4u * static_cast<size_t>(f.channels);
  // A second table of H row pointers belongs to the worker's memory though no routine reads it;
  // failing to get it fails the call like any other allocation.
  Tracked<uint8_t*> spare(kFile);
  if (!spare.Alloc(rows, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(spare, 0, rows * sizeof(uint8_t*));
  TrackedRows texture(kFile);
  if (!texture.Alloc(rows, bytes, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(out, 0, static_cast<size_t>(rowBytes));
  // Rows in parallel (framework/parallel.h): one output row per thread.
  const int32_t slots = RowBands(static_cast<int64_t>(f.rect.bottom) - f.rect.top);
  SlotRows outs(kFile, out);
  if (!outs.Alloc(slots, RowBufferBytes(access), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  for (int32_t i = 0; i < f.H; ++i) {
    status = ReadRow(access, texture[i], f.rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return ForEachRow(access, f.rect.top, f.rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* o = outs[slot];
    const int32_t st = ReadRow(access, o, y, 0, 0);
    if (st != STATUS_OK) return st;
    if (bits == 16)
      TunnelRowT(a, f, texture.get(), y, reinterpret_cast<uint16_t*>(o));
    else
      TunnelRowT(a, f, texture.get(), y, o);
    return StoreRow(access, o, y);
  });
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL
Px_TunnelBitmap(BitmapRecord* bitmap, POINT center, int32_t depthOffset, int32_t viewDistance,
                int32_t tunnelRadius, int32_t repeatCount, int32_t rotation,
                uint32_t stretchPercent, uint32_t fadeStartPercent, uint32_t fadeEndPercent,
                int32_t fadeDistance, COLORREF fadeColor, COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (repeatCount < -1 || fadeStartPercent > 100 || fadeEndPercent > 100 || rotation < 0)
    return STATUS_BAD_PARAMETER;
  // The fade's slope is divided by its length: a length of 0 has no slope.
  if (fadeDistance == 0) return STATUS_BAD_PARAMETER;
  const uint32_t wrap = flags & 0xFFF0;
  if (wrap != 0x10 && wrap != 0x20) return STATUS_BAD_PARAMETER;
  const uint32_t background = flags & 0xFF0F;
  if (background != 1 && background != 2) return STATUS_BAD_PARAMETER;

  TunnelArgs a;
  a.fill = ColorRuleA2(bitmap, fillColor);
  a.fade = ColorRuleA2(bitmap, fadeColor);
  a.center = center;
  a.depthOffset = depthOffset;
  a.viewDistance = viewDistance;
  a.tunnelRadius = tunnelRadius;
  a.repeatCount = repeatCount;
  a.rotation = rotation;
  a.stretchPercent = stretchPercent;
  a.fadeStartPercent = fadeStartPercent;
  a.fadeEndPercent = fadeEndPercent;
  a.fadeLength = static_cast<int64_t>(fadeDistance) * 100;
  a.background = background;
  a.wrap = wrap;

  PerspectiveGuard perspective(bitmap, 1);
  return TunnelWorker(bitmap, a);
}
