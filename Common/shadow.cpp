// Add shadow: a relief shadow in one of eight directions. Every pixel of the processed rectangle
// gets a 3 x 3 directional difference of the picture added to it, either per channel from that
// channel's own values or, in gray mode, one difference of the gray levels added to every
// channel. Samples below the threshold keep their value (in gray mode the pixel's first working
// channel decides for the whole pixel). Rows beyond the bitmap's top and bottom repeat its edge
// rows and the columns beyond its sides repeat its edge columns.
//
// The picture is read through a second row access on the same bitmap, three rows ahead of the
// writes, so every difference is taken from the picture as it was before the call. The
// threshold is in the bitmap's own levels: on a 12-bit gray bitmap, whose levels work as 16 x
// the level, it is scaled the same way.
//
// Mosaic tiles and roman mosaic call this export with the host's callback cleared around it.
#include <algorithm>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/shadow";

// Weights for the row above, the current row and the row below, each at columns x - 1, x, x + 1.
constexpr int32_t kKernels[8][3][3] = {
    {{-1, 0, 1}, {-2, 0, 2}, {0, 0, 0}},  {{0, 1, 2}, {-1, 0, 1}, {-2, -1, 0}},
    {{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}, {{2, 1, 0}, {1, 0, -1}, {0, -1, -2}},
    {{1, 0, -1}, {2, 0, -2}, {0, 0, 0}},  {{0, -1, -2}, {1, 0, -1}, {2, 1, 0}},
    {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}, {{-2, -1, 0}, {-1, 0, 1}, {0, 1, 2}},
};

struct ShadowJob {
  uint32_t direction;
  uint32_t threshold;  // in working levels
  bool grayMode;
};

// The kernel at window column x + 1 (the window has one border pixel on each side) of sample s
// of n-sample window pixels.
template <class T>
inline int32_t Difference(const int32_t (&k)[3][3], const T* const* window, int32_t x, int32_t n,
                          int32_t s) {
  int32_t sum = 0;
  for (int r = 0; r < 3; ++r) {
    const T* w = window[r] + static_cast<int64_t>(x) * n + s;
    sum += k[r][0] * static_cast<int32_t>(w[0]) + k[r][1] * static_cast<int32_t>(w[n]) +
           k[r][2] * static_cast<int32_t>(w[2 * n]);
  }
  return sum;
}

template <class T>
void ShadeRow(const ShadowJob& job, T* row, const T* const* window, int32_t channels, int32_t n,
              const RECT& rect) {
  constexpr int32_t top = sizeof(T) == 1 ? 255 : 65535;
  const int32_t(&k)[3][3] = kKernels[job.direction];
  for (int32_t x = rect.left; x < rect.right; ++x) {
    T* px = row + static_cast<int64_t>(x) * channels;
    if (job.grayMode) {
      if (px[0] < job.threshold) continue;
      const int32_t delta = Difference(k, window, x, 1, 0);
      for (int32_t c = 0; c < channels; ++c)
        px[c] = static_cast<T>(std::clamp(static_cast<int32_t>(px[c]) + delta, 0, top));
    } else {
      for (int32_t c = 0; c < channels; ++c) {
        if (px[c] < job.threshold) continue;
        const int32_t delta = Difference(k, window, x, n, c);
        px[c] = static_cast<T>(std::clamp(static_cast<int32_t>(px[c]) + delta, 0, top));
      }
    }
  }
}

// Copies a source row into a window slot with its first and last pixel repeated outside it.
void FillWindowRow(uint8_t* slot, const uint8_t* source, int32_t width, size_t pixelBytes) {
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  if (width <= 0) return;
  CopyBytes(slot, source, pixelBytes);
  CopyBytes(slot + pixelBytes, source, rowBytes);
  CopyBytes(slot + pixelBytes + rowBytes, source + rowBytes - pixelBytes, pixelBytes);
}

int32_t ShadowWorker(BitmapRecord* bitmap, ShadowJob job) {
  RowAccessGuard target;
  int32_t status = target.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  if (BitmapHasRegion(bitmap)) GetRegionBounds(bitmap, nullptr, &rect);

  const int32_t channels = RowChannels(target), bits = RowBitsPerChannel(target);
  // Gray mode reads one gray sample per pixel at the target's working depth.
  RowAccessGuard source;
  status = source.Open(bitmap, job.grayMode ? (bits == 16 ? 2u + 256u : 2u + 16u) : 2u);
  if (status != STATUS_OK) return status;
  const int32_t n = job.grayMode ? 1 : channels;
  if (bitmap->BitsPerPixel == 12 && IsGrayscaleBitmap(bitmap)) job.threshold *= 16;

  Tracked<uint8_t> targetRow(kFile), sourceRow(kFile);
  if (!targetRow.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  if (!sourceRow.Adopt(AllocRowBuffer(source), __LINE__)) return STATUS_NO_MEMORY;
  const int32_t width = bitmap->Width, height = bitmap->Height;
  const size_t pixelBytes = static_cast<size_t>(n) * static_cast<size_t>(bits / 8);
  const size_t slotBytes = (static_cast<size_t>(width) + 2) * pixelBytes;
  TrackedRows window(kFile);
  if (!window.Alloc(3, slotBytes, __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(target) : BeginPass(target);
  if (status != STATUS_OK) return status;
  if (height <= 0) return STATUS_OK;

  int32_t next = 0;  // the window slot the next source row goes to
  for (int64_t y = rect.top; y <= static_cast<int64_t>(rect.bottom) + 1; ++y) {
    const auto targetY = static_cast<int32_t>(std::clamp<int64_t>(y - 2, 0, height - 1));
    const auto sourceY = static_cast<int32_t>(std::clamp<int64_t>(y - 1, 0, height - 1));
    if ((status = ReadRow(target, targetRow, targetY, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(source, sourceRow, sourceY, 0, 0)) != STATUS_OK) return status;
    FillWindowRow(window[static_cast<size_t>(next)], sourceRow, width, pixelBytes);
    next = (next + 1) % 3;
    if (y - 1 <= rect.top) continue;
    // The slot just filled holds row y - 1 (below); the one after it the oldest, y - 3 (above).
    const uint8_t* rows[3] = {window[static_cast<size_t>(next)],
                              window[static_cast<size_t>((next + 1) % 3)],
                              window[static_cast<size_t>((next + 2) % 3)]};
    if (bits == 16) {
      const uint16_t* w[3] = {reinterpret_cast<const uint16_t*>(rows[0]),
                              reinterpret_cast<const uint16_t*>(rows[1]),
                              reinterpret_cast<const uint16_t*>(rows[2])};
      ShadeRow(job, reinterpret_cast<uint16_t*>(targetRow.get()), w, channels, n, rect);
    } else {
      ShadeRow(job, targetRow.get(), rows, channels, n, rect);
    }
    if ((status = WriteRow(target, targetRow, static_cast<int32_t>(y - 2), 0, 0)) != STATUS_OK)
      return status;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_AddShadowBitmap(BitmapRecord* bitmap, uint32_t direction,
                                                         uint32_t threshold, uint32_t grayMode) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const bool gray = IsGrayscaleBitmap(bitmap) != 0;
  const int32_t bpp = bitmap->BitsPerPixel;
  const uint32_t limit = (bpp == 12 && gray)                             ? 4095u
                         : (bpp == 16 && gray) || bpp == 48 || bpp == 64 ? 65535u
                                                                         : 255u;
  if (threshold > limit) return STATUS_BAD_PARAMETER;
  if (direction > 7 || grayMode > 1) return STATUS_BAD_PARAMETER;
  return ShadowWorker(bitmap, ShadowJob{direction, threshold, grayMode == 1});
}
