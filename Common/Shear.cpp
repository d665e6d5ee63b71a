// Free-hand shear: every row of the processed rectangle slides sideways by a curve drawn by the
// caller, so that straight vertical lines follow the curve; flag 0x10 slides the columns up and
// down instead. The curve's values (-1000 to 1000, thousandths of the shift range) are spread
// evenly down the rectangle and interpolated linearly; the shift range is strength percent of
// half the rectangle's width. Each pixel blends two neighbouring pixels of its own row. Sources
// beyond the bitmap's edge take the fill colour, are sampled at the nearest edge anyway, or
// leave the pixel alone (edge modes 0, 1, 2).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Shear";

constexpr uint32_t kEdgeFill = 0, kEdgeRepeat = 1, kEdgeKeep = 2;
constexpr uint32_t kRows = 0x00, kColumns = 0x10;
constexpr int32_t kTapEntries = 200;

// Weights of column col and col + 1, summing to 10000 or, where a product falls just short of
// a whole number, 9999.
struct TwoTap {
  uint32_t w0, w1;
};

struct ShearFrame {
  int32_t left, right, width, channels;
  uint32_t edge;
  const double* shift;  // one per row of the rectangle, from its top
  const TwoTap* taps;
  const void* fill;  // one working pixel of three samples
};

template <class T>
void ShearRowT(const ShearFrame& f, int32_t j, const T* s, T* out) {
  constexpr uint32_t kDivisor = sizeof(T) == 1 ? 9990 : 10000;
  const int32_t c = f.channels;
  const int32_t samples = c >= 3 ? 3 : 1;
  const T* fill = static_cast<const T*>(f.fill);
  const double d = f.shift[j];
  const int32_t di = static_cast<int32_t>(d);  // at most half the rectangle's width
  // The weight entry is chosen this way on purpose: a positive fraction f puts 1 - f on the
  // second tap, so positive shifts land one pixel short of d (column x - d + 1) while negative
  // ones land on x - d. Mending it would move every positively sheared picture by a pixel.
  const int32_t k = 100 - static_cast<int32_t>((d - di) * -100.0);
  const TwoTap& tap = f.taps[k];
  for (int32_t x = f.left; x < f.right; ++x) {
    T* px = out + static_cast<ptrdiff_t>(x) * c;
    const int64_t src = static_cast<int64_t>(x) - di;
    if (src < 0 || src > f.width) {
      if (f.edge == kEdgeFill) {
        for (int32_t ch = 0; ch < samples; ++ch) px[ch] = fill[ch];
        continue;
      }
      if (f.edge != kEdgeRepeat) {
        for (int32_t ch = 0; ch < samples; ++ch) px[ch] = s[static_cast<ptrdiff_t>(x) * c + ch];
        continue;
      }
    }
    // A bitmap one pixel wide has no second column: both taps read the only one.
    int64_t col = src;
    if (col > f.width - 2) col = f.width - 2;
    if (col < 0) col = 0;
    const int64_t col1 = f.width > 1 ? col + 1 : col;
    for (int32_t ch = 0; ch < samples; ++ch) {
      const uint32_t v = (static_cast<uint32_t>(s[col * c + ch]) * tap.w0 +
                          static_cast<uint32_t>(s[col1 * c + ch]) * tap.w1) /
                         kDivisor;
      px[ch] = static_cast<T>(v);
    }
  }
}

int32_t ShearWorker(BitmapRecord* bitmap, const int32_t* amplitudes, int32_t count,
                    uint32_t strength, COLORREF fillColor, uint32_t edge) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access);
  const int32_t bits = RowBitsPerChannel(access);
  RowBytes(access);
  const RECT rect = RegionRect(bitmap);
  const int32_t rh = rect.bottom - rect.top;

  Tracked<uint8_t> source(kFile), out(kFile);
  if (!source.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  const size_t rows = static_cast<size_t>(rh > 0 ? rh : 0) + 1;
  Tracked<double> shift(kFile);
  if (!shift.Alloc(rows, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<TwoTap> taps(kFile);
  if (!taps.Alloc(kTapEntries, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> fill(kFile);
  if (!fill.Alloc(3u * static_cast<size_t>(bits / 8), __LINE__)) return STATUS_NO_MEMORY;
  ColorToWorkingPixel(fill, fillColor, bits, channels);
  // Rows in parallel (framework/parallel.h): a source and an output row per thread.
  const int32_t slots = RowBands(rh);
  SlotRows sources(kFile, source), outs(kFile, out);
  if (!sources.Alloc(slots, RowBufferBytes(access), __LINE__) ||
      !outs.Alloc(slots, RowBufferBytes(access), __LINE__))
    return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  const double S = (rect.right - rect.left) * 0.5;
  for (int32_t i = 0; i <= rh; ++i) {
    // An empty rectangle has no height to spread the curve over: its one entry starts it.
    double u = rh != 0 ? std::fabs(static_cast<double>(i) / rh) : 0.0;
    u = (u - std::trunc(u)) * (static_cast<double>(count) - 1);
    const int32_t j = static_cast<int32_t>(u);
    const double f = std::fabs(u) - std::trunc(std::fabs(u));
    // A curve of one value is a constant shift: there is no second value to lean towards.
    const double next = count > 1 ? amplitudes[j + 1] : 0.0;
    shift[i] = (f * next + (1 - f) * amplitudes[j]) * (strength / 100.0) * S / 1000.0;
  }
  for (int32_t i = 0; i < kTapEntries; ++i) {
    const double f = (i % 100) / 100.0;
    taps[i].w0 = static_cast<uint32_t>(f * 10000);
    taps[i].w1 = static_cast<uint32_t>((1 - f) * 10000);
  }

  ShearFrame frame{rect.left, rect.right, bitmap->Width, channels, edge, shift, taps, fill};
  status = ForEachRow(access, rect.top, rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* s = sources[slot];
    uint8_t* o = outs[slot];
    const int32_t st = ReadRow(access, s, y, 0, 0);
    if (st != STATUS_OK) return st;
    if (bits == 16)
      ShearRowT(frame, y - rect.top, reinterpret_cast<const uint16_t*>(s),
                reinterpret_cast<uint16_t*>(o));
    else
      ShearRowT(frame, y - rect.top, s, o);
    return StoreRow(access, o, y);
  });
  if (status != STATUS_OK) return status;
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_FreeHandShearBitmap(BitmapRecord* bitmap,
                                                             const int32_t* amplitudes,
                                                             int32_t count, uint32_t strength,
                                                             COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (strength > 100) return STATUS_BAD_PARAMETER;
  int64_t M = 0;
  if (amplitudes)
    for (int32_t i = 0; i < count; ++i) M = std::max<int64_t>(M, std::llabs(amplitudes[i]));
  if (strength == 0) return CompleteUnchanged();
  // A curve that is not there cannot be read, however many values it claims.
  if (!amplitudes && count > 0) return STATUS_BAD_PARAMETER;
  if (M > 1000) return STATUS_BAD_PARAMETER;
  if (M == 0) return CompleteUnchanged();
  const uint32_t direction = flags & 0xF0;
  const uint32_t edge = flags & 0x0F;
  // The other wave exports refuse what they do not know; so does this one.
  if ((direction != kRows && direction != kColumns) || edge > kEdgeKeep)
    return STATUS_BAD_PARAMETER;

  // Orientation 8 presents the picture's columns as rows, read from the bottom up.
  PerspectiveGuard perspective(bitmap, direction == kRows ? 1 : 8, PX_BITMAP_RECORD_SIZE,
                               direction == kRows);
  return ShearWorker(bitmap, amplitudes, count, strength, fillColor, edge);
}
