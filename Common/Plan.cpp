// Plane: the processed rectangle becomes a view down an endless corridor. The picture is laid in
// repeated copies on up to four planes (upper and lower: the floors; left and right: the walls),
// each planeDistance pixels from an eye that sits viewDistance pixels behind the image plane and
// looks at the vanishing point `center`. A ray is cast through every pixel; the first enabled
// plane it meets gives a source position: across the plane the picture's width (floors) or
// height (walls), along it the depth, scaled by stretchPercent and moved by depthOffset, one copy
// every rectangle height (floors) or width (walls), repeatCount copies (-1: without end). The
// angle (1/100 degree) shears the rays. A pixel averages one bilinear sample per unit of source
// distance between its neighbour's hit and its own (its footprint), so the compressed far parts
// do not flicker; the part of a footprint beyond the picture is background. Hits fade toward
// fadeColor with the ray length, from fadeStartPercent at the eye to fadeEndPercent at
// fadeDistance hundred pixels. Pixels that see no plane take fillColor (background mode 1) or
// keep their value (mode 2).
// Edges: the floors' footprints never leave the rectangle's columns, the walls' never its rows;
// samples clamp to the bitmap's columns and the rectangle's rows. Near the horizon the ray
// lengths run to enormous values: footprints and copy indices stay in doubles there.
//
// The worker, the sampler, the footprint averaging, the fade and the background live here and
// serve the plane bend as well (Common/PlanB).
#include "Common/Plan.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "pxfx/effects.h"

namespace pxfx::plane {
namespace {

constexpr const char* kFile = "Common/Plan";

template <class T>
void PlaneRowT(const PlaneFrame& frame, int32_t y, T* out);

}  // namespace
}  // namespace pxfx::plane

using namespace pxfx;
using namespace pxfx::plane;

extern "C" PXFX_API int32_t PXFX_CALL
Px_PlaneBitmap(BitmapRecord* bitmap, POINT center, int32_t depthOffset, int32_t viewDistance,
               uint32_t planeDistance, int32_t repeatCount, int32_t angle, uint32_t stretchPercent,
               uint32_t fadeStartPercent, uint32_t fadeEndPercent, int32_t fadeDistance,
               COLORREF fadeColor, COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  // The angle is compared without taking its absolute value, which INT32_MIN does not have.
  if (repeatCount < -1 || fadeStartPercent > 100 || fadeEndPercent > 100 || angle < -36000 ||
      angle > 36000)
    return STATUS_BAD_PARAMETER;
  // In 64 bits: from 21474837 hundreds on the 32-bit product wraps (2^30 even wraps to 0).
  const int64_t fadeLength = static_cast<int64_t>(fadeDistance) * 100;
  const uint32_t background = flags & kBackgroundMask;
  if (background != kBackgroundFill && background != kBackgroundKeep) return STATUS_BAD_PARAMETER;
  // The fade's slope is divided by its length: a length of 0 has no slope.
  if (fadeLength == 0) return STATUS_BAD_PARAMETER;

  PlaneArgs a;
  a.fade = ColorRuleA2(bitmap, fadeColor);
  a.fill = ColorRuleA2(bitmap, fillColor);
  a.center = center;
  a.depthOffset = depthOffset;
  a.viewDistance = viewDistance;
  a.planeDistance = planeDistance;
  a.repeatCount = repeatCount;
  a.angle = angle;
  a.stretchPercent = stretchPercent;
  a.fadeStartPercent = fadeStartPercent;
  a.fadeEndPercent = fadeEndPercent;
  a.fadeLength = fadeLength;
  a.flags = flags;

  PerspectiveGuard perspective(bitmap, 1);
  return RunPlaneWorker(bitmap, a, kFile, PlaneRowT<uint8_t>, PlaneRowT<uint16_t>);
}

namespace pxfx::plane {

// ---- the worker -----------------------------------------------------------------------------

int32_t RunPlaneWorker(BitmapRecord* bitmap, const PlaneArgs& a, const char* file, PlaneRow8 row8,
                       PlaneRow16 row16) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  PlaneFrame frame;
  frame.args = &a;
  frame.rect = RegionRect(bitmap);
  frame.rw = frame.rect.right - frame.rect.left;
  frame.rh = frame.rect.bottom - frame.rect.top;
  frame.width = bitmap->Width;
  frame.channels = RowChannels(access);
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t rowBytes = RowBytes(access);

  const double theta = (a.angle / 18000.0) * kPi;
  frame.kX = std::fabs(std::cos(theta) - std::sin(theta));
  frame.kY = std::fabs(std::cos(theta) + std::sin(theta));
  frame.cx = static_cast<int64_t>(a.center.x) - frame.rect.left;
  frame.cy = static_cast<int64_t>(a.center.y) - frame.rect.top;
  frame.f = a.viewDistance;
  // The exact square: the 32-bit product wraps from 46341 on.
  frame.f2 = static_cast<double>(static_cast<int64_t>(a.viewDistance) * a.viewDistance);
  frame.s = a.stretchPercent / 100.0;
  const int32_t fadeRise =
      static_cast<int32_t>(a.fadeEndPercent) - static_cast<int32_t>(a.fadeStartPercent);
  frame.g = fadeRise / (static_cast<double>(a.fadeLength) * 100.0);
  frame.g0 = a.fadeStartPercent / 100.0;
  frame.background = a.flags & kBackgroundMask;

  const size_t rows = frame.rh > 0 ? static_cast<size_t>(frame.rh) : 0;
  const size_t columns = frame.rw > 0 ? static_cast<size_t>(frame.rw) : 0;
  // Four pixels of slack at the row's sample width, as every working row of the library has.
  const size_t bytes = static_cast<size_t>(rowBytes) +
                       4u * static_cast<size_t>(frame.channels) * static_cast<size_t>(bits / 8);
  TrackedRows source(file);
  if (!source.Alloc(rows, bytes, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(file);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(out, 0, static_cast<size_t>(rowBytes));
  Tracked<double> prev(file);
  if (!prev.Alloc(columns, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(prev, 0, columns * sizeof(double));
  Tracked<uint32_t> seen(file);
  if (!seen.Alloc(columns, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(seen, 0, columns * sizeof(uint32_t));
  frame.rows = source.get();
  frame.prev = prev;
  frame.seen = seen;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  for (int32_t i = 0; i < frame.rh; ++i) {
    status = ReadRow(access, source[static_cast<size_t>(i)], frame.rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
  }
  for (int32_t y = frame.rect.top; y < frame.rect.bottom;) {
    status = ReadRow(access, out, y, 0, 0);
    if (status != STATUS_OK) return status;
    if (bits == 16)
      row16(frame, y, reinterpret_cast<uint16_t*>(out.get()));
    else
      row8(frame, y, out.get());
    status = WriteRow(access, out, y, 0, 0);
    if (status != STATUS_OK) return status;
    y += status;
  }
  return STATUS_OK;
}

// ---- samples, footprints, fade and background -----------------------------------------------

namespace {

template <class T>
constexpr double kMaxSample = sizeof(T) == 1 ? 255.0 : 65535.0;

// Limited to the sample range, then truncated; a value that is not a number stores 0.
template <class T>
T Store(double v) {
  if (!(v > 0.0)) return 0;
  if (v > kMaxSample<T>) return static_cast<T>(kMaxSample<T>);
  return static_cast<T>(v);
}

inline int32_t SamplesOf(const PlaneFrame& frame) { return frame.channels == 1 ? 1 : 3; }

}  // namespace

bool CopyAllowed(const PlaneFrame& frame, double depth, int32_t size, double* copy) {
  *copy = std::trunc(depth / size);
  return frame.args->repeatCount == -1 || *copy < frame.args->repeatCount;
}

template <class T>
void SamplePlane(const PlaneFrame& frame, double col, double r, double sum[3]) {
  // The corners are found in doubles: far out on a plane the position is beyond any int.
  const double x0 = std::trunc(col), y0 = std::trunc(r);
  const double fx = col - x0, fy = r - y0;
  const double x1 = x0 + 1.0, y1 = y0 + 1.0;
  int32_t c0, c1, r0, r1;
  if (x1 >= frame.width) {
    c0 = c1 = frame.width - 1;
  } else if (!(x1 >= 1.0)) {
    c0 = c1 = 0;
  } else {
    c0 = static_cast<int32_t>(x0);
    c1 = c0 + 1;
  }
  if (!(y1 >= 1.0)) {
    r0 = r1 = 0;
  } else if (y1 >= frame.rh) {
    r0 = r1 = frame.rh - 1;
  } else {
    r0 = static_cast<int32_t>(y0);
    r1 = r0 + 1;
  }
  const int32_t c = frame.channels;
  const T* row0 = reinterpret_cast<const T*>(frame.rows[r0]);
  const T* row1 = reinterpret_cast<const T*>(frame.rows[r1]);
  for (int32_t k = 0; k < SamplesOf(frame); ++k) {
    const int32_t p00 = row0[static_cast<ptrdiff_t>(c0) * c + k];
    const int32_t p10 = row0[static_cast<ptrdiff_t>(c1) * c + k];
    const int32_t p01 = row1[static_cast<ptrdiff_t>(c0) * c + k];
    const int32_t p11 = row1[static_cast<ptrdiff_t>(c1) * c + k];
    double v = p00 + (p10 - p00) * fx + (p01 - p00) * fy + (p11 - p10 - p01 + p00) * fx * fy;
    v = std::trunc(v);
    if (!(v > 0.0)) v = 0.0;
    if (v > kMaxSample<T>) v = kMaxSample<T>;
    sum[k] += v;
  }
}

template <class T>
void PaintBackground(const PlaneFrame& frame, T* px) {
  if (frame.background == kBackgroundFill)
    PaintWorkingPixel(px, frame.channels, frame.args->fill.b, frame.args->fill);
}

template <class T>
void AverageFootprint(const PlaneFrame& frame, T* px, const double sum[3], double count,
                      double expected) {
  const int32_t n = SamplesOf(frame);
  if (count < expected) {
    // The uncovered part of the footprint shows the background.
    PaintBackground(frame, px);
    for (int32_t k = 0; k < n; ++k)
      px[k] = Store<T>(px[k] * (expected - count) / expected + sum[k] / expected);
  } else {
    for (int32_t k = 0; k < n; ++k) px[k] = Store<T>(sum[k] / count);
  }
}

template <class T>
void FadePixel(const PlaneFrame& frame, T* px, double t, double scale) {
  double a = std::fabs(t) * frame.g * scale + frame.g0;
  if (!(a > 0.0)) a = 0.0;
  if (a > 1.0) a = 1.0;
  const Rgb& fade = frame.args->fade;
  const double component[3] = {static_cast<double>(fade.b), static_cast<double>(fade.g),
                               static_cast<double>(fade.r)};
  for (int32_t k = 0; k < SamplesOf(frame); ++k)
    px[k] = Store<T>(a * component[k] + px[k] * (1.0 - a));
}

namespace {

// The footprint of a floor hit runs along the row from the previous column's lateral coordinate
// to this one's, cut at the rectangle's right edge.
template <class T>
Next SampleHorizontal(const PlaneFrame& frame, T* px, double& last, bool walls, double tH,
                      double vH, double uH, double copy, KeptPart& kept) {
  const double r = vH - copy * frame.rh;
  const double previous = last;
  const double expected = std::trunc(uH - previous + 1.0);
  last = uH;
  const double start = previous >= 0.0 ? frame.rect.left + previous : frame.rect.left;
  const double end = uH >= frame.rw ? frame.rect.right - 1.0 : frame.rect.left + uH;
  double sum[3] = {0.0, 0.0, 0.0};
  double count = 0.0;
  for (double col = start; col <= end; col += 1.0) {
    SamplePlane<T>(frame, col, r, sum);
    count += 1.0;
  }
  if (count < expected && walls) {
    // The walls may cover what the floor could not; this part is added to theirs.
    kept.kept = true;
    for (int32_t k = 0; k < SamplesOf(frame); ++k) kept.part[k] = std::trunc(sum[k] / expected);
    kept.weight = 1.0 - count / expected;
    return Next::Walls;
  }
  AverageFootprint(frame, px, sum, count, expected);
  FadePixel(frame, px, tH, 1.0);
  return Next::Done;
}

}  // namespace

template <class T>
Next HorizontalPlanes(const PlaneFrame& frame, T* px, double& last, bool enabled, bool walls,
                      double tH, double vH, double uH, KeptPart& kept) {
  const double rw = frame.rw;
  double copy = 0.0;
  if (uH >= 0.0 && uH < rw) {
    if (!enabled) return walls ? Next::Walls : Next::Background;
    if (!CopyAllowed(frame, vH, frame.rh, &copy)) return Next::Background;
    return SampleHorizontal(frame, px, last, walls, tH, vH, uH, copy, kept);
  }
  if (uH < 0.0) {
    last = uH;
    return Next::Walls;
  }
  // Beyond the right edge only the first column past it still has part of its footprint inside.
  if (last >= rw || !enabled || !CopyAllowed(frame, vH, frame.rh, &copy)) {
    last = uH;
    return Next::Walls;
  }
  return SampleHorizontal(frame, px, last, walls, tH, vH, uH, copy, kept);
}

template void SamplePlane<uint8_t>(const PlaneFrame&, double, double, double[3]);
template void SamplePlane<uint16_t>(const PlaneFrame&, double, double, double[3]);
template void PaintBackground<uint8_t>(const PlaneFrame&, uint8_t*);
template void PaintBackground<uint16_t>(const PlaneFrame&, uint16_t*);
template void AverageFootprint<uint8_t>(const PlaneFrame&, uint8_t*, const double[3], double,
                                        double);
template void AverageFootprint<uint16_t>(const PlaneFrame&, uint16_t*, const double[3], double,
                                         double);
template void FadePixel<uint8_t>(const PlaneFrame&, uint8_t*, double, double);
template void FadePixel<uint16_t>(const PlaneFrame&, uint16_t*, double, double);
template Next HorizontalPlanes<uint8_t>(const PlaneFrame&, uint8_t*, double&, bool, bool, double,
                                        double, double, KeptPart&);
template Next HorizontalPlanes<uint16_t>(const PlaneFrame&, uint16_t*, double&, bool, bool, double,
                                         double, double, KeptPart&);

// ---- the plane's rays -----------------------------------------------------------------------

namespace {

// The walls: the footprint runs down the column from the row coordinate last met there to this
// one, cut at the rectangle's bottom edge.
template <class T>
Next VerticalPlanes(const PlaneFrame& frame, T* px, int32_t i, double ux, double uy, double uz,
                    const KeptPart& kept) {
  if (ux == 0.0) return Next::Background;
  const PlaneArgs& a = *frame.args;
  const double tV = std::fabs(a.planeDistance / ux);
  const double vV = std::fabs(uz * tV + frame.f) * frame.s + a.depthOffset;
  const double rV = static_cast<double>(frame.cy) + tV * uy;
  const bool enabled =
      (ux < 0.0 && (a.flags & kLeftPlane) != 0) || (ux > 0.0 && (a.flags & kRightPlane) != 0);
  double& prev = frame.prev[i];
  if (!enabled || rV < 0.0) {
    prev = rV;
    return Next::Background;
  }
  if (rV >= frame.rh && !(prev < frame.rh)) {
    prev = rV;
    return Next::Background;
  }
  double copy = 0.0;
  if (!CopyAllowed(frame, vV, frame.rw, &copy)) return Next::Background;
  const double col = frame.rect.left + (vV - copy * frame.rw);
  if (frame.seen[i] == 0) {
    prev = rV;
    frame.seen[i] = 1;
  }
  const double expected = std::trunc(rV - prev + 1.0);
  const double start = prev >= 0.0 ? prev : 0.0;
  const double end = rV >= frame.rh ? frame.rh - 1.0 : rV;
  double sum[3] = {0.0, 0.0, 0.0};
  double count = 0.0;
  for (double r = start; r <= end; r += 1.0) {
    SamplePlane<T>(frame, col, r, sum);
    count += 1.0;
  }
  AverageFootprint(frame, px, sum, count, expected);
  prev = rV;
  if (kept.kept) {
    for (int32_t k = 0; k < SamplesOf(frame); ++k)
      px[k] = Store<T>(px[k] * kept.weight + kept.part[k]);
  }
  FadePixel(frame, px, tV, static_cast<double>(frame.rw) / frame.rh);
  return Next::Done;
}

template <class T>
void PlaneRowT(const PlaneFrame& frame, int32_t y, T* out) {
  if (frame.rw < 1) return;
  const PlaneArgs& a = *frame.args;
  const double DY = frame.kY * (static_cast<double>(y) - a.center.y);
  const double cx = static_cast<double>(frame.cx);
  const double pd = a.planeDistance;
  const bool walls = (a.flags & kWallPlanes) != 0;
  double last = 0.0;
  for (int32_t i = 0; i < frame.rw; ++i) {
    T* px = out + static_cast<ptrdiff_t>(frame.rect.left + i) * frame.channels;
    const double DX = frame.kX * (i - cx);
    const double len = std::sqrt(DX * DX + DY * DY + frame.f2);
    // With the eye in the image plane the vanishing point's own ray has no direction.
    if (!HasDirection(len)) {
      PaintBackground(frame, px);
      continue;
    }
    const double ux = DX / len, uy = DY / len, uz = frame.f / len;
    KeptPart kept;
    Next next = Next::Walls;
    if (uy != 0.0) {
      const double tH = std::fabs(pd / uy);
      const double vH = std::fabs(uz * tH + frame.f) * frame.s + a.depthOffset;
      const double uH = tH * ux + cx;
      const bool enabled =
          (uy < 0.0 && (a.flags & kUpperPlane) != 0) || (uy > 0.0 && (a.flags & kLowerPlane) != 0);
      next = HorizontalPlanes(frame, px, last, enabled, walls, tH, vH, uH, kept);
    }
    if (next == Next::Walls) next = VerticalPlanes(frame, px, i, ux, uy, uz, kept);
    if (next == Next::Background) PaintBackground(frame, px);
  }
}

}  // namespace
}  // namespace pxfx::plane
