// The wave family's shared machinery: a window of source rows centred on the output row, the
// four-pixel blend with the precomputed bilinear weight table, and the edge modes. The wave, the
// radial, zoom and zigzag waves and the free-hand wave all run on it; each writes only its
// per-row kernel (and its profiles in `prepare`).
//
// The window holds W rows, its middle slot W/2 always being the output row y; window rows above
// or below the bitmap repeat its first or last row. Once W reaches the bitmap's height the worker
// reads the whole bitmap once instead and presents the same window by address arithmetic, so a
// huge amplitude never asks for more row buffers than the picture has rows.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/framework.h"

namespace pxfx {

// What the worker learnt after opening row access.
struct WaveFrame {
  RowAccess* ctx;
  int32_t bits;      // RowBitsPerChannel: 8 or 16
  int32_t channels;  // RowChannels: 1 or 3
  int32_t rowBytes;
  int32_t width;                    // of the whole bitmap
  int32_t height;                   // of the whole bitmap
  RECT rect;                        // the processed rectangle (region bounds, or the whole bitmap)
  int64_t windowRows;               // W
  int64_t half;                     // W / 2: the window slot of the output row
  bool whole;                       // the whole bitmap is held (W reached the height)
  BilinearWeights* const* weights;  // table[tx][ty]
  const void* fill;                 // the fill pixel: 3 samples of the working depth
};

// One output row.
struct WaveRow {
  uint8_t* const* rows;  // whole: every bitmap row; otherwise the centred view of W rows
  int32_t y;             // the bitmap row being computed
  uint8_t* out;          // the output row; the kernel writes columns left .. right - 1
  int64_t half;
  int64_t windowRows;
  int32_t height;
  bool whole;

  // Window row i (slot `half` is row y); slots past either end of the window are held to it.
  const uint8_t* WindowRow(int64_t i) const {
    if (whole) return BitmapRow(static_cast<int64_t>(y) - half + i);
    if (i < 0) i = 0;
    if (i >= windowRows) i = windowRows - 1;
    return rows[i];
  }
  // Bitmap row r, held to the bitmap.
  const uint8_t* BitmapRow(int64_t r) const {
    if (!whole) return WindowRow(r - y + half);
    if (r < 0) r = 0;
    if (r >= height) r = height - 1;
    return rows[r];
  }
};

struct WaveJob {
  const char* file = nullptr;  // the calling effect's allocation tag
  void* user = nullptr;
  int64_t windowRows = 1;  // W, at least 1
  // Called once after the common buffers are allocated and the weight table and fill pixel are
  // filled, before the pass starts: the effect builds its profiles (in blocks owned by its own
  // scope). A status other than 1 ends the worker with it.
  int32_t (*prepare)(void* user, const WaveFrame& frame) = nullptr;
  void (*row)(void* user, const WaveFrame& frame, const WaveRow& row) = nullptr;
  COLORREF fillColor = 0;
  // Rows may be computed in parallel bands (framework/parallel.h): `row` only reads the user
  // state, so each row depends on nothing but the picture before the pass.
  bool parallelRows = false;
};

// Opens row access (flags 2), allocates the row pointers, the fill pixel, the window rows, the
// view, the weight table and the output row, starts the region or whole pass, and computes every
// row of the processed rectangle. Only a run that wrote every row tells the kernel the pixels
// changed. Everything is released and the access closed on every path.
int32_t RunWaveWindow(BitmapRecord* bitmap, const WaveJob& job);

// ---- per-pixel pieces ------------------------------------------------------------------------

// Truncation toward zero into 64 bits that stays defined for any double (NaN gives 0).
inline int64_t Trunc64(double v) {
  if (!(v == v)) return 0;
  if (v >= 9.0e18) return static_cast<int64_t>(9.0e18);
  if (v <= -9.0e18) return -static_cast<int64_t>(9.0e18);
  return static_cast<int64_t>(v);
}

// 100 x the fractional part of |v|, truncated: the weight table's index, 0 .. 99.
inline int32_t Hundredths(double v) {
  const double a = std::fabs(v);
  if (!(a < 9.0e15)) return 0;
  const double f = a - std::trunc(a);
  return static_cast<int32_t>(100.0 * f);
}

// The four-pixel blend: rows r0 and r1 at columns col and col + 1 (col = ix, at least 0), each
// channel's weighted sum divided by `divisor`, truncated and held to the depth's largest value.
// A source in the last column or beyond it (up to one pixel counts as inside) blends the last
// column with itself: moving it back to w - 2 with the same fraction would give the last column
// its neighbour's value even where nothing is displaced, and a bitmap one pixel wide has no
// column pair at all.
template <class T>
inline void BlendFour(const uint8_t* r0, const uint8_t* r1, int64_t ix, int32_t w, int32_t channels,
                      const BilinearWeights& wt, uint32_t divisor, T* px) {
  constexpr uint32_t kMax = sizeof(T) == 1 ? 255u : 65535u;
  int64_t col = ix < 0 ? 0 : ix;
  int64_t col1 = col + 1;
  if (col >= w - 1) col = col1 = w - 1;
  const T* a = reinterpret_cast<const T*>(r0);
  const T* b = reinterpret_cast<const T*>(r1);
  const int32_t n = channels >= 3 ? 3 : 1;
  const int32_t c = channels;
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t v = (wt.w[0] * a[col * c + k] + wt.w[1] * a[col1 * c + k] +
                        wt.w[2] * b[col * c + k] + wt.w[3] * b[col1 * c + k]) /
                       divisor;
    px[k] = static_cast<T>(v > kMax ? kMax : v);
  }
}

// Copies one working pixel's samples (three on a colour row, one on a gray row).
template <class T>
inline void CopyWorkingPixel(const T* from, int32_t channels, T* px) {
  px[0] = from[0];
  if (channels >= 3) {
    px[1] = from[1];
    px[2] = from[2];
  }
}

// Edge modes for a source outside the bitmap: 0 paints the fill pixel, 2 keeps the pixel's own
// value (from the unchanged row y); both answer true (done). Edge mode 1 answers false: sample
// anyway.
template <class T>
inline bool ApplyEdgeMode(int32_t edgeMode, const WaveFrame& f, const WaveRow& row, int32_t x,
                          T* px) {
  if (edgeMode == FILL_COLOR) {
    CopyWorkingPixel(static_cast<const T*>(f.fill), f.channels, px);
    return true;
  }
  if (edgeMode == FILL_UNCHANGED) {
    const T* own = reinterpret_cast<const T*>(row.WindowRow(row.half));
    CopyWorkingPixel(own + static_cast<int64_t>(x) * f.channels, f.channels, px);
    return true;
  }
  return false;
}

// The common sampling step: source column sx and window row sy. The source lies inside when
// 0 <= trunc(sx) <= w and 0 <= trunc(sy) - half + y <= h (a source up to one pixel beyond the
// right or bottom edge still counts); otherwise the edge mode decides.
template <class T>
inline void SampleWindow(const WaveFrame& f, const WaveRow& row, int32_t x, double sx, double sy,
                         int32_t edgeMode, uint32_t divisor, T* px) {
  const int64_t ix = Trunc64(sx);
  const int64_t iy = Trunc64(sy);
  const int64_t by = iy - row.half + row.y;
  const bool inside = ix >= 0 && ix <= f.width && by >= 0 && by <= f.height;
  if (!inside && ApplyEdgeMode(edgeMode, f, row, x, px)) return;
  const BilinearWeights& wt = f.weights[Hundredths(sx)][Hundredths(sy)];
  BlendFour(row.WindowRow(iy), row.WindowRow(iy + 1), ix, f.width, f.channels, wt, divisor, px);
}

// ---- the wave's geometry, shared with the free-hand wave ------------------------------------

constexpr double kWavePi = 3.1415926535;

struct WaveAxes {
  double cosT = 1.0, sinT = 0.0;
  // Extents along (1) and across (2) the angle direction: L of the whole bitmap, R of the
  // processed rectangle, each truncated + 1.
  int64_t L1 = 1, L2 = 1, R1 = 1, R2 = 1;
  double halfAlong = 0.0, halfAcross = 0.0;  // (|rw cos| + |rh sin|) / 2 and its twin
  double rwHalf = 0.0, rhHalf = 0.0;
};

// angle in hundredths of a degree, 0 .. 18000 (or any value for the free-hand wave).
inline WaveAxes MakeWaveAxes(int64_t angle, int32_t w, int32_t h, const RECT& rect) {
  WaveAxes a;
  const double theta = angle * kWavePi / 18000.0;
  a.cosT = std::cos(theta);
  a.sinT = std::sin(theta);
  const double rw = static_cast<double>(rect.right) - rect.left;
  const double rh = static_cast<double>(rect.bottom) - rect.top;
  a.L1 = Trunc64(std::fabs(w * a.cosT) + std::fabs(h * a.sinT)) + 1;
  a.L2 = Trunc64(std::fabs(h * a.cosT) + std::fabs(w * a.sinT)) + 1;
  a.R1 = Trunc64(std::fabs(rw * a.cosT) + std::fabs(rh * a.sinT)) + 1;
  a.R2 = Trunc64(std::fabs(rh * a.cosT) + std::fabs(rw * a.sinT)) + 1;
  a.halfAlong = (std::fabs(rw * a.cosT) + std::fabs(rh * a.sinT)) / 2;
  a.halfAcross = (std::fabs(rw * a.sinT) + std::fabs(rh * a.cosT)) / 2;
  a.rwHalf = rw * 0.5;
  a.rhHalf = rh * 0.5;
  return a;
}

// Entry of a tenfold profile of `count` entries at position pos (0 or more), held to the table.
inline double TenfoldAt(const double* table, int64_t count, double pos) {
  int64_t i = Trunc64(10.0 * pos);
  if (i < 0) i = 0;
  if (i >= count) i = count - 1;
  return table[i];
}

// Periods across the extent L: wavelength mode 0x00 takes the wavelength as a percentage of the
// extent (the product (L - 1) x wavelength formed in 32 bits, as the wave always has), 0x10 as
// the number of periods.
inline double WavePeriods(int64_t L, uint32_t wavelength, uint32_t wavelengthMode) {
  if (wavelengthMode == 0x10) return wavelength;
  const uint32_t product = static_cast<uint32_t>(L - 1) * wavelength;
  // A product that wraps to 0 would divide by zero; one period per extent stands in for it.
  if (product == 0) return 1.0;
  return static_cast<double>(L - 1) / (product / 100.0);
}

}  // namespace pxfx
