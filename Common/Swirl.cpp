// Swirl: twists the pixels inside the ellipse inscribed in the processed rectangle about a
// centre point. A pixel at distance r takes the colour found at the same distance, turned by
// (angle / 180) x ln(R / r), R being the ellipse's radius in that direction; the angle is in
// hundredths of a degree, its sign gives the sense of the twist. The centre pixel, pixels on or
// outside the ellipse and pixels of the rectangle's rows outside its columns keep their values;
// a turned source point is limited to the rectangle. Every row of the rectangle is held in memory
// so any source row can be sampled. A rectangle without rows leaves the image unchanged.
#include <cmath>
#include <cstdint>

#include "Common/Sphere.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Swirl";

constexpr double kTwoPi = 6.283185307;

// Squares and their sums are 32-bit integers here; a rectangle too large for them wraps, as
// unsigned arithmetic, rather than overflowing.
inline int32_t Square32(int32_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(v));
}
inline int32_t Add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

struct SwirlGeometry {
  RECT rect;
  int32_t n;      // source rows: bitmap rows top .. bottom - 1
  int32_t width;  // Width
  int32_t channels;
  int32_t hw2, hh2;
  int32_t cx, cy;
  int32_t angle;
};

template <class T>
void SwirlRow(const SwirlGeometry& g, uint8_t* const* rows, T* out, int32_t y) {
  const RECT& rc = g.rect;
  const int32_t dy = y - g.cy;
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int32_t dx = x - g.cx;
    if (dx == 0 && dy == 0) continue;
    const double r = std::sqrt(static_cast<double>(Add32(Square32(dx), Square32(dy))));
    double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    if (theta < 0.0) theta += kTwoPi;
    const double cs = std::cos(theta);
    const double sn = std::sin(theta);
    const double R = std::sqrt(g.hw2 * cs * cs + g.hh2 * sn * sn);
    const double phi = (g.angle / 180.0) * std::log(R / r);
    if (phi == 0.0 || R < r) continue;
    const double turned = theta + phi;
    double sx = g.cx + r * std::cos(turned);
    double sy = g.cy + r * std::sin(turned) - rc.top;
    if (sx >= rc.right) sx = rc.right - 1;
    if (sx < rc.left) sx = rc.left;
    if (sy >= g.n) sy = g.n - 1;
    if (sy < 0.0) sy = 0.0;
    SampleRows(rows, g.n, g.width, g.channels, out + static_cast<ptrdiff_t>(x) * g.channels, sx,
               sy);
  }
}

int32_t SwirlWorker(BitmapRecord* bitmap, int32_t angle, int32_t cx, int32_t cy) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  const int32_t bits = RowBitsPerChannel(access);
  SwirlGeometry g{};
  g.channels = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  g.width = bitmap->Width;
  g.rect = RegionRect(bitmap);
  const int32_t hw = (g.rect.right - g.rect.left) / 2;
  const int32_t hh = (g.rect.bottom - g.rect.top) / 2;
  g.hw2 = Square32(hw);
  g.hh2 = Square32(hh);
  g.n = g.rect.bottom - g.rect.top;
  g.cx = cx;
  g.cy = cy;
  g.angle = angle;
  const int32_t n = g.n > 0 ? g.n : 0;

  TrackedRows rows(kFile);
  if (!rows.Alloc(static_cast<size_t>(n), static_cast<size_t>(rowBytes), __LINE__))
    return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Alloc(static_cast<size_t>(rowBytes), __LINE__)) return STATUS_NO_MEMORY;
  // Rows in parallel (framework/parallel.h): one output row per thread.
  const int32_t slots = RowBands(n);
  SlotRows outs(kFile, out);
  if (!outs.Alloc(slots, static_cast<size_t>(rowBytes), __LINE__)) return STATUS_NO_MEMORY;

  for (int32_t i = 0; i < n; ++i) {
    status = ReadRow(access, rows[i], g.rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  return ForEachRow(access, g.rect.top, g.rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* o = outs[slot];
    const int32_t s = ReadRow(access, o, y, 0, 0);
    if (s != STATUS_OK) return s;
    if (bits == 16)
      SwirlRow<uint16_t>(g, rows.get(), reinterpret_cast<uint16_t*>(o), y);
    else
      SwirlRow<uint8_t>(g, rows.get(), o, y);
    return StoreRow(access, o, y);
  });
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_SwirlBitmap(BitmapRecord* bitmap, int32_t angle,
                                                     POINT center, uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (angle == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  return SwirlWorker(bitmap, angle, center.x, center.y);
}
