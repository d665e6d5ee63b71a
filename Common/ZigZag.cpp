// Zigzag: ripples spread from a centre point like rings on water and fade with the normalised
// elliptical distance e (1 on the ellipse inscribed in the processed rectangle), by damping
// thousandths per unit of e. Style 0x00 twists the picture about the centre as the radial wave
// does: amplitude is the largest turn in percent of 90 degrees, wavelength the number of periods
// from the centre to the far radius. Style 0x10 shifts both coordinates of each pixel inside the
// ellipse by the same damped sine of e: amplitude is the displacement control in pixels (the
// window's half height k = amplitude x 0.707), wavelength the spacing, pixels outside the
// ellipse keep their values. angle is the phase in hundredths of a degree. Sources off the
// bitmap take the fill colour, the nearest edge pixels or keep the pixel (edge modes 0, 1, 2).
// Every blend divides by 9990, at 16 bits too (held to 65535).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/RadWav.h"
#include "Common/Wave.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ZigZag";

constexpr uint32_t kAround = 0x00, kOutward = 0x10;
constexpr uint32_t kDivisor = 9990;

struct ZigZagState {
  uint32_t style = kAround;
  uint32_t damping = 0;
  POINT center{};
  int32_t edgeMode = 0;
  double phase = 0.0;
  // Around the centre.
  double q = 0.0;     // periods from the centre to the far radius
  int64_t Rr1 = 0;    // the grown rectangle's far radius - 1
  double turn = 0.0;  // the largest turn, radians
  // Out from the centre.
  int32_t wavelength = 0;
  double g = 0.0;  // phase per thousandth of e
  double rwHalf = 0.0, rhHalf = 0.0;
};

int32_t ZigZagPrepare(void* user, const WaveFrame& frame) {
  auto* s = static_cast<ZigZagState*>(user);
  const RECT& rc = frame.rect;
  s->rwHalf = (static_cast<double>(rc.right) - rc.left) * 0.5;
  s->rhHalf = (static_cast<double>(rc.bottom) - rc.top) * 0.5;
  s->g = std::sqrt(s->rwHalf * s->rwHalf + s->rhHalf * s->rhHalf) * (s->wavelength / 100000.0) *
         1.57079632675;
  return STATUS_OK;
}

// An empty rectangle has no half extent; its ratio reads 0 instead of dividing by zero (it has no
// pixel to compute either).
inline double Ratio(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

template <class T>
void ZigZagRowT(const ZigZagState& s, const WaveFrame& f, const WaveRow& row) {
  const RECT& rc = f.rect;
  const int64_t dy = static_cast<int64_t>(row.y) - s.center.y;
  const double ey = Ratio(static_cast<double>(dy), s.rhHalf);
  const double half = static_cast<double>(row.half);
  T* out = reinterpret_cast<T*>(row.out);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    T* px = out + static_cast<int64_t>(x) * f.channels;
    const int64_t dx = static_cast<int64_t>(x) - s.center.x;
    const double ex = Ratio(static_cast<double>(dx), s.rwHalf);
    const double e = std::sqrt(ex * ex + ey * ey);
    if (s.style == kAround) {
      const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
      const double fade = std::clamp(1 - e * s.damping / 1000.0, 0.0, 1.0);
      // A grown far radius of 1 leaves no distance to spread the periods over.
      const double wave = s.Rr1 == 0 ? 0.0 : r * s.q * 2 * kWavePi / static_cast<double>(s.Rr1);
      const double t = WrapTurn(std::sin(wave + s.phase) * fade * s.turn);
      double sx, sy;
      TurnAbout(dx, dy, s.center, t, &sx, &sy);
      SampleTurned(f, row, x, sx, sy, s.edgeMode, kDivisor, px);
      continue;
    }
    const int64_t es = Trunc64(e * 1000);
    if (es > 1000) {
      // Outside the ellipse: the pixel keeps its value.
      CopyWorkingPixel(reinterpret_cast<const T*>(row.WindowRow(row.half)) +
                           static_cast<int64_t>(x) * f.channels,
                       f.channels, px);
      continue;
    }
    const double d = std::sin(es * s.g + s.phase) * half * 0.5 *
                     static_cast<double>(1000 - es * s.damping / 1000) / 1000;
    SampleWindow(f, row, x, x + d, half + d, s.edgeMode, kDivisor, px);
  }
}

void ZigZagRow(void* user, const WaveFrame& f, const WaveRow& row) {
  const auto& s = *static_cast<const ZigZagState*>(user);
  if (f.bits == 16)
    ZigZagRowT<uint16_t>(s, f, row);
  else
    ZigZagRowT<uint8_t>(s, f, row);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_ZigZagBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                                      uint32_t damping, int32_t wavelength,
                                                      int32_t angle, POINT center,
                                                      COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (wavelength == 0) return STATUS_BAD_PARAMETER;
  if (amplitude == 0) return CompleteUnchanged();
  if (damping > 1000 || angle < -36000 || angle > 36000) return STATUS_BAD_PARAMETER;
  // Upright before the rectangle is worked out: the centre, the far radii and the window are
  // all in the frame the kernel works in.
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  RECT grown = RegionRect(bitmap);
  InflateRect(&grown, 1, 1);
  if (!PtInRect(&grown, center)) return STATUS_BAD_PARAMETER;
  const uint32_t edgeMode = flags & 0x0F, style = flags & 0xF0;
  if (edgeMode > 2) return STATUS_BAD_PARAMETER;
  if ((style == kAround && amplitude > 100) || (style != kAround && style != kOutward))
    return STATUS_BAD_PARAMETER;

  ZigZagState state;
  state.style = style;
  state.damping = damping;
  state.center = center;
  state.edgeMode = static_cast<int32_t>(edgeMode);
  state.phase = angle * kWavePi / 18000;
  state.wavelength = wavelength;
  int64_t W = 0;
  if (style == kOutward) {
    const int64_t k = static_cast<int64_t>(static_cast<double>(amplitude) * 0.707);
    if (k == 0) return CompleteUnchanged();
    W = 2 * k + 1;  // in 64 bits: the worker holds a taller window as the bitmap itself
  }
  if (style == kAround) {
    const double phi = amplitude * 90 * kWavePi / 18000;
    const uint32_t amplitudeDeg = amplitude * 90 / 100;
    const TwistWindow window = MeasureTwist(bitmap, center, phi);
    if (window.windowRows < 2) return CompleteUnchanged();
    W = window.windowRows;
    state.Rr1 = window.Rr - 1;
    state.q = static_cast<uint32_t>(wavelength);
    state.turn = amplitudeDeg * kWavePi / 180;
  }
  WaveJob job;
  job.file = kFile;
  job.user = &state;
  job.windowRows = W;
  job.prepare = ZigZagPrepare;
  job.row = ZigZagRow;
  job.parallelRows = true;
  job.fillColor = fillColor;
  return RunWaveWindow(bitmap, job);
}
