// Bilinear sampling of row sets, shared by the geometric effects, and the spherize row-window
// worker that several of them reuse.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "framework/framework.h"

namespace pxfx {

// Samples n rows of w pixels, c samples per pixel, at column x and row index y (fractions
// allowed, clamped to the row set) into the output pixel; samples 0..2 (or the single gray
// sample) are written, a fourth sample is left alone.
void Sample8(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint8_t* out, double x,
             double y);
void Sample16(uint16_t* const* rows, int32_t n, int32_t w, int32_t c, uint16_t* out, double x,
              double y);
// The 16-bit sampler over rows held as byte pointers, as the ring and view of the row-window
// worker hold them whatever the depth.
void Sample16(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint16_t* out, double x,
              double y);

namespace sampler {

// Coordinates beyond this are clamped before truncation: the sampler's own row and column
// limits give the same pixels for any larger value, and the conversion stays defined for
// infinities, NaN (taken as the low end) and values past the integer range.
constexpr double kCoordinateLimit = 1.0e18;

inline double LimitCoordinate(double v) {
  if (!(v >= -kCoordinateLimit)) return -kCoordinateLimit;
  if (v > kCoordinateLimit) return kCoordinateLimit;
  return v;
}

// The window's ring and view hold byte pointers whatever the depth.
template <class T, class Rows>
inline const T* RowOf(Rows rows, int64_t i) {
  if constexpr (std::is_same_v<Rows, uint8_t* const*> && !std::is_same_v<T, uint8_t>)
    return reinterpret_cast<const T*>(rows[i]);
  else
    return rows[i];
}

// The sampler for a fixed number of samples per pixel (1 gray, 3 colour), so the per-sample loop
// unrolls; row routines inline it. Each sample is
//   ((p01 - p00) fx + p00) + (p10 - p00) fy + (p11 - p10 - p01 + p00) fx fy,
// evaluated left to right in doubles, truncated toward zero and held to the depth's range.
template <class T, int Samples, class Rows>
inline void BilinearN(Rows rows, int32_t n, int32_t w, int32_t c, T* out, double x, double y) {
  constexpr int32_t kMax = sizeof(T) == 1 ? 255 : 65535;
  x = LimitCoordinate(x);
  y = LimitCoordinate(y);
  const int64_t ix = static_cast<int64_t>(x);
  const int64_t iy = static_cast<int64_t>(y);
  const double fx = x - static_cast<double>(ix);
  const double fy = y - static_cast<double>(iy);
  int64_t r0, r1, c0, c1;
  if (iy + 1 <= 0) {
    r0 = r1 = 0;
  } else if (iy + 1 >= n) {
    r0 = r1 = n - 1;
  } else {
    r0 = iy;
    r1 = iy + 1;
  }
  if (ix + 1 >= w) {
    c0 = c1 = w - 1;
  } else if (ix + 1 <= 0) {
    c0 = c1 = 0;
  } else {
    c0 = ix;
    c1 = ix + 1;
  }
  const T* a0 = RowOf<T>(rows, r0) + c0 * c;
  const T* a1 = RowOf<T>(rows, r0) + c1 * c;
  const T* b0 = RowOf<T>(rows, r1) + c0 * c;
  const T* b1 = RowOf<T>(rows, r1) + c1 * c;
  for (int32_t s = 0; s < Samples; ++s) {
    const int32_t p00 = a0[s];
    const int32_t p01 = a1[s];
    const int32_t p10 = b0[s];
    const int32_t p11 = b1[s];
    const double v =
        ((p01 - p00) * fx + p00) + (p10 - p00) * fy + (p11 - p10 - p01 + p00) * fx * fy;
    // v lies within a few times the depth's range, so converting to int truncates it exactly as
    // std::trunc would, and the limits are applied to the integer.
    const int32_t t = static_cast<int32_t>(v);
    out[s] = static_cast<T>(t < 0 ? 0 : (t > kMax ? kMax : t));
  }
}

template <class T, class Rows>
inline void Bilinear(Rows rows, int32_t n, int32_t w, int32_t c, T* out, double x, double y) {
  if (c == 1)
    BilinearN<T, 1>(rows, n, w, c, out, x, y);
  else
    BilinearN<T, 3>(rows, n, w, c, out, x, y);
}

}  // namespace sampler

// One name for both depths, for row routines written as a template over the sample type. They
// inline the sampler; Sample8 and Sample16 are the same sampler out of line.
inline void SampleRows(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint8_t* out,
                       double x, double y) {
  sampler::Bilinear<uint8_t>(rows, n, w, c, out, x, y);
}
inline void SampleRows(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint16_t* out,
                       double x, double y) {
  sampler::Bilinear<uint16_t>(rows, n, w, c, out, x, y);
}

// view[i] = ring[(i + k) mod W]: the oldest row of the ring first. Lives in Common/Glasseff.
void RotateRows(int32_t W, int32_t k, uint8_t* const* ring, uint8_t** view);

// ---- the row-window worker ------------------------------------------------------------------
//
// Spherize, punch, ripple, glass, circular bending and the free radial bend all compute each
// output row from a window of source rows around it. The worker opens row access (flags 2),
// works out the processed rectangle again, asks the effect how tall a window it needs, holds
// either every row of the rectangle (full mode, when the window reaches the rectangle's height)
// or a ring of 2 * half + 1 rows sliding down the bitmap (half = window / 2), starts the region
// or whole pass, and for each row y of the rectangle reads row y into the output buffer, hands
// the effect a view of the window (oldest row first) and writes the buffer back. Every buffer
// is tracked and released, and the access closed, on every path.
//
// A reusing effect fills a RowWindowJob and calls RunRowWindow:
//
//   struct MyState { ... };                       // per-call values, tables, colour
//   int32_t Prepare(void* u, const RowWindowFrame& f, int64_t* windowRows) {
//     auto* s = static_cast<MyState*>(u);
//     ... values from f.rect and the working format; tables with s->table.Alloc(...) ...
//     *windowRows = 2 * static_cast<int64_t>(s->magnitude) + 1;  // never wraps in 64 bits
//     return STATUS_OK;                           // or STATUS_NO_MEMORY, ...
//   }
//   void Row(void* u, const RowWindowFrame& f, const RowWindowRow& row) {
//     if (f.bits == 16) MyRow<uint16_t>(...); else MyRow<uint8_t>(...);
//   }
//   RowWindowJob job;
//   job.file = kFile; job.user = &state; job.prepare = Prepare; job.row = Row;
//   job.testBitmap = ...; job.trackedOutputRow = ...;     // as the effect's description says
//   return RunRowWindow(bitmap, job);
//
// The radial effects (a new distance along the ray from a centre) can use RadialRemapRow below
// as their whole row routine and write only the law.

// What the worker learnt after opening row access, given to the effect's hooks.
struct RowWindowFrame {
  RowAccess* ctx;
  int32_t bits;      // RowBitsPerChannel: 8 or 16
  int32_t channels;  // RowChannels: 1 or 3
  int32_t rowBytes;  // RowBytes
  int32_t width;     // Width of the bitmap in the current view
  int32_t height;    // Height of the bitmap in the current view
  RECT rect;         // the processed rectangle, computed again after the perspective change
};

// One output row. View row i is bitmap row (y - rowIndex + i), limited to the bitmap (sliding
// mode) or bitmap row top + i (full mode). All rows hold the picture as it was before the pass.
struct RowWindowRow {
  uint8_t* const* view;  // the window's row buffers; 16-bit rows are uint16_t samples
  // Rows the samplers see: the rectangle's height (full) or the window height W (sliding). The
  // sliding ring holds 2 * half + 1 rows, one more than W when W is even.
  int32_t viewRows;
  int32_t rowIndex;  // where row y sits in the view: y - top (full) or half (sliding)
  int32_t y;         // the bitmap row being computed
  bool full;         // full mode: the view is the whole rectangle
  uint8_t* out;      // row y as read; what the effect leaves here is written back
};

// Automatic by the window height; tests force either mode to compare the two.
enum class WindowMode { Auto, Full, Sliding };

struct RowWindowJob {
  const char* file = nullptr;  // the calling effect's allocation tag ("Common/Punch")
  void* user = nullptr;        // handed to both hooks
  // Called once after the access is opened and before any window buffer is allocated. Works out
  // the effect's per-call values and allocates its own tables (owned by the caller's scope, so
  // they outlive the worker), then sets the window height it needs, in rows, at least 1. A
  // status other than 1 ends the worker with it.
  int32_t (*prepare)(void* user, const RowWindowFrame& frame, int64_t* windowRows) = nullptr;
  // Called for each row of the rectangle, top to bottom, during the pass.
  void (*row)(void* user, const RowWindowFrame& frame, const RowWindowRow& row) = nullptr;
  // STATUS_BAD_BITMAP for a null or unallocated bitmap before opening (spherize, punch,
  // circular bending); ripple, glass and the free radial bend leave the test to their export.
  bool testBitmap = true;
  // Output row from AllocTracked of RowBytes + 4 x channels bytes, like every window row,
  // cleared (spherize, punch, circular bending); false: from AllocRowBuffer, cleared (ripple,
  // glass, free radial bend).
  bool trackedOutputRow = true;
  // The window is limited to the rectangle's height, and full mode is used when it reaches it.
  // Glass: false, its window always slides, however tall.
  bool limitToRect = true;
  // Rows above the rectangle are read as its top row (glass) rather than as bitmap row 0.
  bool clampToTop = false;
  WindowMode mode = WindowMode::Auto;
  // Rows may be computed in parallel bands (framework/parallel.h): `row` reads the user state
  // and the view only, so each row depends on nothing but the picture before the pass. Glass,
  // whose row source runs on from row to row, leaves it false.
  bool parallelRows = false;
};

int32_t RunRowWindow(BitmapRecord* bitmap, const RowWindowJob& job);

// ---- radial remapping over the window -------------------------------------------------------

// What a radial law answers for one pixel.
enum class RadialStep {
  Keep,         // the pixel keeps its value (outside the effect's radius, or degenerate)
  Move,         // sample at distance rho along angle theta from the centre
  MoveGuarded,  // the same, and a rho of 0 or less obeys the no-pass-through flag
};

struct RadialFill {
  int32_t cx, cy;      // the centre
  int32_t fillMode;    // FILL_COLOR, FILL_EDGE or FILL_UNCHANGED for sources off the rectangle
  bool noPassThrough;  // flags bit 4
  uint32_t r, g, b;    // the fill colour at the bitmap's depth (1 channel paints r)
  // Full mode: the source's view row as sy - top (free radial bend) rather than
  // rowIndex + (sy - y) (spherize); the two differ only by rounding.
  bool fullRowFromTop = false;
};

inline RadialFill MakeRadialFill(POINT center, int32_t fillMode, bool noPassThrough,
                                 const Rgb& color) {
  RadialFill fill{};
  fill.cx = center.x;
  fill.cy = center.y;
  fill.fillMode = fillMode;
  fill.noPassThrough = noPassThrough;
  fill.r = color.r;
  fill.g = color.g;
  fill.b = color.b;
  return fill;
}

// The whole row routine of a radial effect: for x from left to right - 1, law(dx, dy, &rho,
// &theta) decides; the source point is (cx + rho cos theta, cy + rho sin theta), sampled from the
// view when it lies in the rectangle and given to the fill mode otherwise. With MoveGuarded,
// rho <= 0 and the no-pass-through flag: FILL_COLOR paints the pixel (on the centre row the
// centre itself is skipped and painted by its neighbours at dx = 1 and dx = -1 instead, unless
// the centre lies outside the rectangle), FILL_EDGE samples the centre, FILL_UNCHANGED keeps it.
template <class T, class Law>
void RadialRemapRow(const RowWindowFrame& f, const RowWindowRow& row, const RadialFill& fill,
                    Law&& law) {
  const RECT& rc = f.rect;
  const int32_t c = f.channels;
  T* out = reinterpret_cast<T*>(row.out);
  const int32_t dy = row.y - fill.cy;
  const double y = row.y;
  const Rgb color{fill.r, fill.g, fill.b};
  auto paint = [&](int32_t x) {
    PaintWorkingPixel(out + static_cast<ptrdiff_t>(x) * c, c, fill.r, color);
  };
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int32_t dx = x - fill.cx;
    double rho = 0.0, theta = 0.0;
    const RadialStep step = law(dx, dy, &rho, &theta);
    if (step == RadialStep::Keep) continue;
    if (step == RadialStep::MoveGuarded && fill.noPassThrough && rho <= 0.0) {
      if (fill.fillMode == FILL_COLOR) {
        if (dy == 0) {
          if (dx == 0) continue;
          if (dx == 1 && fill.cx >= rc.left) paint(x - 1);
          if (dx == -1 && fill.cx < rc.right) paint(x + 1);
        }
        paint(x);
        continue;
      }
      if (fill.fillMode != FILL_EDGE) continue;
      rho = 0.0;
    }
    double sx = fill.cx + rho * std::cos(theta);
    double sy = fill.cy + rho * std::sin(theta);
    double vy = (row.full && fill.fullRowFromTop) ? sy - rc.top : row.rowIndex + (sy - y);
    const bool inside =
        sx >= rc.left && sx < rc.right &&
        (row.full ? (vy >= 0.0 && vy < row.viewRows) : (sy >= rc.top && sy < rc.bottom));
    if (!inside) {
      if (fill.fillMode == FILL_COLOR) {
        paint(x);
        continue;
      }
      if (fill.fillMode != FILL_EDGE) continue;
      // NaN fails every comparison above; it takes the rectangle's first column or row here.
      if (!(sx >= rc.left)) sx = rc.left;
      if (sx > rc.right - 1) sx = rc.right - 1;
      if (!(sy >= rc.top)) sy = rc.top;
      if (sy > rc.bottom - 1) sy = rc.bottom - 1;
      vy = (row.full && fill.fullRowFromTop) ? sy - rc.top : row.rowIndex + (sy - y);
    }
    SampleRows(row.view, row.viewRows, f.width, c, out + static_cast<ptrdiff_t>(x) * c, sx, vy);
  }
}

// ---- the sphere's ray and law, shared by spherize, punch and circular bending ----------------

// A pixel's distance r from the centre, its angle theta and the radius R of the ellipse with half
// axes hw and hh (given squared, as doubles) along that angle.
struct EllipseRay {
  double r, theta, R;
};
inline EllipseRay RayInEllipse(int32_t dx, int32_t dy, double hw2, double hh2) {
  EllipseRay ray;
  ray.r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  ray.theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  const double sn = std::sin(ray.theta);
  const double cs = std::cos(ray.theta);
  ray.R = std::sqrt(hh2 * sn * sn + hw2 * cs * cs);
  return ray;
}

// The sphere's new distance for a pixel at r <= R (R > 0), k = |amount| / 100: a positive amount
// bulges by the arc-sine law (and may pass through the centre), a negative one pinches by the
// sine law. The quarter turn is the constant the effects have always used, not a closer pi / 2.
constexpr double kSphereHalfPi = 1.57079632675;
inline RadialStep SphereLaw(bool bulge, double k, double r, double R, double* rho) {
  if (bulge) {
    *rho = r + k * (R * std::asin(r / R) / kSphereHalfPi - r);
    return RadialStep::MoveGuarded;
  }
  *rho = r + k * (R * std::sin(kSphereHalfPi * r / R) - r);
  return RadialStep::Move;
}

// ---- spherize -------------------------------------------------------------------------------

// The spherize window for strength k = |amount| / 100 over the rectangle: 3 rows plus the
// largest vertical displacement, 0.44 k of the half diagonal (half axes (right - left - 1) / 2
// and (bottom - top - 1) / 2); the rectangle's height when that reaches it, so it never wraps.
int64_t SphereWindowRows(const RECT& rect, double k);

// What spherize and punch prepare alike: the squared half axes of the ellipse inscribed in the
// rectangle and the strength k = |amount| / 100. Answers the window the displacement needs.
struct SphereShape {
  double hw2 = 0.0, hh2 = 0.0, k = 0.0;
};
int64_t PrepareSphereShape(const RECT& rect, int32_t amount, SphereShape* shape);

struct SpherizeArgs {
  int32_t amount;      // -500..500, not 0
  int32_t fillMode;    // FILL_COLOR, FILL_EDGE, FILL_UNCHANGED
  Rgb color;           // Rule A
  bool noPassThrough;  // flags bit 4
  POINT center;
};

// The spherize worker behind Px_SpherizeBitmap; tests force the window mode.
int32_t SpherizeWorker(BitmapRecord* bitmap, const SpherizeArgs& args,
                       WindowMode mode = WindowMode::Auto);

}  // namespace pxfx
