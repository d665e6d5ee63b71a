// Radial wave: the processed rectangle is twisted about a centre point by an angle that rises and
// falls as a sine wave of the distance, so that concentric rings turn back and forth. amplitude
// is the largest turn in percent of 90 degrees (whole degrees), wavelength a percentage of the
// rectangle's far radius (mode 0x00) or the number of periods across it (0x10), angle the phase
// at the centre in hundredths of a degree. Each pixel blends the four source pixels around its
// turned position; sources off the bitmap take the fill colour, the nearest edge pixels or keep
// the pixel (edge modes 0, 1, 2). The window holds 2k + 9 rows (k = sin of the largest turn x
// the bitmap's far radius), the whole bitmap once that reaches its height.
#include "Common/RadWav.h"

#include <cmath>
#include <cstdint>

#include "Common/Wave.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/RadWav";

struct RadWaveState {
  POINT center{};
  double term = 0.0;   // q x 2 pi / (Rr - 1): turn phase per pixel of distance
  double phase = 0.0;  // at the centre, radians
  double turn = 0.0;   // the largest turn, radians
  int32_t edgeMode = 0;
};

template <class T>
void RadWaveRowT(const RadWaveState& s, const WaveFrame& f, const WaveRow& row) {
  const RECT& rc = f.rect;
  const uint32_t divisor = sizeof(T) == 1 ? 9990u : 10000u;
  const int64_t dy = static_cast<int64_t>(row.y) - s.center.y;
  T* out = reinterpret_cast<T*>(row.out);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const int64_t dx = static_cast<int64_t>(x) - s.center.x;
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    const double t = WrapTurn(std::sin(r * s.term + s.phase) * s.turn);
    double sx, sy;
    TurnAbout(dx, dy, s.center, t, &sx, &sy);
    SampleTurned(f, row, x, sx, sy, s.edgeMode, divisor,
                 out + static_cast<int64_t>(x) * f.channels);
  }
}

void RadWaveRow(void* user, const WaveFrame& f, const WaveRow& row) {
  const auto& s = *static_cast<const RadWaveState*>(user);
  if (f.bits == 16)
    RadWaveRowT<uint16_t>(s, f, row);
  else
    RadWaveRowT<uint8_t>(s, f, row);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RadWaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                                       uint32_t wavelength, int32_t angle,
                                                       POINT center, COLORREF fillColor,
                                                       uint32_t flags) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amplitude > 100 || wavelength == 0) return STATUS_BAD_PARAMETER;
  if (amplitude <= 1) return CompleteUnchanged();
  if (angle < -36000 || angle > 36000) return STATUS_BAD_PARAMETER;
  // Upright before the rectangle is worked out: the centre, the far radii and the window are
  // all in the frame the kernel turns in (a transposed caller's view would size the window for
  // the wrong radius).
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  RECT grown = RegionRect(bitmap);
  InflateRect(&grown, 1, 1);
  if (!PtInRect(&grown, center)) return STATUS_BAD_PARAMETER;
  const uint32_t edgeMode = flags & 0x0F, wavelengthMode = flags & 0xF0;
  if (edgeMode > 2) return STATUS_BAD_PARAMETER;
  // The window is sized for the turn of modes 0x00 and 0x10 only; under any other mode the
  // kernel would still turn and its samples would leave the window.
  if (wavelengthMode != 0x00 && wavelengthMode != 0x10) return STATUS_BAD_PARAMETER;
  const double phi = amplitude * 90.0 * kWavePi / 18000.0;
  const uint32_t amplitudeDeg = amplitude * 90 / 100;
  const TwistWindow window = MeasureTwist(bitmap, center, phi);
  if (window.windowRows <= 1) return CompleteUnchanged();
  const double q = WavePeriods(window.Rr, wavelength, wavelengthMode);

  RadWaveState state;
  state.center = center;
  // A rectangle whose grown far radius is 1 has no distance to spread the periods over.
  state.term = window.Rr - 1 == 0 ? 0.0 : q * 2 * kWavePi / static_cast<double>(window.Rr - 1);
  state.phase = angle * kWavePi / 18000;
  state.turn = amplitudeDeg * kWavePi / 180;
  state.edgeMode = static_cast<int32_t>(edgeMode);
  WaveJob job;
  job.file = kFile;
  job.user = &state;
  job.windowRows = window.windowRows;
  job.row = RadWaveRow;
  job.parallelRows = true;
  job.fillColor = fillColor;
  return RunWaveWindow(bitmap, job);
}
