// Pixelate: divides the processed rectangle into cells and gives every pixel of a cell one value
// per channel, the cell's maximum, minimum or (truncated) average, mixed with the pixel's own
// value by an opacity percentage. Cells are rectangles on a grid from the rectangle's top-left
// corner, or polar cells round a centre point (sectors of A degrees crossed with rings; the disc
// of the first ring is one cell). Cell widths and heights are sizes in pixels or counts. One pass
// reads every row and fills the cell table, a second, the write pass, applies it; pixels of the
// rectangle's rows outside its columns keep their values.
//
// Averages are summed in 64 bits, so that cells of any size average correctly at 16 bits, and
// the cell map holds 32-bit cell numbers, so that more than 65535 cells along one side still
// each keep their own value. A host that asks to stop gets its own answer back; every other
// failure of the workers is STATUS_NO_MEMORY.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Pixelate";

enum CellValue : uint32_t { kMaximum = 0, kMinimum = 1, kAverage = 2 };

constexpr double kDegreesPerRadian = 57.29577951471995;

// The cell table: `cells` cells of `channels` accumulators, and the pixel counts of averages.
// Maxima and minima fit 32 bits; sums are 64-bit.
struct CellTable {
  Tracked<uint32_t> extreme{kFile};
  Tracked<uint64_t> sum{kFile};
  Tracked<uint32_t> count{kFile};
  uint32_t mode = kMaximum;
  int32_t channels = 1;
  size_t cells = 0;

  bool Alloc(size_t n, int32_t c, uint32_t m) {
    cells = n;
    channels = c;
    mode = m;
    const size_t values = n * static_cast<size_t>(c);
    if (n != 0 && values / n != static_cast<size_t>(c)) return false;
    if (mode == kAverage) {
      if (!sum.Alloc(values, __LINE__) || !count.Alloc(n, __LINE__)) return false;
      FillBytes(sum, 0, values * sizeof(uint64_t));
      FillBytes(count, 0, n * sizeof(uint32_t));
      return true;
    }
    if (!extreme.Alloc(values, __LINE__)) return false;
    FillBytes(extreme, mode == kMinimum ? 0xFF : 0, values * sizeof(uint32_t));
    return true;
  }

  template <class T>
  void Add(size_t cell, const T* px) {
    const size_t base = cell * static_cast<size_t>(channels);
    switch (mode) {
      case kMaximum:
        for (int32_t k = 0; k < channels; ++k)
          extreme[base + k] = std::max<uint32_t>(extreme[base + k], px[k]);
        break;
      case kMinimum:
        for (int32_t k = 0; k < channels; ++k)
          extreme[base + k] = std::min<uint32_t>(extreme[base + k], px[k]);
        break;
      default:
        for (int32_t k = 0; k < channels; ++k) sum[base + k] += px[k];
        count[cell] += 1;
        break;
    }
  }

  // Averages: each sum divided by its count; cells no pixel reached get 0. The results are put
  // in the extreme table, so the write pass reads one table whatever the mode.
  bool Finish() {
    if (mode != kAverage) return true;
    const size_t values = cells * static_cast<size_t>(channels);
    if (!extreme.Alloc(values, __LINE__)) return false;
    for (size_t cell = 0; cell < cells; ++cell)
      for (int32_t k = 0; k < channels; ++k) {
        const size_t i = cell * static_cast<size_t>(channels) + k;
        extreme[i] = count[cell] ? static_cast<uint32_t>(sum[i] / count[cell]) : 0u;
      }
    return true;
  }
};

template <class T>
void MixCell(T* px, const uint32_t* cell, int32_t channels, uint32_t opacity, uint32_t limit) {
  for (int32_t k = 0; k < channels; ++k) {
    const uint32_t v = (px[k] * (100 - opacity) + cell[k] * opacity) / 100;
    px[k] = static_cast<T>(std::min(v, limit));
  }
}

// What both workers share once the cell of every pixel is known: `cellOf(y, j)` gives the cell
// number of pixel left + j of row y, and `prepareRow(y)` runs before the columns of a row.
struct Frame {
  BitmapRecord* bitmap;
  RowAccess* access;
  RECT rect;
  int32_t channels, bits;
  uint32_t opacity;
};

template <class T, class CellOf>
int32_t Passes(const Frame& f, CellTable& table, void* row, CellOf cellOf) {
  const int32_t w = f.rect.right - f.rect.left;
  const int32_t c = f.channels;
  for (int32_t y = f.rect.top; y < f.rect.bottom; ++y) {
    if (ReadRow(f.access, row, y, 0, 0) != STATUS_OK) return STATUS_NO_MEMORY;
    const T* px = static_cast<const T*>(row) + static_cast<ptrdiff_t>(f.rect.left) * c;
    for (int32_t j = 0; j < w; ++j)
      table.Add(cellOf(y, j, true), px + static_cast<ptrdiff_t>(j) * c);
  }
  if (!table.Finish()) return STATUS_NO_MEMORY;
  const int32_t started =
      BitmapHasRegion(f.bitmap) ? BeginRegionPass(f.access) : BeginPass(f.access);
  if (started != STATUS_OK) return STATUS_NO_MEMORY;
  const uint32_t limit = f.bits == 16 ? 65535u : 255u;
  for (int32_t y = f.rect.top; y < f.rect.bottom; ++y) {
    if (ReadRow(f.access, row, y, 0, 0) != STATUS_OK) return STATUS_NO_MEMORY;
    T* px = static_cast<T*>(row) + static_cast<ptrdiff_t>(f.rect.left) * c;
    for (int32_t j = 0; j < w; ++j)
      MixCell(px + static_cast<ptrdiff_t>(j) * c,
              table.extreme + cellOf(y, j, false) * static_cast<size_t>(c), c, f.opacity, limit);
    // The host's answer to the row's progress comes back as it is.
    const int32_t status = WriteRow(f.access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

// The rectangular grid as runs of pixels: every run of a row lies in one cell, so the passes
// gather and apply a run at a time. The arithmetic is the per-pixel law's.
struct RectRuns {
  const uint32_t* starts;  // nRuns + 1 boundaries
  size_t nRuns;
  const uint32_t* columns;  // the cell column of each pixel
  size_t nRows, nCols;
  double ch;
};

template <class T, int C>
int32_t RectPasses(const Frame& f, CellTable& table, void* row, const RectRuns& rr) {
  const int32_t top = f.rect.top;
  auto cellRow = [&](int32_t y) {
    return std::min<size_t>(static_cast<size_t>((y - top) / rr.ch), rr.nRows) * (rr.nCols + 1);
  };
  for (int32_t y = f.rect.top; y < f.rect.bottom; ++y) {
    if (ReadRow(f.access, row, y, 0, 0) != STATUS_OK) return STATUS_NO_MEMORY;
    const T* px = static_cast<const T*>(row) + static_cast<ptrdiff_t>(f.rect.left) * C;
    const size_t base = cellRow(y);
    for (size_t r = 0; r < rr.nRuns; ++r) {
      const uint32_t j0 = rr.starts[r], j1 = rr.starts[r + 1];
      const size_t cell = base + rr.columns[j0];
      const size_t at = cell * C;
      if (table.mode == kAverage) {
        uint64_t sum[C] = {};
        for (uint32_t j = j0; j < j1; ++j)
          for (int k = 0; k < C; ++k) sum[k] += px[j * C + k];
        for (int k = 0; k < C; ++k) table.sum[at + k] += sum[k];
        table.count[cell] += j1 - j0;
      } else if (table.mode == kMaximum) {
        uint32_t m[C];
        for (int k = 0; k < C; ++k) m[k] = table.extreme[at + k];
        for (uint32_t j = j0; j < j1; ++j)
          for (int k = 0; k < C; ++k) m[k] = std::max<uint32_t>(m[k], px[j * C + k]);
        for (int k = 0; k < C; ++k) table.extreme[at + k] = m[k];
      } else {
        uint32_t m[C];
        for (int k = 0; k < C; ++k) m[k] = table.extreme[at + k];
        for (uint32_t j = j0; j < j1; ++j)
          for (int k = 0; k < C; ++k) m[k] = std::min<uint32_t>(m[k], px[j * C + k]);
        for (int k = 0; k < C; ++k) table.extreme[at + k] = m[k];
      }
    }
  }
  if (!table.Finish()) return STATUS_NO_MEMORY;
  const int32_t started =
      BitmapHasRegion(f.bitmap) ? BeginRegionPass(f.access) : BeginPass(f.access);
  if (started != STATUS_OK) return STATUS_NO_MEMORY;
  const uint32_t limit = sizeof(T) == 2 ? 65535u : 255u;
  const uint32_t own = 100 - f.opacity;
  for (int32_t y = f.rect.top; y < f.rect.bottom; ++y) {
    if (ReadRow(f.access, row, y, 0, 0) != STATUS_OK) return STATUS_NO_MEMORY;
    T* px = static_cast<T*>(row) + static_cast<ptrdiff_t>(f.rect.left) * C;
    const size_t base = cellRow(y);
    for (size_t r = 0; r < rr.nRuns; ++r) {
      const uint32_t j0 = rr.starts[r], j1 = rr.starts[r + 1];
      const uint32_t* cell = table.extreme + (base + rr.columns[j0]) * C;
      uint32_t part[C];
      for (int k = 0; k < C; ++k) part[k] = cell[k] * f.opacity;
      if (own == 0) {
        // At full opacity the mix is the cell value itself: (0 + 100 v) / 100.
        T v[C];
        for (int k = 0; k < C; ++k) v[k] = static_cast<T>(std::min(cell[k], limit));
        for (uint32_t j = j0; j < j1; ++j)
          for (int k = 0; k < C; ++k) px[j * C + k] = v[k];
        continue;
      }
      for (uint32_t j = j0; j < j1; ++j)
        for (int k = 0; k < C; ++k) {
          const uint32_t v = (px[j * C + k] * own + part[k]) / 100;
          px[j * C + k] = static_cast<T>(std::min(v, limit));
        }
    }
    // The host's answer to the row's progress comes back as it is.
    const int32_t status = WriteRow(f.access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

// Opens the access and the working row; the rest of each worker runs with them.
struct Opened {
  RowAccessGuard access;
  Tracked<uint8_t> row{kFile};
  Frame frame{};
};

int32_t Open(BitmapRecord* bitmap, uint32_t opacity, Opened* o) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  const int32_t status = o->access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  o->frame = Frame{
      bitmap, o->access.get(), {}, RowChannels(o->access), RowBitsPerChannel(o->access), opacity};
  o->frame.rect = RegionRect(bitmap);
  if (!o->row.Adopt(AllocRowBuffer(o->access), __LINE__)) return STATUS_NO_MEMORY;
  return STATUS_OK;
}

int32_t RectangularWorker(BitmapRecord* bitmap, uint32_t opacity, uint32_t mode, double cw,
                          double ch) {
  Opened o;
  int32_t status = Open(bitmap, opacity, &o);
  if (status != STATUS_OK) return status;
  const Frame& f = o.frame;
  const int32_t w = f.rect.right - f.rect.left, h = f.rect.bottom - f.rect.top;
  if (w <= 0 || h <= 0) return STATUS_OK;
  const size_t nCols = static_cast<size_t>(TruncToInt(w / cw)),
               nRows = static_cast<size_t>(TruncToInt(h / ch));
  CellTable table;
  if (!table.Alloc((nRows + 1) * (nCols + 1), f.channels, mode)) return STATUS_NO_MEMORY;
  // A pixel's cell column depends on its column alone, so one row of the map serves every row.
  Tracked<uint32_t> columns(kFile);
  if (!columns.Alloc(static_cast<size_t>(w), __LINE__)) return STATUS_NO_MEMORY;
  for (int32_t j = 0; j < w; ++j)
    columns[j] = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(j / cw), nCols));
  // Cell columns are runs of neighbouring pixels: run c covers columns runs[c] .. runs[c + 1] - 1.
  Tracked<uint32_t> runs(kFile);
  if (!runs.Alloc(nCols + 2, __LINE__)) return STATUS_NO_MEMORY;
  size_t nRuns = 0;
  for (int32_t j = 0; j < w; ++j)
    if (j == 0 || columns[j] != columns[j - 1]) runs[nRuns++] = static_cast<uint32_t>(j);
  runs[nRuns] = static_cast<uint32_t>(w);
  const RectRuns rr{runs.get(), nRuns, columns.get(), nRows, nCols, ch};
  if (f.bits == 16)
    return f.channels == 1 ? RectPasses<uint16_t, 1>(f, table, o.row, rr)
                           : RectPasses<uint16_t, 3>(f, table, o.row, rr);
  return f.channels == 1 ? RectPasses<uint8_t, 1>(f, table, o.row, rr)
                         : RectPasses<uint8_t, 3>(f, table, o.row, rr);
}

int32_t PolarWorker(BitmapRecord* bitmap, uint32_t opacity, uint32_t mode, bool ringsCounted,
                    double A, double P, POINT center) {
  Opened o;
  int32_t status = Open(bitmap, opacity, &o);
  if (status != STATUS_OK) return status;
  const Frame& f = o.frame;
  const int32_t w = f.rect.right - f.rect.left, h = f.rect.bottom - f.rect.top;
  if (w <= 0 || h <= 0) return STATUS_OK;
  const double cx = center.x, cy = center.y;
  const double dxMax = std::max(cx - f.rect.left, f.rect.right - cx);
  const double dyMax = std::max(cy - f.rect.top, f.rect.bottom - cy);
  const double D = std::sqrt(dxMax * dxMax + dyMax * dyMax);
  int64_t nRings;
  double R;
  if (ringsCounted) {
    nRings = static_cast<int64_t>(P);
    R = D / P;
  } else {
    R = P;
    nRings = TruncToInt(D / P);
  }
  if (nRings == 0) {
    nRings = 1;
    R = D;
  }
  const int64_t nSec = TruncToInt(360.0 / A);
  CellTable table;
  if (!table.Alloc(static_cast<size_t>(nSec + 1) * static_cast<size_t>(nRings + 1), f.channels,
                   mode))
    return STATUS_NO_MEMORY;
  // The first pass finds every pixel's cell and keeps it for the second.
  Tracked<uint32_t> map(kFile);
  if (!map.Alloc(static_cast<size_t>(w) * static_cast<size_t>(h), __LINE__))
    return STATUS_NO_MEMORY;
  const int32_t top = f.rect.top, left = f.rect.left;
  auto cellOf = [&](int32_t y, int32_t j, bool first) -> size_t {
    uint32_t& slot =
        map[static_cast<size_t>(y - top) * static_cast<size_t>(w) + static_cast<size_t>(j)];
    if (first) {
      const double dx = left + j - cx, dy = y - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx) * kDegreesPerRadian;
      if (a < 0.0) a += 360.0;
      if (a == 360.0) a = 0.0;
      int64_t s = std::clamp<int64_t>(TruncToInt(a / A), 0, nSec);
      const int64_t q = std::clamp<int64_t>(TruncToInt(d / R), 0, nRings);
      if (q == 0) s = 0;
      slot = static_cast<uint32_t>(s * (nRings + 1) + q);
    }
    return slot;
  };
  if (f.bits == 16) return Passes<uint16_t>(f, table, o.row, cellOf);
  return Passes<uint8_t>(f, table, o.row, cellOf);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PixelateBitmap(BitmapRecord* bitmap, int32_t cellWidth,
                                                        int32_t cellHeight, uint32_t opacity,
                                                        POINT center, uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const uint32_t widthBits = flags & 0xFF300, heightBits = flags & 0xFFC00;
  if (widthBits != 0x100 && widthBits != 0x200 && heightBits != 0x400 && heightBits != 0x800)
    return STATUS_BAD_PARAMETER;
  const uint32_t shape = flags & 0xF0;
  if (shape != 0x10 && shape != 0x20) return STATUS_BAD_PARAMETER;
  if (opacity == 0) return STATUS_OK;
  if (opacity > 100) return STATUS_BAD_PARAMETER;
  const uint32_t mode = flags & 0xF;
  if (mode > kAverage) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1);
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  if (BitmapHasRegion(bitmap)) {
    GetRegionBounds(bitmap, nullptr, &rect);
    if (rect.top == rect.bottom || rect.left == rect.right) return STATUS_EMPTY_RECT;
  }
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (cellWidth < 1 || cellHeight < 1) return STATUS_OUT_OF_RANGE;
  const bool widthCounted = (flags & 0x100) != 0, heightCounted = (flags & 0x400) != 0;

  if (shape == 0x10) {
    double cw, ch;
    if (widthCounted) {
      if (cellWidth > w) return STATUS_OUT_OF_RANGE;
      cw = static_cast<double>(w) / cellWidth;
    } else {
      if (cellWidth == 1 && cellHeight == 1) return STATUS_OK;
      cw = std::min(cellWidth, w);
    }
    if (heightCounted) {
      if (cellHeight > h) return STATUS_OUT_OF_RANGE;
      ch = static_cast<double>(h) / cellHeight;
    } else {
      ch = std::min(cellHeight, h);
    }
    return RectangularWorker(bitmap, opacity, mode, cw, ch);
  }

  double A;
  if (widthCounted) {
    if (cellWidth > 360) return STATUS_OUT_OF_RANGE;
    A = 360.0 / cellWidth;
  } else {
    A = std::min(cellWidth, 360);
  }
  const double P = cellHeight;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  return PolarWorker(bitmap, opacity, mode, heightCounted, A, P, center);
}
