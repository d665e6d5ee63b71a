// The host API: thin C entry points over the platform layer, so a program can make bitmaps, move
// pixels in and out in the current view, set regions and watch progress and memory.
#include "pxfx/host.h"

#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "framework/framework.h"
#include "kernel/kernel.h"

namespace {

// Host rows carry pixels exactly as they are stored; only their order along the row follows the
// view. Returns the bytes per pixel, or a status (< 0) when the bitmap cannot be addressed.
int32_t CheckRowBitmap(const BitmapRecord* bitmap, int32_t y, const void* pixels) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels) return STATUS_BAD_BITMAP;
  const int bytes = BytesPerStoredPixel(bitmap->BitsPerPixel);
  if (bytes == 0) return STATUS_UNSUPPORTED_FORMAT;
  // A view larger than the stored rows (a record edited by hand) would address memory past them.
  const bool turned = (bitmap->ViewPerspective >= 5 && bitmap->ViewPerspective <= 8) !=
                      (bitmap->StoredPerspective >= 5 && bitmap->StoredPerspective <= 8);
  if (bitmap->Width != (turned ? bitmap->StoredHeight : bitmap->StoredWidth) ||
      bitmap->Height != (turned ? bitmap->StoredWidth : bitmap->StoredHeight))
    return STATUS_BAD_BITMAP;
  if (!pixels) return STATUS_BAD_PARAMETER;
  if (y < 0 || y >= bitmap->Height) return STATUS_OUT_OF_RANGE;
  return bytes;
}

}  // namespace

extern "C" {

PXFX_API int32_t PXFX_CALL PxBitmapCreate(BitmapRecord* bitmap, int32_t width, int32_t height,
                                          int32_t bitsPerPixel, int32_t colorOrder,
                                          int32_t viewPerspective) {
  return CreateBitmap(bitmap, PX_BITMAP_RECORD_SIZE, 1, width, height, bitsPerPixel, colorOrder,
                      nullptr, viewPerspective, 0, 0);
}

PXFX_API int32_t PXFX_CALL PxBitmapWrap(BitmapRecord* bitmap, void* pixels, int32_t width,
                                        int32_t height, int32_t stride, int32_t bitsPerPixel,
                                        int32_t colorOrder) {
  return WrapBitmap(bitmap, pixels, width, height, stride, bitsPerPixel, colorOrder);
}

PXFX_API void PXFX_CALL PxBitmapFree(BitmapRecord* bitmap) {
  if (bitmap) FreeBitmap(bitmap);
}

PXFX_API int32_t PXFX_CALL PxBitmapRowBytes(const BitmapRecord* bitmap) {
  if (!bitmap || bitmap->Width <= 0) return 0;
  const int64_t bytes =
      static_cast<int64_t>(bitmap->Width) * BytesPerStoredPixel(bitmap->BitsPerPixel);
  return bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
}

PXFX_API int32_t PXFX_CALL PxBitmapGetRow(const BitmapRecord* bitmap, int32_t y, void* pixels) {
  const int32_t bytes = CheckRowBitmap(bitmap, y, pixels);
  if (bytes < 0) return bytes;
  if (bitmap->Width <= 0) return STATUS_OK;
  const ViewMap map = MakeViewMap(bitmap);
  const uint8_t* p = ViewPixel(bitmap, map, 0, y);
  const ptrdiff_t step = ViewPixelStep(bitmap, map);
  auto* out = static_cast<uint8_t*>(pixels);
  for (int32_t x = 0; x < bitmap->Width; ++x, out += bytes)
    std::memcpy(out, p + x * step, static_cast<size_t>(bytes));
  return STATUS_OK;
}

PXFX_API int32_t PXFX_CALL PxBitmapSetRow(BitmapRecord* bitmap, int32_t y, const void* pixels) {
  const int32_t bytes = CheckRowBitmap(bitmap, y, pixels);
  if (bytes < 0) return bytes;
  if (bitmap->Width <= 0) return STATUS_OK;
  const ViewMap map = MakeViewMap(bitmap);
  uint8_t* start = ViewPixel(bitmap, map, 0, y);
  const ptrdiff_t step = ViewPixelStep(bitmap, map);
  const auto* in = static_cast<const uint8_t*>(pixels);
  const bool twelve = bitmap->BitsPerPixel == 12;
  for (int32_t x = 0; x < bitmap->Width; ++x, in += bytes) {
    uint8_t* p = start + x * step;
    std::memcpy(p, in, static_cast<size_t>(bytes));
    if (twelve) {
      // Levels above 4095 are not 12-bit levels; keep the stored value one.
      uint16_t level;
      std::memcpy(&level, p, 2);
      if (level > 4095) {
        level = 4095;
        std::memcpy(p, &level, 2);
      }
    }
  }
  return STATUS_OK;
}

PXFX_API int32_t PXFX_CALL PxSetRegionRect(BitmapRecord* bitmap, const RECT* rect) {
  return SetRegionFromRect(bitmap, nullptr, rect, 1);
}

PXFX_API int32_t PXFX_CALL PxSetRegionEllipse(BitmapRecord* bitmap, const RECT* bounds) {
  return SetRegionFromEllipse(bitmap, bounds);
}

PXFX_API int32_t PXFX_CALL PxSetRegionMask(BitmapRecord* bitmap, const uint8_t* mask,
                                           int32_t stride) {
  return SetRegionFromMask(bitmap, mask, stride);
}

PXFX_API void PXFX_CALL PxRemoveRegion(BitmapRecord* bitmap) {
  if (bitmap) RemoveRegion(bitmap);
}

PXFX_API int32_t PXFX_CALL PxSetViewPerspective(BitmapRecord* bitmap, int32_t viewPerspective) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  // A host picks one of the eight orientations; the kernel itself takes any value back from an
  // effect restoring a caller's record.
  if (viewPerspective < 1 || viewPerspective > 8) return STATUS_BAD_PARAMETER;
  return ChangeViewPerspective(nullptr, bitmap, PX_BITMAP_RECORD_SIZE, viewPerspective, 0);
}

PXFX_API void PXFX_CALL PxSetStatusCallback(PxStatusCallback callback, void* userData) {
  SwapStatusCallback(callback, userData, nullptr, nullptr);
}

PXFX_API void PXFX_CALL PxSetThreadStatusCallback(PxStatusCallback callback, void* userData) {
  SetThreadStatusCallback(callback, userData);
}

PXFX_API void PXFX_CALL PxSeedRandom(uint32_t seed) { pxfx::Srand(seed); }

PXFX_API void PXFX_CALL PxPinCalendarClock(int32_t enabled, uint32_t seconds) {
  pxfx::OverrideCalendarSeconds(enabled != 0, seconds);
}

PXFX_API size_t PXFX_CALL PxLiveAllocationCount(void) { return TrackedLiveCount(); }
PXFX_API size_t PXFX_CALL PxLiveAllocationBytes(void) { return TrackedLiveBytes(); }
PXFX_API size_t PXFX_CALL PxPeakAllocationBytes(void) { return TrackedPeakBytes(); }
PXFX_API void PXFX_CALL PxResetPeakAllocationBytes(void) { TrackedResetPeak(); }
PXFX_API void PXFX_CALL PxSetAllocationLimit(size_t bytes) { TrackedSetLimit(bytes); }
PXFX_API void PXFX_CALL PxFailAllocation(uint32_t k) { TrackedFailAllocation(k); }
PXFX_API int32_t PXFX_CALL PxAllocationFailurePending(void) {
  return TrackedFailurePending() ? 1 : 0;
}

PXFX_API const char* PXFX_CALL PxStatusName(int32_t status) {
  switch (status) {
    case STATUS_OK:
      return "STATUS_OK";
    case STATUS_NO_MEMORY:
      return "STATUS_NO_MEMORY";
    case STATUS_BAD_BITMAP:
      return "STATUS_BAD_BITMAP";
    case STATUS_OUT_OF_RANGE:
      return "STATUS_OUT_OF_RANGE";
    case STATUS_BAD_PARAMETER:
      return "STATUS_BAD_PARAMETER";
    case STATUS_EMPTY_RECT:
      return "STATUS_EMPTY_RECT";
    case STATUS_BAD_STRUCT_SIZE:
      return "STATUS_BAD_STRUCT_SIZE";
    case STATUS_NULL_BITMAP:
      return "STATUS_NULL_BITMAP";
    case STATUS_UNSUPPORTED_STORAGE:
      return "STATUS_UNSUPPORTED_STORAGE";
    case STATUS_UNSUPPORTED_FORMAT:
      return "STATUS_UNSUPPORTED_FORMAT";
    // Not an error of the library: the host's own callback asked the effect to stop.
    case STATUS_USER_ABORT:
      return "stopped by the progress callback";
    default:
      break;
  }
  thread_local char buffer[32];
  std::snprintf(buffer, sizeof buffer, "status %d", static_cast<int>(status));
  return buffer;
}

}  // extern "C"
