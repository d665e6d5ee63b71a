// Punch: inside the ellipse inscribed in the processed rectangle, a positive amount (hundredths,
// up to 500) draws the picture in toward a centre point, ramping up with distance from it at a
// rate of rampRate thousandths; a negative amount pushes it outward. Pixels outside the ellipse
// keep their values; source points off the rectangle obey the fill mode (colour, nearest edge
// pixel, unchanged), and with the no-pass-through flag an outward push never crosses the centre.
// The centre of a degenerate ellipse (a rectangle at most two pixels across) is left unchanged.
// Everything but the radial law is the spherize row-window worker.
#include <cmath>
#include <cstdint>

#include "Common/Sphere.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Punch";

struct PunchState {
  int32_t amount = 0;
  double k2 = 0.0;  // -rampRate / 1000
  SphereShape shape;
  RadialFill fill{};
};

int32_t PunchPrepare(void* user, const RowWindowFrame& f, int64_t* windowRows) {
  auto* s = static_cast<PunchState*>(user);
  *windowRows = PrepareSphereShape(f.rect, s->amount, &s->shape);
  return STATUS_OK;
}

template <class T>
void PunchRowT(const PunchState& s, const RowWindowFrame& f, const RowWindowRow& row) {
  const bool inward = s.amount >= 0;
  RadialRemapRow<T>(f, row, s.fill, [&](int32_t dx, int32_t dy, double* rho, double* theta) {
    const EllipseRay ray = RayInEllipse(dx, dy, s.shape.hw2, s.shape.hh2);
    const double r = ray.r, R = ray.R;
    if (r > R) return RadialStep::Keep;
    // The centre of a degenerate ellipse: r and R both 0, and r / R undefined.
    if (!(R > 0.0)) return RadialStep::Keep;
    *theta = ray.theta;
    if (inward) {
      *rho = r + s.shape.k * (1.0 - std::exp(r * s.k2)) * (std::sqrt(R * r) - r);
      return RadialStep::Move;
    }
    *rho = r + s.shape.k * (r * r / R - r);
    return RadialStep::MoveGuarded;
  });
}

void PunchRow(void* user, const RowWindowFrame& f, const RowWindowRow& row) {
  const auto& s = *static_cast<const PunchState*>(user);
  if (f.bits == 16)
    PunchRowT<uint16_t>(s, f, row);
  else
    PunchRowT<uint8_t>(s, f, row);
}

int32_t PunchWorker(BitmapRecord* bitmap, int32_t amount, int32_t fillMode, const Rgb& color,
                    bool noPassThrough, POINT center, double k2) {
  PunchState state;
  state.amount = amount;
  state.k2 = k2;
  state.fill = MakeRadialFill(center, fillMode, noPassThrough, color);

  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = PunchPrepare;
  job.row = PunchRow;
  job.parallelRows = true;
  job.testBitmap = true;
  job.trackedOutputRow = true;
  return RunRowWindow(bitmap, job);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PunchBitmap(BitmapRecord* bitmap, int32_t amount,
                                                     uint32_t rampRate, POINT center,
                                                     COLORREF color, uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amount > 500 || amount < -500 || rampRate > 1000) return STATUS_OUT_OF_RANGE;
  if ((flags & 0xF0) != 0 && (flags & 0xF0) != 0x10) return STATUS_BAD_PARAMETER;
  const uint32_t fillMode = flags & 0x0F;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;
  if (amount == 0 || (rampRate == 0 && amount > 0)) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  const Rgb rgb = ColorRuleA(bitmap, color);
  const double k2 = rampRate * -1.0 / 1000.0;
  return PunchWorker(bitmap, amount, static_cast<int32_t>(fillMode), rgb, (flags & 0x10) != 0,
                     center, k2);
}
