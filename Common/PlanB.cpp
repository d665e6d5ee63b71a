// Plane bend: the plane effect's corridor with one pair of opposite planes, bent by a power law
// so that they curve toward the vanishing point. The upper and lower planes (flags 0x40, 0x80)
// are drawn on the bitmap as it is; the left and right ones (0x10, 0x20) by the same rows on the
// transposed bitmap, the centre swapped to match. Each row is first rescaled so that the centre's
// row maps to the rectangle's middle row; its distance d from the middle gives the bend weight
// P = ((H - |d|) / H) ^ (bendPercent / 100), H half the rectangle's height, which falls from 1 on
// the middle row to 0 on the top and bottom rows: there the rays are measured from the middle
// column instead of the vanishing point. A centre on the middle column leaves only the rescaling.
// Units and the footprint, copy, fade and background rules are the plane effect's (Common/Plan):
// depthOffset, viewDistance and planeDistance in pixels, the angle in 1/100 degree, the fade
// distance in hundreds of pixels.
// Edges: a one-row rectangle is its own middle row (weight 1) and meets no plane. Rows that the
// angle maps beyond the top or bottom row give a negative base; where its power is no real number
// (fractional exponents) the weight stays at the edge rows' 0.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Common/Plan.h"
#include "pxfx/effects.h"

namespace pxfx::plane {
namespace {

constexpr const char* kFile = "Common/PlanB";

template <class T>
void BendRowT(const PlaneFrame& frame, int32_t y, T* out);

}  // namespace
}  // namespace pxfx::plane

using namespace pxfx;
using namespace pxfx::plane;

extern "C" PXFX_API int32_t PXFX_CALL Px_PlaneBendBitmap(
    BitmapRecord* bitmap, POINT center, int32_t depthOffset, int32_t viewDistance,
    uint32_t planeDistance, int32_t repeatCount, int32_t angle, uint32_t stretchPercent,
    uint32_t bendPercent, uint32_t fadeStartPercent, uint32_t fadeEndPercent, int32_t fadeDistance,
    COLORREF fadeColor, COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  const uint32_t background = flags & kBackgroundMask;
  // The angle is compared without taking its absolute value, which INT32_MIN does not have.
  if (repeatCount < -1 || ((flags & kWallPlanes) != 0 && (flags & kFloorPlanes) != 0) ||
      (background != kBackgroundFill && background != kBackgroundKeep) || fadeStartPercent > 100 ||
      fadeEndPercent > 100 || bendPercent < 100 || angle < -36000 || angle > 36000)
    return STATUS_BAD_PARAMETER;
  // The fade's slope is divided by its length: a length of 0 has no slope.
  if (fadeDistance == 0) return STATUS_BAD_PARAMETER;

  PlaneArgs a;
  // In 64 bits: from 21474837 hundreds on the 32-bit product wraps (2^30 even wraps to 0).
  a.fadeLength = static_cast<int64_t>(fadeDistance) * 100;
  a.fade = ColorRuleA2(bitmap, fadeColor);
  a.fill = ColorRuleA2(bitmap, fillColor);
  a.bend = bendPercent / 100.0;
  a.depthOffset = depthOffset;
  a.viewDistance = viewDistance;
  a.planeDistance = planeDistance;
  a.repeatCount = repeatCount;
  a.angle = angle;
  a.stretchPercent = stretchPercent;
  a.fadeStartPercent = fadeStartPercent;
  a.fadeEndPercent = fadeEndPercent;
  a.flags = flags;

  const bool floors = (flags & kFloorPlanes) != 0;
  PerspectiveGuard perspective(bitmap, floors ? 1 : 5);
  a.center = floors ? center : POINT{center.y, center.x};
  return RunPlaneWorker(bitmap, a, kFile, BendRowT<uint8_t>, BendRowT<uint16_t>);
}

namespace pxfx::plane {
namespace {

double BendWeight(double H, double d, double exponent) {
  // A one-row rectangle is its own middle row.
  if (H == 0.0) return 1.0;
  const double P = std::pow((H - std::fabs(d)) / H, exponent);
  // Past the top or bottom row the base is negative and has no real fractional power.
  return std::isnan(P) ? 0.0 : P;
}

template <class T>
void BendRowT(const PlaneFrame& frame, int32_t y, T* out) {
  if (frame.rw < 1) return;
  const PlaneArgs& a = *frame.args;
  const double H = static_cast<double>(frame.rh / 2);
  const double cx = static_cast<double>(frame.cx);
  const double cy = static_cast<double>(frame.cy);
  const double bottom = frame.rh - 1.0;
  const double Yr = frame.kY * (static_cast<double>(y) - a.center.y) + cy;
  const int64_t belowCentre = static_cast<int64_t>(frame.rh) - 1 - frame.cy;
  const double aU = frame.cy != 0 ? H / cy : 0.0;
  const double aL = belowCentre != 0 ? H / static_cast<double>(belowCentre) : 0.0;
  const int64_t half = frame.rw / 2;
  const int64_t shift = frame.cx - half;

  double m;
  if (Yr < cy)
    m = Yr * aU;
  else if (Yr == cy)
    m = H;
  else
    m = bottom - (bottom - Yr) * aL;
  const double d = m - H;
  const double P = BendWeight(H, d, a.bend);

  const double pd = a.planeDistance;
  const uint32_t upper = a.flags & (kUpperPlane | kLeftPlane);
  const uint32_t lower = a.flags & (kLowerPlane | kRightPlane);
  double last = 0.0;
  for (int32_t i = 0; i < frame.rw; ++i) {
    T* px = out + static_cast<ptrdiff_t>(frame.rect.left + i) * frame.channels;
    const double X = frame.kX * (i - cx) + cx;
    const double Xp = X - P * static_cast<double>(shift) - static_cast<double>(half);
    const double len = std::sqrt(Xp * Xp + d * d + frame.f2);
    if (!HasDirection(len)) {
      PaintBackground(frame, px);
      continue;
    }
    const double ux = Xp / len, uy = d / len, uz = frame.f / len;
    if (uy == 0.0) {
      PaintBackground(frame, px);
      continue;
    }
    const double tH = std::fabs(pd / uy);
    const double vH = std::fabs(frame.f + uz * tH) * frame.s + a.depthOffset;
    const double uH = tH * ux + static_cast<double>(half);
    const bool enabled = (uy < 0.0 && upper != 0) || (uy > 0.0 && lower != 0);
    // One pair of planes only: where the flat plane would turn to its walls, this one shows
    // the background.
    KeptPart kept;
    if (HorizontalPlanes(frame, px, last, enabled, false, tH, vH, uH, kept) != Next::Done)
      PaintBackground(frame, px);
  }
}

}  // namespace
}  // namespace pxfx::plane
