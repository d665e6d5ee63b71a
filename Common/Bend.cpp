// Bending: the picture bent about the circle through the processed rectangle's corners, by the
// spherize laws with that circle's radius (half the diagonal): a positive amount (hundredths, up
// to 500) bulges by an arc-sine law, a negative one pinches by a sine law. The circular layout
// moves pixels along rays from a centre point, over the spherize row window; the horizontal
// layout moves them along their row only, about the rectangle's centre, and the vertical layout
// along their column, by running the row pass on the transposed view. Pixels beyond the radius
// keep their values; a source off the rectangle takes the fill colour, the nearest edge pixel or
// nothing (fill modes 0, 1, 2), and with the no-pass-through flag a bulge that would carry a
// source through the centre is filled instead. A rectangle of at most 2 x 2 pixels has a radius
// of 0 and keeps its values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Common/Cylinder.h"
#include "Common/Sphere.h"
#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Bend";

constexpr double kPi = 3.1415926535;

constexpr uint32_t kLayoutCircular = 0x000;
constexpr uint32_t kLayoutHorizontal = 0x100;
constexpr uint32_t kLayoutVertical = 0x200;

struct BendArgs {
  int32_t amount;
  int32_t fillMode;
  Rgb color;
  bool noPassThrough;
};

// Half axes, centre and radius of both bending workers, from the processed rectangle.
struct BendGeometry {
  int32_t hw, hh, cx, cy;
  double R;
};

BendGeometry GeometryOf(const RECT& rect) {
  BendGeometry g;
  g.hw = (rect.right - rect.left - 1) / 2;
  g.hh = (rect.bottom - rect.top - 1) / 2;
  g.cx = (rect.left + rect.right) / 2;
  g.cy = (rect.top + rect.bottom) / 2;
  g.R = std::sqrt(static_cast<double>(g.hh) * g.hh + static_cast<double>(g.hw) * g.hw);
  return g;
}

// ---- circular layout: the spherize window with a constant radius ----------------------------

struct CircularState {
  BendArgs args;
  double k = 0.0;
  double R = 0.0;
  RadialFill fill{};
};

int32_t CircularPrepare(void* user, const RowWindowFrame& f, int64_t* windowRows) {
  auto* s = static_cast<CircularState*>(user);
  s->R = GeometryOf(f.rect).R;
  s->k = std::abs(s->args.amount) / 100.0;
  *windowRows = 3 + static_cast<int64_t>(0.44 * s->k * s->R);
  return STATUS_OK;
}

template <class T>
void CircularRowT(const CircularState& s, const RowWindowFrame& f, const RowWindowRow& row) {
  const bool bulge = s.args.amount > 0;
  const double R = s.R;
  RadialRemapRow<T>(f, row, s.fill, [&](int32_t dx, int32_t dy, double* rho, double* theta) {
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (r > R) return RadialStep::Keep;
    // R is 0 only for a rectangle of at most 2 x 2, and then only the centre gets here: it maps
    // onto itself.
    if (!(R > 0.0)) return RadialStep::Keep;
    *theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    return SphereLaw(bulge, s.k, r, R, rho);
  });
}

void CircularRow(void* user, const RowWindowFrame& f, const RowWindowRow& row) {
  const auto& s = *static_cast<const CircularState*>(user);
  if (f.bits == 16)
    CircularRowT<uint16_t>(s, f, row);
  else
    CircularRowT<uint8_t>(s, f, row);
}

int32_t CircularWorker(BitmapRecord* bitmap, const BendArgs& args, POINT center) {
  CircularState state;
  state.args = args;
  state.fill = MakeRadialFill(center, args.fillMode, args.noPassThrough, args.color);

  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = CircularPrepare;
  job.row = CircularRow;
  job.parallelRows = true;
  job.testBitmap = true;
  job.trackedOutputRow = true;
  return RunRowWindow(bitmap, job);
}

// ---- horizontal and vertical layouts: the line pass -----------------------------------------

struct LineState {
  BendArgs args;
  BendGeometry g{};
  double k = 0.0, w0 = 0.0;
};

void LinePrepare(void* user, const LinePassFrame& f) {
  auto* s = static_cast<LineState*>(user);
  s->g = GeometryOf(f.rect);
  s->k = std::abs(s->args.amount) / 100.0;
  if (s->g.R > 0.0) s->w0 = kPi / (2 * s->g.R);
}

template <class T>
void LineRowT(const LineState& s, const LinePassFrame& f, int32_t y, const T* src, T* dst) {
  const BendGeometry& g = s.g;
  // Within a radius of 0 lies only the centre, which maps onto itself.
  if (!(g.R > 0.0)) return;
  const RECT& rc = f.rect;
  const int32_t c = f.channels;
  const bool bulge = s.args.amount > 0;
  const int32_t dy = y - g.cy;
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int32_t dx = x - g.cx;
    T* px = dst + static_cast<ptrdiff_t>(x) * c;
    const double d = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    if (d > g.R) continue;
    const double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const double v = bulge ? std::asin(d / g.R) / s.w0 : std::sin(d * s.w0) * g.R;
    double rho = d + s.k * (v - d);
    if (bulge && rho <= 0.0 && s.args.noPassThrough) {
      if (s.args.fillMode == FILL_COLOR) {
        // The centre itself is left to its two neighbours on the centre row.
        if (dy == 0) {
          if (dx == 0) continue;
          if (dx == 1 && x - 1 >= rc.left)
            PaintWorkingPixel(px - c, c, s.args.color.r, s.args.color);
          if (dx == -1 && x + 1 < rc.right)
            PaintWorkingPixel(px + c, c, s.args.color.r, s.args.color);
        }
        PaintWorkingPixel(px, c, s.args.color.r, s.args.color);
        continue;
      }
      if (s.args.fillMode != FILL_EDGE) continue;
      rho = 0.0;
    }
    double sx = g.cx + rho * std::cos(theta);
    if (!(sx >= rc.left && sx < rc.right)) {
      if (s.args.fillMode == FILL_COLOR) {
        PaintWorkingPixel(px, c, s.args.color.r, s.args.color);
        continue;
      }
      if (s.args.fillMode != FILL_EDGE) continue;
      if (!(sx >= rc.left)) sx = rc.left;
      if (sx > rc.right - 1) sx = rc.right - 1;
    }
    LinearSample(src, c, f.width, sx, px);
  }
}

void LineRow(void* user, const LinePassFrame& f, int32_t y, const uint8_t* src, uint8_t* dst) {
  const auto& s = *static_cast<const LineState*>(user);
  if (f.bits == 16)
    LineRowT(s, f, y, reinterpret_cast<const uint16_t*>(src), reinterpret_cast<uint16_t*>(dst));
  else
    LineRowT(s, f, y, src, dst);
}

int32_t LineWorker(BitmapRecord* bitmap, const BendArgs& args) {
  LineState state;
  state.args = args;
  LinePassJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = LinePrepare;
  job.row = LineRow;
  return RunLinePass(bitmap, job);
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_BendingBitmap(BitmapRecord* bitmap, int32_t amount,
                                                       POINT center, COLORREF color,
                                                       uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amount > 500 || amount < -500) return STATUS_OUT_OF_RANGE;
  if (amount == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  // Tested in every layout, though only the circular one uses it.
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  const Rgb rgb = ColorRuleA(bitmap, color);
  if ((flags & 0xF0) != 0 && (flags & 0xF0) != 0x10) return STATUS_BAD_PARAMETER;
  const uint32_t fillMode = flags & 0x0F;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;

  BendArgs args;
  args.amount = amount;
  args.fillMode = static_cast<int32_t>(fillMode);
  args.color = rgb;
  args.noPassThrough = (flags & 0x10) != 0;

  const uint32_t layout = flags & 0xF00;
  if (layout == kLayoutCircular) return CircularWorker(bitmap, args, center);
  if (layout == kLayoutHorizontal) return LineWorker(bitmap, args);
  if (layout != kLayoutVertical) return STATUS_BAD_PARAMETER;
  perspective.Switch(5);
  const int32_t status = LineWorker(bitmap, args);
  perspective.Switch(1);
  return status;
}
