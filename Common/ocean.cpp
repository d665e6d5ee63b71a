// Ocean: the lower half of the processed rectangle becomes a rippled water surface reflecting the
// upper half. The upper half (with the middle row when the height is odd) is left as it is and
// read whole before anything is written; each lower row blends its own pixels with an upper row
// taken in mirror order and displaced by two sine waves, one along the depth and one along the
// columns, whose amplitude grows from nothing at the horizon to `amplitude` pixels at the bottom.
// `frequency` is the number of periods over the rectangle's height and over its width. Displaced
// indices are limited to the mirror rows and to the rectangle's columns, so any amplitude is
// safe. No random numbers.
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ocean";
constexpr double kPi = 3.1415926535;

// trunc(a) + base, limited to lo .. hi; a may be far outside the int range.
inline int32_t ShiftedIndex(int64_t base, double a, int64_t lo, int64_t hi) {
  const double v = static_cast<double>(base) + std::trunc(a);
  if (!(v > static_cast<double>(lo))) return static_cast<int32_t>(lo);
  if (v > static_cast<double>(hi)) return static_cast<int32_t>(hi);
  return static_cast<int32_t>(v);
}

struct OceanRow {
  const RECT* rect;
  int32_t channels;
  double t, u;
  double au;
  bool fadeDownward;
  const double* sines;  // sin(j x wx) for every column j of the rectangle
};

template <class T, uint32_t M>
void OceanKernel(const OceanRow& r, T* cur, const T* mirror) {
  const int32_t left = r.rect->left, right = r.rect->right;
  const int32_t c = r.channels;
  for (int32_t x = left; x < right; ++x) {
    const int32_t xs = ShiftedIndex(x, r.au * r.sines[x - left], left, right - 1);
    T* p = cur + static_cast<ptrdiff_t>(x) * c;
    const T* q = mirror + static_cast<ptrdiff_t>(xs) * c;
    for (int32_t k = 0; k < c; ++k) {
      const double v = r.fadeDownward ? p[k] * r.t + q[k] * r.u : p[k] * r.u + q[k] * r.t;
      p[k] = static_cast<T>(v < 0.0 ? 0.0 : v > M ? M : v);
    }
  }
}

int32_t OceanWorker(BitmapRecord* bitmap, uint32_t amplitude, uint32_t frequency,
                    int32_t fadeDownward) {
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  const RECT rect = RegionRect(bitmap);
  if (rect.right == rect.left || rect.bottom == rect.top) return STATUS_BAD_PARAMETER;

  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);
  const size_t rowSize = static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(channels);

  const int32_t W = rect.right - rect.left, H = rect.bottom - rect.top;
  const int32_t half = (H + 1) / 2;

  // Slot half - 1 - i holds row top + i: slot 0 is the row just above the horizon.
  TrackedRows mirror(kFile);
  if (!mirror.Alloc(static_cast<size_t>(half), rowSize, __LINE__)) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < half; ++i) {
    status = ReadRow(access, mirror[static_cast<size_t>(half - 1 - i)], rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  Tracked<uint8_t> cur(kFile);
  if (!cur.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;

  // The horizontal wave's phase depends on the column alone, so its sines are worked out once.
  // A rectangle one column wide has no angular step (its only column is j = 0).
  const double wy = H > 1 ? 2 * kPi * frequency / (H - 1) : 0.0;
  const double wx = W > 1 ? 2 * kPi * frequency / (W - 1) : 0.0;
  Tracked<double> sines(kFile);
  if (!sines.Alloc(static_cast<size_t>(W), __LINE__)) return STATUS_NO_MEMORY;
  for (int32_t j = 0; j < W; ++j) sines[static_cast<size_t>(j)] = std::sin(j * wx);

  const RECT lower{rect.left, rect.top + half, rect.right, rect.bottom};
  status = BeginRectPass(access, &lower);
  if (status != STATUS_OK) return status;

  OceanRow row{&rect, channels, 0.0, 0.0, 0.0, fadeDownward != 0, sines.get()};
  for (int32_t y = rect.top + half; y < rect.bottom; ++y) {
    status = ReadRow(access, cur, y, 0, 0);
    if (status != STATUS_OK) return status;
    const int32_t d = y - rect.top - half + (half % 2 == 0 ? 1 : 0);
    row.t = static_cast<double>(d) / half;
    row.u = 1.0 - row.t;
    const uint32_t au = static_cast<uint32_t>(amplitude * row.t);
    row.au = au;
    const int32_t s = ShiftedIndex(d, au * std::cos(d * wy), 0, half - 1);
    const uint8_t* m = mirror[static_cast<size_t>(s)];
    if (bits == 16)
      OceanKernel<uint16_t, 65535>(row, reinterpret_cast<uint16_t*>(cur.get()),
                                   reinterpret_cast<const uint16_t*>(m));
    else
      OceanKernel<uint8_t, 255>(row, cur.get(), m);
    status = WriteRow(access, cur, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_OceanBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                                     uint32_t frequency, int32_t fadeDownward,
                                                     uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (rect.right == rect.left || rect.bottom == rect.top) return STATUS_BAD_PARAMETER;
  return OceanWorker(bitmap, amplitude, frequency, fadeDownward);
}
