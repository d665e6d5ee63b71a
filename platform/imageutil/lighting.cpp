// Image-utility layer: the three lighting functions of the functional light. Each one lights the
// processed rectangle (the region's bounds, or the whole bitmap) in one write pass: a pixel at
// light share f (0 to 1) becomes v x (ambient + intensity x f x L / MAX) / 100 per channel, L the
// light colour's sample for that channel, so white light at intensity 100 and f = 1 over ambient
// 0 keeps the pixel, and f = 0 leaves the ambient share alone. What the three differ in is f:
//
// - point light (FunctionalLightA): f falls from 1 at (x, y) to 0 at `radius` pixels away;
// - linear light (FunctionalLightB): full behind the line through (x, y) across the direction
//   `angle`, falling to 0 over `radius` pixels along it;
// - band light (FunctionalLightC): full within `width` pixels of the line through (x, y) along
//   `angle`, falling to 0 over `radius` pixels beyond.
//
// Each fall is shaped as (1 - t)^(falloff / 100), t the share of the way to the dark end (100:
// linear; 0: a hard edge). Refused with STATUS_BAD_PARAMETER: radius 0, falloff above 1000,
// ambient above 1000 percent, reserved nonzero.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "pxfx/effects.h"

namespace {

constexpr const char* kFile = "platform/imageutil/lighting";
constexpr int kCurveSteps = 1024;

enum class Shape { Point, Linear, Band };

struct Light {
  Shape shape;
  double x, y, radius, width, c, s;
  double ambient, intensity;
  const double* curve;  // kCurveSteps + 1 entries: the share of light at t = i / kCurveSteps
};

inline double Share(const Light& l, double px, double py) {
  const double dx = px - l.x, dy = py - l.y;
  double t;
  switch (l.shape) {
    case Shape::Point:
      t = std::hypot(dx, dy) / l.radius;
      break;
    case Shape::Linear:
      t = (dx * l.c + dy * l.s) / l.radius;
      break;
    default:
      t = (std::fabs(-dx * l.s + dy * l.c) - l.width) / l.radius;
      break;
  }
  if (!(t > 0.0)) return 1.0;  // behind the line, within the band, or at the light itself
  if (t >= 1.0) return 0.0;
  const double k = t * kCurveSteps;
  const int i = static_cast<int>(k);
  return l.curve[i] + (l.curve[i + 1] - l.curve[i]) * (k - i);
}

template <class T>
void LightRow(T* row, int32_t channels, int32_t y, const RECT& rect, const Light& l,
              const double* color, double top) {
  for (int32_t x = rect.left; x < rect.right; ++x) {
    const double f = Share(l, x, y);
    T* px = row + static_cast<int64_t>(x) * channels;
    for (int32_t c = 0; c < channels; ++c) {
      const double g = (l.ambient + l.intensity * f * color[c]) / 100.0;
      px[c] = static_cast<T>(std::clamp(px[c] * g + 0.5, 0.0, top));
    }
  }
}

// Owns what one lighting pass holds.
struct Pass {
  RowAccess* access = nullptr;
  void* row = nullptr;
  double* curve = nullptr;
  ~Pass() {
    FreeTracked(curve, __LINE__, kFile);
    FreeTracked(row, __LINE__, kFile);
    if (access) CloseRowAccess(access);
  }
};

int32_t RunLight(BitmapRecord* bitmap, const FunctionalLightParams* p, Shape shape) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!p) return STATUS_NULL_BITMAP;
  if (p->radius == 0 || p->falloff > 1000 || p->ambient > 1000 || p->reserved != 0)
    return STATUS_BAD_PARAMETER;
  Pass pass;
  int32_t status = OpenRowAccess(bitmap, &pass.access, 2);
  if (status != STATUS_OK) return status;
  if (!(pass.row = AllocRowBuffer(pass.access))) return STATUS_NO_MEMORY;
  if (!(pass.curve =
            static_cast<double*>(AllocTracked(kCurveSteps + 1, sizeof(double), __LINE__, kFile))))
    return STATUS_NO_MEMORY;
  const double gamma = p->falloff / 100.0;
  for (int i = 0; i <= kCurveSteps; ++i) {
    const double rest = 1.0 - static_cast<double>(i) / kCurveSteps;
    pass.curve[i] = gamma == 0.0 ? (i < kCurveSteps ? 1.0 : 0.0) : std::pow(rest, gamma);
  }
  const int32_t channels = RowChannels(pass.access), bits = RowBitsPerChannel(pass.access);
  const double theta = p->angle * 3.1415926535 / 18000.0;
  const Light light{shape,
                    static_cast<double>(p->x),
                    static_cast<double>(p->y),
                    static_cast<double>(p->radius),
                    static_cast<double>(p->width),
                    std::cos(theta),
                    std::sin(theta),
                    static_cast<double>(p->ambient),
                    static_cast<double>(p->intensity),
                    pass.curve};
  // The light colour as shares of white, in working channel order.
  uint16_t samples[3];
  ColorToWorkingPixel(samples, p->color, 16, channels);
  const double color[3] = {samples[0] / 65535.0, samples[1] / 65535.0, samples[2] / 65535.0};

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(pass.access) : BeginPass(pass.access);
  if (status != STATUS_OK) return status;
  RECT rect;
  GetRegionBounds(bitmap, nullptr, &rect);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    if ((status = ReadRow(pass.access, pass.row, y, 0, 0)) != STATUS_OK) return status;
    if (bits == 16)
      LightRow(static_cast<uint16_t*>(pass.row), channels, y, rect, light, color, 65535.0);
    else
      LightRow(static_cast<uint8_t*>(pass.row), channels, y, rect, light, color, 255.0);
    if ((status = WriteRow(pass.access, pass.row, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

int32_t FunctionalLightA(BitmapRecord* bitmap, const FunctionalLightParams* params) {
  return RunLight(bitmap, params, Shape::Point);
}
int32_t FunctionalLightB(BitmapRecord* bitmap, const FunctionalLightParams* params) {
  return RunLight(bitmap, params, Shape::Linear);
}
int32_t FunctionalLightC(BitmapRecord* bitmap, const FunctionalLightParams* params) {
  return RunLight(bitmap, params, Shape::Band);
}
