// Zoom wave: each pixel of the processed rectangle is pushed towards or away from a centre point
// by an amount that follows a sine wave around the centre, so that the picture ripples in and
// out in a star-like pattern. amplitude is the largest push in pixels, frequency the number of
// waves once round the centre, angle their phase in hundredths of a degree; the push grows from
// centerPercent percent of the full push at the centre to the full push at the rectangle's far
// radius. Each pixel blends the four source pixels around its pushed position; sources off the
// bitmap take the fill colour, the nearest edge pixels or keep the pixel (edgeMode 0, 1, 2).
// The window holds 2 x amplitude + 3 rows, the whole bitmap once that reaches its height.
#include <cmath>
#include <cstdint>

#include "Common/RadWav.h"
#include "Common/Wave.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ZomWav";

struct ZoomWaveState {
  uint32_t amplitude = 0;
  int32_t frequency = 0;
  uint32_t centerPercent = 0;
  POINT center{};
  int32_t edgeMode = 0;
  double phase = 0.0;
  double R = 0.0;   // far radius of the processed rectangle
  double Rp = 0.0;  // the push's distance term at the centre
};

int32_t ZoomWavePrepare(void* user, const WaveFrame& frame) {
  auto* s = static_cast<ZoomWaveState*>(user);
  const int64_t R = FarRadius(s->center, frame.rect);
  s->R = static_cast<double>(R);
  // In 32 bits, as the share at the centre always has been.
  s->Rp = static_cast<uint32_t>(R) * s->centerPercent / 100;
  return STATUS_OK;
}

template <class T>
void ZoomWaveRowT(const ZoomWaveState& s, const WaveFrame& f, const WaveRow& row) {
  const RECT& rc = f.rect;
  const uint32_t divisor = sizeof(T) == 1 ? 9990u : 10000u;
  const double half = static_cast<double>(row.half);
  const int64_t dy = static_cast<int64_t>(row.y) - s.center.y;
  T* out = reinterpret_cast<T*>(row.out);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int64_t dx = static_cast<int64_t>(x) - s.center.x;
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    if (theta < 0) theta += kTwistTwoPi;
    // A rectangle with no far radius (empty, the centre on its corner) pushes nothing.
    const double push = s.R == 0.0 ? 0.0
                                   : std::sin(theta * s.frequency + s.phase) *
                                         (r * (s.R - s.Rp) / s.R + s.Rp) * (s.amplitude / s.R);
    const double sx = x + std::cos(theta) * push;
    const double sy = half + std::sin(theta) * push;
    SampleWindow(f, row, x, sx, sy, s.edgeMode, divisor,
                 out + static_cast<int64_t>(x) * f.channels);
  }
}

void ZoomWaveRow(void* user, const WaveFrame& f, const WaveRow& row) {
  const auto& s = *static_cast<const ZoomWaveState*>(user);
  if (f.bits == 16)
    ZoomWaveRowT<uint16_t>(s, f, row);
  else
    ZoomWaveRowT<uint8_t>(s, f, row);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_ZoomWaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                                        int32_t frequency, int32_t angle,
                                                        uint32_t centerPercent, POINT center,
                                                        COLORREF fillColor, int32_t edgeMode) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amplitude == 0 || frequency == 0 || angle < -36000 || angle > 36000 || centerPercent > 100)
    return STATUS_BAD_PARAMETER;
  if (edgeMode < 0 || edgeMode > 2) return STATUS_BAD_PARAMETER;
  // Upright before the rectangle is worked out: the centre is tested in the frame the kernel
  // pushes in.
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  RECT grown = RegionRect(bitmap);
  InflateRect(&grown, 1, 1);
  if (!PtInRect(&grown, center)) return STATUS_BAD_PARAMETER;
  if (amplitude == 1 && frequency == 1) return CompleteUnchanged();
  // In 64 bits: an amplitude near 2^32 asks for a window taller than any bitmap, which the
  // worker then holds as the bitmap itself.
  const int64_t W = 2 * static_cast<int64_t>(amplitude) + 3;

  ZoomWaveState state;
  state.amplitude = amplitude;
  state.frequency = frequency;
  state.centerPercent = centerPercent;
  state.center = center;
  state.edgeMode = edgeMode;
  state.phase = angle * kWavePi / 18000;
  WaveJob job;
  job.file = kFile;
  job.user = &state;
  job.windowRows = W;
  job.prepare = ZoomWavePrepare;
  job.row = ZoomWaveRow;
  job.parallelRows = true;
  job.fillColor = fillColor;
  return RunWaveWindow(bitmap, job);
}
