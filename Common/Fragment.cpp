// Fragment: overlays four copies of the processed rectangle shifted diagonally by the same
// distance (up-left, up-right, down-left, down-right) and gives every pixel their mean, scaled by
// opacity / 100, as if the picture were seen through a cracked lens. Shifted samples that would
// leave the rectangle take its first or last row or column. Only 8-bit working rows change;
// deeper images come back unchanged. A negative distance shifts by its size: the four copies are
// the same four either way. Pixels of the rectangle's rows outside its columns keep their values.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Fragment";

int32_t RowStage(RowAccess* access, const RECT& rc, int64_t d, uint32_t opacity) {
  const int32_t h = rc.bottom - rc.top;
  const int32_t c = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  if (h <= 0) return STATUS_OK;
  TrackedRows source(kFile);
  if (!source.Alloc(static_cast<size_t>(h), static_cast<size_t>(rowBytes), __LINE__))
    return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t status = ReadRow(access, source[i], rc.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  if (c != 1 && c != 3) return STATUS_OK;

  // trunc(s x f) for every sum s of two 8-bit samples, computed once with the same doubles.
  const double f = opacity / 200.0;
  uint8_t scaled[511];
  for (int s = 0; s <= 510; ++s) scaled[s] = static_cast<uint8_t>(static_cast<int>(s * f));

  for (int32_t i = 0; i < h; ++i) {
    CopyBytes(out, source[i], static_cast<size_t>(rowBytes));
    const uint8_t* U = source[static_cast<size_t>(std::max<int64_t>(i - d, 0))];
    const uint8_t* B = source[static_cast<size_t>(i + d >= h ? h - 1 : i + d)];
    for (int32_t x = rc.left; x < rc.right; ++x) {
      const int64_t xa = std::max<int64_t>(x - d, rc.left),
                    xb = std::min<int64_t>(x + d, rc.right - 1);
      const uint8_t* ua = U + xa * c;
      const uint8_t* ub = U + xb * c;
      const uint8_t* ba = B + xa * c;
      const uint8_t* bb = B + xb * c;
      uint8_t* o = out + static_cast<ptrdiff_t>(x) * c;
      for (int32_t k = 0; k < c; ++k) {
        const uint32_t p = scaled[ua[k] + bb[k]], q = scaled[ba[k] + ub[k]];
        o[k] = static_cast<uint8_t>((p + q) / 2);
      }
    }
    const int32_t status = WriteRow(access, out, rc.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

int32_t FragmentWorker(BitmapRecord* bitmap, int32_t distance, uint32_t opacity) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const RECT rc = EffectRect(bitmap);
  status = BitmapHasRegion(bitmap) ? BeginRegionPassRange(access, 1, 100)
                                   : BeginPassRange(access, 1, 100);
  if (status != STATUS_OK) return status;
  if (RowBitsPerChannel(access) == 8)
    status = RowStage(access, rc, std::llabs(static_cast<int64_t>(distance)), opacity);
  access.Close();
  NotifyBitmapChanged(bitmap);
  return status;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_FragmentBitmap(BitmapRecord* bitmap, int32_t distance,
                                                        uint32_t opacity, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (opacity > 100) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  return FragmentWorker(bitmap, distance, opacity);
}
