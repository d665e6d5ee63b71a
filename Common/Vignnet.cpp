// Vignette: blends the picture towards one colour by distance from a centre point. A square,
// rectangle, circle or ellipse gives an inner and an outer edge; across the band between them
// the colour's share follows a power curve (exponent 0.5 to 4.96 from `curve` 0 to 100). The
// sign of `fade` and the mode pick the direction: fade above 0 in outside mode darkens the
// outside (the classic vignette), below 0 fills the middle, inside mode keeps what lies beyond
// the outer edge. Distances are in pixels from the centre, in bitmap coordinates.
//
// The exponent is worked out for the call and the caller's record is left as it was given, so
// the same record can be passed again. An ellipse with a zero semi-axis is the flat ellipse it
// tends to: a pixel off its axis lies infinitely far out, one on it at the distance along the
// other axis; radii are squared in doubles, so no radius wraps.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Vignnet";

enum Shape : uint32_t { kSquare = 0, kRectangle = 1, kCircle = 2, kEllipse = 3 };

struct VignetteSetup {
  uint32_t shape;
  bool outside;  // mode 16: everything within the inner edge keeps its value
  int32_t sign;  // of fade
  double f;      // |fade| / 100
  double g;      // exponent
  int64_t cx, cy;
  double radiusX, radiusY;
  double colour[3];
  double limit;
  // Edges worked out once: inner edges and band width (reals; the circle's are integers).
  double bx, by, w;
  int64_t cb, cw;  // circle
  double eb, ew;   // ellipse
};

// dx^2 / r^2, the flat ellipse's limit when r is 0.
inline double AxisTerm(int64_t d, double r) {
  if (d == 0) return 0.0;
  if (r == 0.0) return HUGE_VAL;
  const double v = static_cast<double>(d);
  return (v * v) / (r * r);
}

// Where one pixel lies: inside the inner edge, its band position t, and (fade above 0 in inside
// mode) whether it still lies within the band.
struct Place {
  bool inside;
  double t;
  bool within;
  double e;  // the ellipse's value, for fade 0
};

inline Place Locate(const VignetteSetup& s, int64_t dx, int64_t dy) {
  Place p{};
  switch (s.shape) {
    case kSquare: {
      const double m = static_cast<double>(std::max(dx, dy));
      const auto b = static_cast<int64_t>(s.bx);
      p.inside = dx < b && dy < b;
      p.t = std::max((m - s.bx) / s.w, 0.0);
      p.within = p.t <= 1.0;
      break;
    }
    case kRectangle: {
      const auto bx = static_cast<int64_t>(s.bx), by = static_cast<int64_t>(s.by);
      p.inside = dx < bx && dy < by;
      p.t = std::max(std::max((dx - s.bx) / s.w, (dy - s.by) / s.w), 0.0);
      p.within = p.t <= 1.0;
      break;
    }
    case kCircle: {
      const double dd = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
      const auto r = static_cast<int64_t>(std::sqrt(dd));
      p.inside = r - s.cb < 0;
      p.t = static_cast<double>(std::max<int64_t>(r - s.cb, 0)) / static_cast<double>(s.cw);
      p.within = p.t <= 1.0;
      break;
    }
    default: {
      p.e = AxisTerm(dx, s.radiusX) + AxisTerm(dy, s.radiusY);
      p.inside = p.e < s.eb;
      p.t = (p.e - s.eb) / s.ew;
      p.within = p.e - s.eb < s.ew;
      break;
    }
  }
  return p;
}

// colour x (1 - p) + sample x p, or its limit when p is infinite (a flat ellipse's far side).
inline double TowardsSample(double colour, double sample, double p) {
  if (std::isinf(p)) return sample > colour ? HUGE_VAL : (sample < colour ? -HUGE_VAL : colour);
  return colour * (1.0 - p) + sample * p;
}

template <class T, int C>
void VignetteRow(const VignetteSetup& s, int64_t j, const RECT& rc, T* row) {
  const int64_t dy = std::abs(j - s.cy);
  for (int64_t i = rc.left; i < rc.right; ++i) {
    const int64_t dx = std::abs(i - s.cx);
    const Place pl = Locate(s, dx, dy);
    T* px = row + i * C;
    // How the pixel is blended: towards the colour (sample (1 - p) + colour p) or from the
    // colour towards the sample (colour (1 - p) + sample p); keep leaves it as it is.
    bool keep = false, towardsColour = false;
    double p = 0.0;
    if (s.sign > 0) {
      towardsColour = true;
      if (!s.outside) {
        p = (pl.inside || !pl.within) ? 0.0 : std::pow(pl.t, s.g);
      } else if (pl.inside) {
        keep = true;
      } else {
        p = std::pow(std::min(pl.t, 1.0), s.g);
      }
    } else if (s.sign == 0 && s.shape == kEllipse) {
      p = std::pow(pl.e, s.g);
    } else if (s.sign == 0 && !s.outside && (s.shape == kSquare || s.shape == kRectangle)) {
      p = pl.inside ? 0.0 : std::pow(pl.t, s.g);
    } else {
      // Fade below 0; fade 0 for the circle and for square and rectangle in outside mode.
      if (s.outside && pl.inside)
        keep = true;
      else
        p = pl.inside ? 0.0 : std::pow(std::min(pl.t, 1.0), s.g);
    }
    if (keep) continue;
    for (int c = 0; c < C; ++c) {
      const double sample = px[c];
      const double v = towardsColour ? sample * (1.0 - p) + s.colour[c] * p
                                     : TowardsSample(s.colour[c], sample, p);
      px[c] = static_cast<T>(std::trunc(std::clamp(v, 0.0, s.limit)));
    }
  }
}

VignetteSetup MakeSetup(const VignetteParams& params, uint32_t exponent, int32_t bits,
                        int32_t channels) {
  VignetteSetup s{};
  s.shape = params.vignetteType & 15;
  s.outside = (params.vignetteType & 240) == 16;
  s.sign = params.fade > 0 ? 1 : (params.fade < 0 ? -1 : 0);
  s.f = std::abs(params.fade) / 100.0;
  s.g = exponent / 100.0;
  s.cx = params.x;
  s.cy = params.y;
  s.radiusX = params.radiusX;
  s.radiusY = params.radiusY;
  const COLORREF col = params.color;
  const uint32_t r = col & 0xFF, g = (col >> 8) & 0xFF, b = (col >> 16) & 0xFF;
  uint32_t v[3] = {b, g, r};
  if (channels == 1) v[0] = v[1] = v[2] = (5 * g + 2 * r + b + 4) / 8;
  for (int i = 0; i < 3; ++i) s.colour[i] = bits == 16 ? v[i] * 257.0 : v[i];
  s.limit = bits == 16 ? 65535.0 : 255.0;

  const double f = s.f;
  switch (s.shape) {
    case kSquare: {
      const double R = s.radiusX;
      const double inner = s.outside ? R : (1 - f) * R, outer = s.outside ? (1 + f) * R : R;
      s.bx = inner;
      s.w = outer - inner == 0.0 ? 1.0 : outer - inner;
      break;
    }
    case kRectangle: {
      const double ix = s.outside ? s.radiusX : (1 - f) * s.radiusX;
      const double iy = s.outside ? s.radiusY : (1 - f) * s.radiusY;
      const double ox = s.outside ? (1 + f) * s.radiusX : s.radiusX;
      const double oy = s.outside ? (1 + f) * s.radiusY : s.radiusY;
      s.bx = ix;
      s.by = iy;
      const double w = std::max(ox - ix, oy - iy);
      s.w = w == 0.0 ? 1.0 : w;
      break;
    }
    case kCircle: {
      const auto R = static_cast<int64_t>(params.radiusX);
      const int64_t inner = s.outside ? R : static_cast<int64_t>((1 - f) * R);
      const int64_t outer = s.outside ? static_cast<int64_t>((1 + f) * R) : R;
      s.cb = inner;
      s.cw = outer - inner == 0 ? 1 : outer - inner;
      break;
    }
    case kEllipse:
      s.eb = f == 0.0 ? 0.999 : 1 - f;
      s.ew = f == 0.0 ? 0.001 : f;
      break;
    default:
      break;
  }
  return s;
}

int32_t VignetteRows(BitmapRecord* bitmap, RowAccess* access, const VignetteSetup& s, int32_t bits,
                     int32_t channels) {
  Tracked<uint8_t> row(kFile);
  if (!row.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  const RECT rc = EffectRect(bitmap);
  // Rows in parallel (framework/parallel.h): every pixel depends on its own place alone; each
  // thread works in a row of its own.
  const int32_t slots = RowBands(static_cast<int64_t>(rc.bottom) - rc.top);
  SlotRows rows(kFile, row);
  if (!rows.Alloc(slots, RowBufferBytes(access), __LINE__)) return STATUS_NO_MEMORY;
  return ForEachRow(access, rc.top, rc.bottom, slots, [&](int32_t slot, int32_t j) {
    uint8_t* out = rows[slot];
    const int32_t status = ReadRow(access, out, j, 0, 0);
    if (status != STATUS_OK) return status;
    if (bits == 16) {
      auto* r = reinterpret_cast<uint16_t*>(out);
      if (channels == 1)
        VignetteRow<uint16_t, 1>(s, j, rc, r);
      else
        VignetteRow<uint16_t, 3>(s, j, rc, r);
    } else {
      if (channels == 1)
        VignetteRow<uint8_t, 1>(s, j, rc, out);
      else
        VignetteRow<uint8_t, 3>(s, j, rc, out);
    }
    return StoreRow(access, out, j);
  });
}

int32_t VignetteMain(BitmapRecord* bitmap, const VignetteParams& params) {
  RowAccess* access = nullptr;
  int32_t status = OpenRowAccess(bitmap, &access, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);
  status = BitmapHasRegion(bitmap) ? BeginRegionPassRange(access, 1, 100)
                                   : BeginPassRange(access, 1, 100);
  if (status != STATUS_OK) {
    CloseRowAccess(access);
    return status;
  }
  // The exponent 50 + curve x 451 / 101, held to 50 .. 500, in hundredths.
  const uint32_t exponent = std::clamp<uint32_t>(50 + (params.curve * 451) / 101, 50, 500);
  const uint32_t shape = params.vignetteType & 15;
  if (shape <= kEllipse)
    status =
        VignetteRows(bitmap, access, MakeSetup(params, exponent, bits, channels), bits, channels);
  CloseRowAccess(access);
  NotifyBitmapChanged(bitmap);
  return status;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_VignetteBitmap(BitmapRecord* bitmap,
                                                        const VignetteParams* params,
                                                        uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!params) return STATUS_BAD_PARAMETER;
  if (params->structSize != sizeof(VignetteParams)) return STATUS_BAD_STRUCT_SIZE;
  if (params->vignetteType > 19) return STATUS_BAD_PARAMETER;
  // The centre is a point of the upright picture, where the effect works: on a caller's
  // transposed view the rectangle's width and height are exchanged before it is compared.
  const RECT rect = EffectRect(bitmap);
  const bool transposed = bitmap->ViewPerspective >= 5 && bitmap->ViewPerspective <= 8;
  const int64_t rw = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t rh = static_cast<int64_t>(rect.bottom) - rect.top;
  if (params->x < 0 || params->x > (transposed ? rh : rw)) return STATUS_BAD_PARAMETER;
  if (params->y < 0 || params->y > (transposed ? rw : rh)) return STATUS_BAD_PARAMETER;
  if (params->fade < -100 || params->fade > 100) return STATUS_BAD_PARAMETER;
  if (params->curve > 100) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  return VignetteMain(bitmap, *params);
}
