// Free-hand wave: the wave with a shape drawn by the caller. `count` amplitude values describe one
// period (the last value closes it, so a periodic shape repeats its first value at the end); the
// period repeats along the angle direction and shifts pixels across it by value x scale / 100000
// pixels. There is no second wave. Wavelength, edge modes and the window are those of the wave;
// both depths divide the blend by 10000.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Wave.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/HandWav";

struct HandWaveState {
  const int32_t* amplitudes = nullptr;
  uint32_t n = 0;  // count - 1: the values span n steps of one period
  uint32_t scale = 0;
  uint32_t wavelength = 0;
  int64_t angle = 0;  // hundredths of a degree, 270 degrees added
  uint32_t edgeMode = 0, wavelengthMode = 0;
  int64_t k = 0;  // the window slot of the output row
  WaveAxes axes;
  Tracked<double> P{kFile}, T{kFile};
};

int32_t HandWavePrepare(void* user, const WaveFrame& frame) {
  auto* s = static_cast<HandWaveState*>(user);
  s->axes = MakeWaveAxes(s->angle, frame.width, frame.height, frame.rect);
  const int64_t L = s->axes.L1;
  if (!s->P.Alloc(static_cast<size_t>(L + 1), __LINE__)) return STATUS_NO_MEMORY;
  if (!s->T.Alloc(static_cast<size_t>(10 * L), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(s->P.get(), 0, static_cast<size_t>(L + 1) * sizeof(double));
  FillBytes(s->T.get(), 0, static_cast<size_t>(10 * L) * sizeof(double));

  const double q = WavePeriods(L, s->wavelength, s->wavelengthMode);
  const int64_t R1 = s->axes.R1;
  const int32_t* a = s->amplitudes;
  double* P = s->P.get();
  for (int64_t i = 0; i <= L; ++i) {
    // An empty rectangle has no extent: the whole profile takes the first value.
    double u = R1 > 1 ? std::fabs(i * q / (R1 - 1)) : 0.0;
    u = (u - std::trunc(u)) * s->n;
    int64_t j = Trunc64(u);
    if (j > static_cast<int64_t>(s->n) - 1) j = static_cast<int64_t>(s->n) - 1;
    const double f = std::fabs(u) - std::trunc(std::fabs(u));
    P[i] = (f * a[j + 1] + (1 - f) * a[j]) * (s->scale / 100.0) / 1000.0;
  }
  UpsampleProfile(s->T.get(), P, 10 * L, frame.windowRows);
  return STATUS_OK;
}

template <class T>
void HandWaveRowT(const HandWaveState& s, const WaveFrame& f, const WaveRow& row) {
  const WaveAxes& a = s.axes;
  const RECT& rc = f.rect;
  const double k = static_cast<double>(s.k);
  const double yc = (row.y - rc.top) - a.rhHalf;
  const int64_t n = 10 * a.L1;
  T* out = reinterpret_cast<T*>(row.out);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const double xc = (x - rc.left) - a.rwHalf;
    const double pos1 = xc * a.cosT - yc * a.sinT + a.halfAlong;
    const double p = TenfoldAt(s.T.get(), n, pos1);
    const double sx = x + p * a.sinT;
    const double sy = k + p * a.cosT;
    SampleWindow(f, row, x, sx, sy, static_cast<int32_t>(s.edgeMode), 10000u,
                 out + static_cast<int64_t>(x) * f.channels);
  }
}

void HandWaveRow(void* user, const WaveFrame& f, const WaveRow& row) {
  const auto& s = *static_cast<const HandWaveState*>(user);
  if (f.bits == 16)
    HandWaveRowT<uint16_t>(s, f, row);
  else
    HandWaveRowT<uint8_t>(s, f, row);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_FreeHandWaveBitmap(BitmapRecord* bitmap,
                                                            const int32_t* amplitudes,
                                                            uint32_t count, uint32_t scale,
                                                            uint32_t wavelength, int32_t angle,
                                                            COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const uint32_t edgeMode = flags & 0x0F, wavelengthMode = flags & 0xF0;
  if (count < 2 || wavelength == 0 || !amplitudes || angle < -36000 || angle > 36000 ||
      scale == 0 || edgeMode > 2 || (wavelengthMode != 0x00 && wavelengthMode != 0x10))
    return STATUS_BAD_PARAMETER;
  const uint32_t n = count - 1;
  // The shortcut looks at every value but the last; the window holds every value's shift, the
  // last included, since the profile interpolates towards it too.
  double M = 0.0;
  for (uint32_t i = 0; i < n; ++i)
    M = std::max(M, std::fabs(static_cast<double>(amplitudes[i])) * scale);
  if (M == 0.0) return CompleteUnchanged();
  M = std::max(M, std::fabs(static_cast<double>(amplitudes[n])) * scale);
  const int64_t W = 5 + 2 * Trunc64(M / 100000);

  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  HandWaveState state;
  state.amplitudes = amplitudes;
  state.n = n;
  state.scale = scale;
  state.wavelength = wavelength;
  state.angle = static_cast<int64_t>(angle) + 27000;
  state.edgeMode = edgeMode;
  state.wavelengthMode = wavelengthMode;
  state.k = W / 2;
  WaveJob job;
  job.file = kFile;
  job.user = &state;
  job.windowRows = W;
  job.prepare = HandWavePrepare;
  job.row = HandWaveRow;
  job.parallelRows = true;
  job.fillColor = fillColor;
  return RunWaveWindow(bitmap, job);
}
