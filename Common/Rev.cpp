// Rev effect: redraws the processed rectangle as a relief of traced lines on black. Every
// (lineSpacing + 1)-th row from the rectangle's top is traced as a line of white dots, each dot
// raised above its own row by its pixel's gray level times lineHeight / levels, rounded half up
// (0 for black, about lineHeight rows for white); every other pixel of the rectangle turns
// black. The image is read as gray levels, one sample per pixel. A window of
// max(lineSpacing, lineHeight) + 1 rows collects the dots until their rows are written; dots
// that land above the rectangle's top are dropped. No random numbers.
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Rev";

template <class T>
void TraceRow(const T* input, uint8_t* const* window, const uint32_t* table, int32_t left,
              int32_t right, T white) {
  for (int32_t x = left; x < right; ++x) reinterpret_cast<T*>(window[table[input[x]]])[x] = white;
}

int32_t RevWorker(BitmapRecord* bitmap, uint32_t lineSpacing, uint32_t lineHeight) {
  const int32_t bpp = bitmap->BitsPerPixel;
  const uint32_t openFlags = (bpp == 12 || bpp == 16 || bpp == 48 || bpp == 64) ? 258u : 18u;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, openFlags);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const size_t rowBytes = static_cast<size_t>(RowBytes(access));

  Tracked<uint8_t> input(kFile);
  if (!input.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  const RECT rect = RegionRect(bitmap);

  // Both values are at most the bitmap's height, so N fits; it is counted in 64 bits all the same.
  const uint64_t n64 =
      static_cast<uint64_t>(lineSpacing > lineHeight ? lineSpacing : lineHeight) + 1u;
  if (n64 > static_cast<uint64_t>(INT32_MAX)) return STATUS_NO_MEMORY;
  const int32_t N = static_cast<int32_t>(n64);
  const int32_t step = static_cast<int32_t>(lineSpacing) + 1;

  TrackedRows window(kFile);
  if (!window.Alloc(static_cast<size_t>(N), rowBytes, __LINE__)) return STATUS_NO_MEMORY;

  // Entry v is the window row that receives the dot of level v. The height v x lineHeight /
  // levels is formed in 64 bits: a 32-bit accumulator would wrap for 16-bit levels once
  // lineHeight passes 65536.
  const uint32_t levels = 1u << bits;
  Tracked<uint32_t> table(kFile);
  if (!table.Alloc(levels, __LINE__)) return STATUS_NO_MEMORY;
  for (uint32_t v = 0; v < levels; ++v) {
    const uint64_t q = (levels / 2u + static_cast<uint64_t>(v) * lineHeight) / levels;
    table[v] = static_cast<uint32_t>(N - 1 - static_cast<int64_t>(q));
  }
  Tracked<uint8_t*> shift(kFile);
  if (!shift.Alloc(static_cast<size_t>(step), __LINE__)) return STATUS_NO_MEMORY;

  // One pass, started once every buffer is held.
  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  uint8_t** rows = window.get();
  int64_t last = 0;
  bool traced = false;
  for (int64_t y = rect.top; y < rect.bottom; y += step) {
    status = ReadRow(access, input, static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
    if (bits == 16)
      TraceRow<uint16_t>(reinterpret_cast<const uint16_t*>(input.get()), rows, table, rect.left,
                         rect.right, 65535);
    else
      TraceRow<uint8_t>(input.get(), rows, table, rect.left, rect.right, 255);
    for (int32_t i = 0; i < step; ++i) {
      const int64_t r = y + 1 - N + i;
      if (r < rect.top) continue;
      status = WriteRow(access, rows[i], static_cast<int32_t>(r), 0, 0);
      if (status != STATUS_OK) return status;
    }
    if (lineSpacing < lineHeight) {
      // The first `step` rows move to the end, cleared; the others move `step` places up, so
      // every window row stays tied to its image row.
      for (int32_t i = 0; i < step; ++i) shift[i] = rows[i];
      for (int32_t i = step; i < N; ++i) rows[i - step] = rows[i];
      for (int32_t i = 0; i < step; ++i) {
        FillBytes(shift[i], 0, rowBytes);
        rows[N - step + i] = shift[i];
      }
    } else {
      for (int32_t i = 0; i < N; ++i) FillBytes(rows[i], 0, rowBytes);
    }
    last = y + 1 - N + lineSpacing;
    traced = true;
  }
  // The dots of the last lines that have not been written yet.
  if (traced) {
    for (int64_t r = last + 1; r < rect.bottom; ++r) {
      if (r < rect.top) continue;
      status = WriteRow(access, rows[r - last - 1], static_cast<int32_t>(r), 0, 0);
      if (status != STATUS_OK) return status;
    }
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RevEffectBitmap(BitmapRecord* bitmap, uint32_t lineSpacing,
                                                         uint32_t lineHeight, uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  const uint32_t height = static_cast<uint32_t>(bitmap->Height);
  if (lineSpacing > height || lineHeight > height) return STATUS_BAD_PARAMETER;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;

  PerspectiveGuard perspective(bitmap, 1);
  return RevWorker(bitmap, lineSpacing, lineHeight);
}
