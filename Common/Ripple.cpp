// Ripple: concentric waves spreading from a centre point, as on water. Every pixel of the
// processed rectangle is moved along the line through the centre by
// sin(r f + phase) x amplitude / (r a + 1): amplitude in pixels, waveCount waves over the
// distance to the rectangle's farthest corner, phase in hundredths of a degree, damping in
// thousandths (0 keeps the waves as high far out as near the centre). No radius limits it.
// Source points off the rectangle take the fill colour, the nearest edge pixel, or leave the
// pixel (fill modes 0, 1, 2). The rows come through the spherize row-window worker with a window
// of 2 x amplitude + 1 rows, the whole rectangle once that reaches its height.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Sphere.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Ripple";

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;

struct RippleState {
  int32_t amplitude = 0;
  int32_t waveCount = 0;
  uint32_t damping = 0;
  int32_t fillMode = 0;
  Rgb color{};
  int32_t cx = 0, cy = 0;
  double phi = 0.0;
  double a = 0.0;  // damping per pixel of distance
  double f = 0.0;  // angular frequency per pixel of distance
};

int32_t RipplePrepare(void* user, const RowWindowFrame& frame, int64_t* windowRows) {
  auto* s = static_cast<RippleState*>(user);
  const RECT& rc = frame.rect;
  // The centre lies at most one pixel outside the rectangle, so these never overflow.
  const int32_t dxMax = std::max(rc.right - s->cx, s->cx - rc.left);
  const int32_t dyMax = std::max(rc.bottom - s->cy, s->cy - rc.top);
  const double D =
      std::sqrt(static_cast<double>(dxMax) * dxMax + static_cast<double>(dyMax) * dyMax);
  s->a = s->damping / D / 10.0;
  s->f = (s->waveCount / D) * kTwoPi;
  *windowRows = 2 * static_cast<int64_t>(s->amplitude) + 1;
  return STATUS_OK;
}

template <class T>
void RippleRowT(const RippleState& s, const RowWindowFrame& frame, const RowWindowRow& row) {
  const RECT& rc = frame.rect;
  const int32_t c = frame.channels;
  T* out = reinterpret_cast<T*>(row.out);
  const int32_t y = row.y;
  const int32_t dy = y - s.cy;
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int32_t dx = x - s.cx;
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const double d = std::sin(r * s.f + s.phi) * s.amplitude / (r * s.a + 1.0);
    double sx = x + d * std::cos(theta);
    double sy = y + d * std::sin(theta);
    T* p = out + static_cast<ptrdiff_t>(x) * c;
    if (!(sx >= rc.left && sx < rc.right && sy >= rc.top && sy < rc.bottom)) {
      if (s.fillMode == FILL_COLOR) {
        PaintWorkingPixel(p, c, s.color.r, s.color);
        continue;
      }
      if (s.fillMode != FILL_EDGE) continue;
      if (!(sx >= rc.left)) sx = rc.left;
      if (sx > rc.right - 1) sx = rc.right - 1;
      if (!(sy >= rc.top)) sy = rc.top;
      if (sy > rc.bottom - 1) sy = rc.bottom - 1;
    }
    SampleRows(row.view, row.viewRows, frame.width, c, p, sx, row.rowIndex + (sy - y));
  }
}

void RippleRow(void* user, const RowWindowFrame& frame, const RowWindowRow& row) {
  const auto& s = *static_cast<const RippleState*>(user);
  if (frame.bits == 16)
    RippleRowT<uint16_t>(s, frame, row);
  else
    RippleRowT<uint8_t>(s, frame, row);
}

int32_t RippleWorker(BitmapRecord* bitmap, int32_t amplitude, int32_t waveCount, uint32_t damping,
                     int32_t fillMode, const Rgb& color, POINT center, double phi) {
  RippleState state;
  state.amplitude = amplitude;
  state.waveCount = waveCount;
  state.damping = damping;
  state.fillMode = fillMode;
  state.color = color;
  state.cx = center.x;
  state.cy = center.y;
  state.phi = phi;

  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = RipplePrepare;
  job.row = RippleRow;
  job.parallelRows = true;
  job.testBitmap = false;
  job.trackedOutputRow = false;
  return RunRowWindow(bitmap, job);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RippleBitmap(BitmapRecord* bitmap, int32_t amplitude,
                                                      int32_t waveCount, int32_t phase,
                                                      uint32_t damping, POINT center,
                                                      COLORREF color, uint32_t fillMode) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;
  if (amplitude == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }
  if (amplitude < 0 || waveCount < 1 || phase < -36000 || phase > 36000 || damping > 1000)
    return STATUS_OUT_OF_RANGE;

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  const Rgb rgb = ColorRuleA(bitmap, color);
  const double phi = phase * kPi / 18000.0;
  return RippleWorker(bitmap, amplitude, waveCount, damping, static_cast<int32_t>(fillMode), rgb,
                      center, phi);
}
