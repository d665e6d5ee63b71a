// The twist the radial wave and the zigzag's "around the centre" style share: pixels turned about
// a centre by an angle that follows a sine wave of the distance. The window is sized from the
// bitmap's far radius, the periods are spread over the far radius of the rectangle grown by one
// pixel, and a turned source is sampled by its bitmap row rather than by a window row, with an
// inside test of its own (0 <= trunc(sy) <= h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Wave.h"

namespace pxfx {

constexpr double kTwistTwoPi = 6.283185307;

// The largest of the four corner distances from `center`, each truncated.
inline int64_t FarRadius(POINT center, const RECT& rect) {
  const int64_t xs[2] = {rect.left, rect.right};
  const int64_t ys[2] = {rect.top, rect.bottom};
  int64_t far = 0;
  for (int64_t cx : xs)
    for (int64_t cy : ys) {
      const double dx = static_cast<double>(cx - center.x);
      const double dy = static_cast<double>(cy - center.y);
      far = std::max(far, Trunc64(std::sqrt(dx * dx + dy * dy)));
    }
  return far;
}

struct TwistWindow {
  int64_t windowRows = 0;  // W
  int64_t Rr = 0;          // far radius of the processed rectangle grown by one pixel
};

// W = 2k + 9 rows (k = sin(phi) x the bitmap's far radius), lowered to the bitmap's height, in
// 64 bits so that no radius wraps it. The bitmap must already be upright: measured on a
// transposed view the window would be cut for the wrong radius and turned samples would leave it.
inline TwistWindow MeasureTwist(const BitmapRecord* bitmap, POINT center, double phi) {
  TwistWindow t;
  const RECT whole{0, 0, bitmap->Width, bitmap->Height};
  const int64_t k = Trunc64(std::sin(phi) * static_cast<double>(FarRadius(center, whole)));
  t.windowRows = std::min<int64_t>(2 * k + 9, bitmap->Height);
  RECT grown = RegionRect(bitmap);
  InflateRect(&grown, 1, 1);
  t.Rr = FarRadius(center, grown);
  return t;
}

// A turn t below zero goes once round, as the twist always has; the rotation is the same.
inline double WrapTurn(double t) { return t < 0 ? t + kTwistTwoPi : t; }

// The source of the pixel (cx + dx, cy + dy) turned by t about the centre, in bitmap coordinates.
inline void TurnAbout(int64_t dx, int64_t dy, POINT center, double t, double* sx, double* sy) {
  const double c = std::cos(t), s = std::sin(t);
  *sx = dx * c - dy * s + center.x;
  *sy = dy * c + dx * s + center.y;
}

// Samples bitmap position (sx, sy). Inside when 0 <= trunc(sx) <= w and 0 <= trunc(sy) <= h;
// otherwise the edge mode decides. The upper row of the pair is trunc(sy), at least 0: a bitmap
// row when the whole bitmap is held, the window row sy - y + W/2 otherwise (whose fraction then
// gives the vertical weight). A pair at or past the last row blends that row with itself, as the
// blend does with the last column: held back to h - 2 with the same fraction, a source on the
// last row would take the row above's value even where nothing is turned.
template <class T>
inline void SampleTurned(const WaveFrame& f, const WaveRow& row, int32_t x, double sx, double sy,
                         int32_t edgeMode, uint32_t divisor, T* px) {
  const int64_t ix = Trunc64(sx);
  const int64_t iy = Trunc64(sy);
  const bool inside = ix >= 0 && ix <= f.width && iy >= 0 && iy <= f.height;
  if (!inside && ApplyEdgeMode(edgeMode, f, row, x, px)) return;
  const double v = row.whole ? sy : (sy - row.y) + static_cast<double>(row.half);
  int64_t i = Trunc64(v);
  if (i < 0) i = 0;
  const uint8_t* r0 = row.whole ? row.BitmapRow(i) : row.WindowRow(i);
  const uint8_t* r1 = row.whole ? row.BitmapRow(i + 1) : row.WindowRow(i + 1);
  BlendFour(r0, r1, ix, f.width, f.channels, f.weights[Hundredths(sx)][Hundredths(v)], divisor, px);
}

}  // namespace pxfx
