// Perspective: the processed rectangle is mapped onto the quadrilateral of four corners (top-left,
// top-right, bottom-left, bottom-right, in bitmap pixels, each on or inside the rectangle), as if
// the picture were a plane seen at a slant. Two separable passes over an unchanged copy: the
// first squeezes or stretches every row between the left and right edges, the second, run on
// the transposed bitmap, every column between the top and bottom edges. Shrinking averages the
// source with a box filter of exact fractional coverage, enlarging interpolates linearly. Pixels
// outside the quadrilateral take the unchanged picture's pixel (background mode 1) or the fill
// colour (mode 2); pixels outside the rectangle keep their values.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/PRSP";

constexpr int32_t kBackgroundImage = 1;
constexpr int32_t kBackgroundFill = 2;

// Everything both passes share: the corners, the background and the first pass's content
// bookkeeping (for each column, the rows that hold picture after the first pass).
struct PerspectiveJob {
  const POINT* corners;  // P0 top-left, P1 top-right, P2 bottom-left, P3 bottom-right
  int32_t mode;
  uint32_t fill[3];  // blue, green, red; a one-channel row takes the blue slot
  int32_t* extent;
  int32_t* start;
};

// A straight line y = slope x + intercept in coordinates relative to the rectangle.
struct Line {
  double slope, intercept;
  double At(double x) const { return slope * x + intercept; }
};

// The line through a and b (a named first). A side whose two corners lie above each other has
// no finite slope and takes slope 1: the picture's established shapes come from that line.
Line Through(POINT a, POINT b, int32_t left, int32_t top) {
  const double ax = static_cast<double>(a.x) - left, ay = static_cast<double>(a.y) - top;
  const double slope =
      a.x == b.x ? 1.0 : (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
  return {slope, ay - slope * ax};
}

// One output row: where its span lies (start s and length len, relative to the row's first
// pixel), the source interval [lo, hi) along the row, and the source position
// pos = scale x d / len + offset + offset2 (the column's first content row, then the
// rectangle's edge along the row), summed in that order so that the rounding is always alike.
struct Span {
  double s, len;
  int32_t lo, hi;
  double scale;
  double offset;
  double offset2;
};

struct RowFrame {
  int32_t left;  // first pixel of the rectangle along the row
  int32_t n;     // pixels of the rectangle along the row
  int32_t channels;
  int32_t mode;
  const uint32_t* fill;
};

template <class T>
inline void Background(const RowFrame& f, const T* copy, int32_t x, double v[3]) {
  const int32_t c = f.channels;
  const int32_t samples = c == 1 ? 1 : 3;
  for (int32_t ch = 0; ch < samples; ++ch)
    v[ch] = f.mode == kBackgroundImage ? copy[static_cast<ptrdiff_t>(x) * c + ch]
                                       : static_cast<double>(f.fill[ch]);
}

template <class T>
inline void Store(const RowFrame& f, T* out, int32_t x, const double v[3]) {
  const int32_t c = f.channels;
  const int32_t samples = c == 1 ? 1 : 3;
  for (int32_t ch = 0; ch < samples; ++ch)
    out[static_cast<ptrdiff_t>(x) * c + ch] = static_cast<T>(v[ch]);
}

// Resamples the span into `out`, which already holds the bitmap row: what no rule writes keeps
// its value.
template <class T>
void ResampleRow(const RowFrame& f, const Span& sp, const T* src, const T* copy, T* out) {
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 65535.0;
  const int32_t c = f.channels;
  const int32_t samples = c == 1 ? 1 : 3;
  const int32_t n = f.n;
  double bg[3] = {0, 0, 0};
  // A span of no length (two edges crossing over a column) shows no picture at all.
  if (!(sp.len > 0.0)) {
    for (int32_t i = 0; i < n; ++i) {
      Background(f, copy, f.left + i, bg);
      Store(f, out, f.left + i, bg);
    }
    return;
  }
  const bool enlarging = n < sp.len;
  // 64 bits: the box filter's indices may sit at the ends of the int range when a span is
  // very short, and one past them must not wrap.
  int64_t last = sp.lo;
  double carry = 1.0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t x = f.left + i;
    const double d = i - sp.s;
    double pos = sp.scale * d / sp.len + sp.offset;
    pos = pos + sp.offset2;
    if (d < 0 || d >= sp.len + 1) {
      Background(f, copy, x, bg);
      Store(f, out, x, bg);
      last = TruncToInt(pos);
      continue;
    }
    if (enlarging) {
      if (!(sp.lo <= pos && pos < sp.hi)) continue;
      const int32_t i0 = static_cast<int32_t>(pos);
      const double fr = pos - i0;
      const int32_t i1 = std::min(i0 + 1, sp.hi - 1);
      double v[3];
      for (int32_t ch = 0; ch < samples; ++ch) {
        double value = src[static_cast<ptrdiff_t>(i1) * c + ch] * fr +
                       src[static_cast<ptrdiff_t>(i0) * c + ch] * (1 - fr);
        if (value > kMax) value = kMax;
        v[ch] = std::trunc(value);
      }
      Store(f, out, x, v);
      continue;
    }
    // Box filter over the source pixels last .. pos, the first weighted by what the previous
    // output pixel left of it, the partial one at pos + 1 by pos's fraction. Source indices
    // outside [lo, hi) stand for the background; a run of them adds its share at once, so a
    // very short span costs no more than a long one.
    Background(f, copy, x, bg);
    double sum[3] = {0, 0, 0};
    double total = 0.0;
    const int64_t kEnd = TruncToInt(pos);
    auto sample = [&](int64_t k, int32_t ch) -> double {
      return (k >= sp.lo && k < sp.hi) ? static_cast<double>(src[k * c + ch]) : bg[ch];
    };
    auto addRun = [&](int64_t from, int64_t to, bool fromSource) {  // weight 1, from..to
      if (from > to) return;
      if (fromSource) {
        for (int64_t k = from; k <= to; ++k) {
          for (int32_t ch = 0; ch < samples; ++ch) sum[ch] += std::trunc(sample(k, ch) * 1.0);
          total += 1.0;
        }
      } else {
        const double m = static_cast<double>(to - from + 1);
        for (int32_t ch = 0; ch < samples; ++ch) sum[ch] += m * std::trunc(bg[ch] * 1.0);
        total += m;
      }
    };
    if (last <= kEnd) {
      for (int32_t ch = 0; ch < samples; ++ch) sum[ch] += std::trunc(sample(last, ch) * carry);
      total += carry;
      const int64_t from = last + 1;
      addRun(from, std::min<int64_t>(kEnd, static_cast<int64_t>(sp.lo) - 1), false);
      addRun(std::max<int64_t>(from, sp.lo),
             std::min<int64_t>(kEnd, static_cast<int64_t>(sp.hi) - 1), true);
      addRun(std::max<int64_t>(from, sp.hi), kEnd, false);
    }
    const double fr = pos - std::trunc(pos);
    const int64_t kNext = kEnd + 1;
    for (int32_t ch = 0; ch < samples; ++ch) sum[ch] += std::trunc(sample(kNext, ch) * fr);
    total += fr;
    last = kNext;
    carry = 1 - fr;
    if (total == 0.0) {
      Store(f, out, x, bg);
      continue;
    }
    double v[3];
    for (int32_t ch = 0; ch < samples; ++ch) {
      double value = sum[ch] / total + 0.5;
      if (value > kMax) value = kMax;
      v[ch] = std::trunc(value);
    }
    Store(f, out, x, v);
  }
}

// One pass: 0 over the rows of `rect`, 1 over the rows of the transposed bitmap (the picture's
// columns), with `rect` already transposed.
int32_t PerspectiveWorker(BitmapRecord* bitmap, BitmapRecord* copy, const RECT& rect, int32_t pass,
                          const PerspectiveJob& job) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  RowAccessGuard copyAccess;
  status = copyAccess.Open(copy, 2);
  if (status != STATUS_OK) return status;

  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  const size_t sampleBytes = static_cast<size_t>(bits / 8);
  // Four pixels of slack at the row's sample width, as every working row of the library has.
  const size_t bytes =
      static_cast<size_t>(rowBytes) + 4u * static_cast<size_t>(channels) * sampleBytes;
  Tracked<uint8_t> row(kFile), copyRow(kFile), out(kFile);
  if (!row.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(row, 0, bytes);
  if (!copyRow.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(copyRow, 0, bytes);
  if (!out.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(out, 0, bytes);

  const int32_t rw = rect.right - rect.left;
  const int32_t rh = rect.bottom - rect.top;
  const POINT* P = job.corners;

  // First pass: the left edge runs from P0.x on the first row to P2.x on the last, the right
  // edge from P1.x to P3.x. A rectangle one row high has no slope to speak of.
  double aL = 0.0, aR = 0.0;
  // Second pass: the four sides in the untransposed picture, relative to its rectangle, whose
  // left and top are the transposed rectangle's top and left.
  Line T{}, B{}, L{}, R{};
  if (pass == 0) {
    if (rh - 1 != 0) {
      aL = (static_cast<double>(P[2].x) - P[0].x) / (rh - 1);
      aR = (static_cast<double>(P[3].x) - P[1].x) / (rh - 1);
    }
  } else {
    const int32_t left0 = rect.top, top0 = rect.left;
    T = Through(P[0], P[1], left0, top0);
    B = Through(P[2], P[3], left0, top0);
    L = Through(P[2], P[0], left0, top0);
    R = Through(P[1], P[3], left0, top0);
  }

  status = BeginPassRange(access, 50 * pass, 50 * pass + 50);
  if (status != STATUS_OK) return status;

  RowFrame frame{rect.left, rw, channels, job.mode, job.fill};
  const size_t copyBytes =
      static_cast<size_t>(channels) * static_cast<size_t>(bitmap->Width) * sampleBytes;
  // The first pass notes, column by column, where the quadrilateral's edges cross it; later rows
  // overwrite earlier ones, so the notes are made in row order before the rows are resampled.
  if (pass == 0) {
    for (int32_t j = 0; j < rh; ++j) {
      const double xL = (static_cast<double>(P[0].x) - rect.left) + j * aL;
      const double xR = (static_cast<double>(P[1].x) - rect.left) + j * aR;
      if (j == 0) {
        const int32_t from = TruncToInt(std::clamp(xL, 0.0, static_cast<double>(rw - 1)));
        const int32_t to = TruncToInt(std::clamp(std::ceil(xR), 0.0, static_cast<double>(rw - 1)));
        for (int32_t col = from; col <= to; ++col) {
          job.extent[col] = rh - 1;
          job.start[col] = 0;
        }
      } else {
        const int32_t cL = TruncToInt(xL);
        if (cL >= 0 && cL < rw) {
          job.extent[cL] = aL >= 0 ? j : (rh - 1) - j;
          job.start[cL] = aL >= 0 ? 0 : j;
        }
        const int32_t cR = TruncToInt(std::ceil(xR));
        if (cR >= 0 && cR < rw) {
          job.extent[cR] = aR >= 0 ? (rh - 1) - j : j;
          job.start[cR] = aR >= 0 ? j : 0;
        }
      }
    }
  }
  // Rows in parallel (framework/parallel.h): the three rows per thread.
  const int32_t slots = RowBands(rh);
  SlotRows rows(kFile, row), copyRows(kFile, copyRow), outs(kFile, out);
  if (!rows.Alloc(slots, bytes, __LINE__) || !copyRows.Alloc(slots, bytes, __LINE__) ||
      !outs.Alloc(slots, bytes, __LINE__))
    return STATUS_NO_MEMORY;
  return ForEachRow(access, rect.top, rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* const rowOf = rows[slot];
    uint8_t* const copyOf = copyRows[slot];
    uint8_t* const outOf = outs[slot];
    int32_t st = ReadRow(access, rowOf, y, 0, 0);
    if (st != STATUS_OK) return st;
    st = ReadRow(copyAccess, copyOf, y, 0, 0);
    if (st != STATUS_OK) return st;
    // The pixels outside the rectangle, and any the span leaves alone, keep their values.
    CopyBytes(outOf, rowOf, copyBytes);
    const int32_t j = y - rect.top;
    Span sp{};
    bool resample = true;
    if (pass == 0) {
      const double xL = (static_cast<double>(P[0].x) - rect.left) + j * aL;
      const double xR = (static_cast<double>(P[1].x) - rect.left) + j * aR;
      sp.s = xL;
      sp.len = xR - xL;
      sp.lo = rect.left;
      sp.hi = rect.right;
      sp.scale = rw - 1;
      sp.offset = rect.left;
      sp.offset2 = 0.0;
      resample = !(rw == sp.len);
    } else {
      double s = T.At(j);
      if (L.slope < 0) s = std::max(s, L.At(j));
      if (R.slope >= 0) s = std::max(s, R.At(j));
      double e = B.At(j);
      if (L.slope >= 0) e = std::min(e, L.At(j));
      if (R.slope < 0) e = std::min(e, R.At(j));
      sp.s = s;
      sp.len = e - s + 0.00005;
      const int32_t extent = job.extent[j];
      const int32_t start = job.start[j];
      // A column the quadrilateral never touched in the first pass holds no picture to place.
      resample = !(rw == sp.len) && extent >= 0;
      sp.lo = rect.left + start;
      sp.hi = rect.left + start + extent + 1;
      sp.scale = extent;
      sp.offset = start;
      sp.offset2 = rect.left;
    }
    if (resample) {
      if (bits == 16)
        ResampleRow(frame, sp, reinterpret_cast<const uint16_t*>(rowOf),
                    reinterpret_cast<const uint16_t*>(copyOf), reinterpret_cast<uint16_t*>(outOf));
      else
        ResampleRow(frame, sp, rowOf, copyOf, outOf);
    }
    return StoreRow(access, outOf, y);
  });
}

// The unchanged copy: its pixels, when it got any, go before its record does.
class CopyPixelsGuard {
 public:
  explicit CopyPixelsGuard(BitmapRecord* copy) : copy_(copy) {}
  ~CopyPixelsGuard() {
    if (IsAllocated(copy_)) FreeBitmap(copy_);
  }
  CopyPixelsGuard(const CopyPixelsGuard&) = delete;
  CopyPixelsGuard& operator=(const CopyPixelsGuard&) = delete;

 private:
  BitmapRecord* copy_;
};

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_PerspectiveBitmap(BitmapRecord* bitmap,
                                                           const POINT* corners, COLORREF fillColor,
                                                           int32_t backgroundMode) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!corners) return STATUS_BAD_PARAMETER;
  const POINT* P = corners;
  if (!(P[0].x < P[1].x && P[0].y < P[2].y && P[1].y < P[3].y && P[2].x < P[3].x))
    return STATUS_BAD_PARAMETER;

  // The rectangle and the corners are measured in the orientation the passes run in: in a
  // caller's transposed view they would name other rows, some beyond the bitmap. Forcing the
  // orientation this early changes nothing a refusal could show, since the guard restores it.
  PerspectiveGuard perspective(bitmap, 1);
  if (backgroundMode != kBackgroundImage && backgroundMode != kBackgroundFill)
    return STATUS_BAD_PARAMETER;

  PerspectiveJob job{};
  job.corners = corners;
  job.mode = backgroundMode;
  if (backgroundMode == kBackgroundFill) {
    const uint32_t r = RedOf(fillColor), g = GreenOf(fillColor), b = BlueOf(fillColor);
    if (IsGrayscaleBitmap(bitmap)) {
      job.fill[0] = (2 * r + 5 * g + b + 4) >> 3;
    } else {
      job.fill[0] = b;
      job.fill[1] = g;
      job.fill[2] = r;
    }
    // Widened for 16-bit samples only: an 8-bit gray record a host marked ColorOrder 2 keeps
    // 8-bit samples, which a widened fill would overflow.
    if (IsDeepBitmap(bitmap) && (bitmap->ColorOrder == PX_ORDER_GRAY ||
                                 bitmap->BitsPerPixel == 48 || bitmap->BitsPerPixel == 64))
      for (uint32_t& slot : job.fill) slot *= 257;
  }

  RECT rect = RegionRect(bitmap);
  for (int i = 0; i < 4; ++i)
    if (P[i].x < rect.left || P[i].x > rect.right || P[i].y < rect.top || P[i].y > rect.bottom)
      return STATUS_BAD_PARAMETER;

  // The ordered corners inside the rectangle make it at least one pixel wide.
  const size_t columns = static_cast<size_t>(rect.right - rect.left);
  Tracked<int32_t> extent(kFile), start(kFile);
  if (!extent.Alloc(columns, __LINE__)) return STATUS_NO_MEMORY;
  if (!start.Alloc(columns, __LINE__)) return STATUS_NO_MEMORY;
  // -1 marks a column the first pass leaves without picture.
  FillBytes(extent, 0xFF, columns * sizeof(int32_t));
  FillBytes(start, 0xFF, columns * sizeof(int32_t));
  job.extent = extent;
  job.start = start;

  Tracked<BitmapRecord> copy(kFile);
  if (!copy.Alloc(1, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(copy, 0, sizeof(BitmapRecord));
  CopyPixelsGuard copyPixels(copy);
  // Without the copy the passes would open an empty bitmap and report a bad one: the shortage
  // itself is the answer.
  int32_t status = CopyBitmap(copy, bitmap, PX_BITMAP_RECORD_SIZE);
  if (status != STATUS_OK) return status;

  status = PerspectiveWorker(bitmap, copy, rect, 0, job);
  if (status != STATUS_OK) return status;
  perspective.Switch(5);
  ChangeViewPerspective(nullptr, copy, PX_BITMAP_RECORD_SIZE, 5, 0);
  std::swap(rect.left, rect.top);
  std::swap(rect.right, rect.bottom);
  return PerspectiveWorker(bitmap, copy, rect, 1, job);
}
