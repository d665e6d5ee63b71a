// Glass effect: the picture as seen through a wall of glass blocks. The processed rectangle is
// cut into a grid of cells, given by their number across (and down) the rectangle or by their
// size in pixels; each cell shows the picture about its own centre at half size, the first cell
// being centred on the rectangle's left (top) edge. No interpolation: every output pixel copies
// one source pixel. A source column left of the rectangle takes its first column, one at or past
// its right edge leaves the pixel as it is (rows the same way: above the top takes the top row,
// at or below the bottom keeps the row).
//
// The rows come through the shared row-window worker with a window of about two cell heights.
// This file also holds the ring rotation every windowed effect uses.
#include <cmath>
#include <cstdint>

#include "Common/Sphere.h"
#include "pxfx/effects.h"

namespace pxfx {

void RotateRows(int32_t W, int32_t k, uint8_t* const* ring, uint8_t** view) {
  if (W <= 0) return;
  if (k < 0 || k >= W) k = ((k % W) + W) % W;
  for (int32_t i = 0; i < W; ++i) view[i] = (i + k < W) ? ring[i + k] : ring[i + k - W];
}

namespace {

constexpr const char* kFile = "Common/Glasseff";

// The running source position along one axis: two source pixels per output pixel inside a cell,
// one cell back at each cell boundary, the fractional part of the cell size carried so that the
// boundaries follow a non-integral cell size.
struct RunningSource {
  int64_t s;         // the source position
  int64_t boundary;  // the next cell boundary
  double a;          // the boundary before truncation
  double e;          // the carry accumulator
  double size;       // cell size
  double fraction;   // size - trunc(size)

  RunningSource(int32_t start, double cellSize) {
    const double halfSize = 0.5 * cellSize;
    s = start;
    a = start + halfSize;
    boundary = static_cast<int64_t>(a);
    e = halfSize - std::trunc(halfSize);
    size = cellSize;
    fraction = cellSize - std::trunc(cellSize);
  }

  // Called with each output position in turn, before its pixel.
  void Cross(int64_t position) {
    if (position < boundary) return;
    s -= static_cast<int64_t>(size);
    boundary = static_cast<int64_t>(a + size);
    a += size;
    const double e2 = e + fraction;
    if (std::trunc(e) != std::trunc(e2)) s -= 1;
    e = e2;
  }
};

struct GlassState {
  double cw = 0.0, ch = 0.0;
  int64_t half = 0;
  RunningSource rowSource{0, 2.0};
};

template <class T>
void GlassRowT(const RowWindowFrame& f, const T* source, T* out, double cw) {
  const RECT& rc = f.rect;
  const int32_t c = f.channels;
  RunningSource column(rc.left, cw);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    column.Cross(x);
    const int64_t sx = column.s < rc.left ? rc.left : (column.s >= rc.right ? x : column.s);
    const T* p = source + sx * c;
    T* q = out + static_cast<int64_t>(x) * c;
    if (c == 1) {
      q[0] = p[0];
    } else {
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    }
    column.s += 2;
  }
}

int32_t GlassPrepare(void* user, const RowWindowFrame& f, int64_t* windowRows) {
  auto* s = static_cast<GlassState*>(user);
  *windowRows = 2 * static_cast<int64_t>(std::ceil(s->ch)) + 1;
  s->half = *windowRows / 2;
  s->rowSource = RunningSource(f.rect.top, s->ch);
  return STATUS_OK;
}

void GlassRow(void* user, const RowWindowFrame& f, const RowWindowRow& row) {
  auto* s = static_cast<GlassState*>(user);
  RunningSource& rs = s->rowSource;
  int64_t index = rs.s < f.rect.bottom ? rs.s - row.y + row.rowIndex : row.rowIndex;
  if (index < 0) index = 0;
  if (index > row.viewRows - 1) index = row.viewRows - 1;
  if (f.bits == 16)
    GlassRowT<uint16_t>(f, reinterpret_cast<const uint16_t*>(row.view[index]),
                        reinterpret_cast<uint16_t*>(row.out), s->cw);
  else
    GlassRowT<uint8_t>(f, row.view[index], row.out, s->cw);
  rs.s += 2;
  rs.Cross(static_cast<int64_t>(row.y) + 1);
}

int32_t GlassWorker(BitmapRecord* bitmap, double cw, double ch) {
  if (cw <= 0.0 || ch <= 0.0 || !bitmap || !IsAllocated(bitmap)) return STATUS_BAD_PARAMETER;
  const RECT rect = RegionRect(bitmap);
  if (cw > static_cast<double>((rect.right - rect.left) / 2) ||
      ch > static_cast<double>((rect.bottom - rect.top) / 2))
    return STATUS_BAD_PARAMETER;

  GlassState state;
  state.cw = cw;
  state.ch = ch;
  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = GlassPrepare;
  job.row = GlassRow;
  job.testBitmap = false;
  job.trackedOutputRow = false;
  job.limitToRect = false;
  job.clampToTop = true;
  return RunRowWindow(bitmap, job);
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_GlassEffectBitmap(BitmapRecord* bitmap,
                                                           int32_t horizontalValue,
                                                           int32_t verticalValue, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;

  // Measured in the caller's orientation, before it is forced.
  const RECT bounds = RegionRect(bitmap);
  const int32_t hw = (bounds.right - bounds.left) / 2;
  const int32_t hh = (bounds.bottom - bounds.top) / 2;
  if (horizontalValue == 0 || verticalValue == 0 || horizontalValue > hw || verticalValue > hh)
    return STATUS_BAD_PARAMETER;

  const uint32_t horizontal = static_cast<uint32_t>(horizontalValue);
  const uint32_t vertical = static_cast<uint32_t>(verticalValue);
  double cw, ch;
  if ((flags & 0xFF0F) == 1) {
    if (horizontal < 2) return STATUS_BAD_PARAMETER;
    cw = (2 * hw) / static_cast<double>(horizontal);
  } else if ((flags & 0xFF0F) == 2) {
    cw = static_cast<double>(horizontal);
  } else {
    return STATUS_BAD_PARAMETER;
  }
  if ((flags & 0xFFF0) == 16) {
    if (vertical < 2) return STATUS_BAD_PARAMETER;
    ch = (2 * hh) / static_cast<double>(vertical);
  } else if ((flags & 0xFFF0) == 32) {
    ch = static_cast<double>(vertical);
  } else {
    return STATUS_BAD_PARAMETER;
  }

  if (!(cw > 1.0) || !(ch > 1.0)) {
    CompleteUnchanged();
    return STATUS_OK;
  }
  if (BitmapHasRegion(bitmap)) {
    RECT region{};
    GetRegionBounds(bitmap, nullptr, &region);
    if (IsRectEmpty(region)) return STATUS_EMPTY_RECT;
  }

  PerspectiveGuard perspective(bitmap, 1);
  return GlassWorker(bitmap, cw, ch);
}
