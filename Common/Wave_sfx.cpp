// Wave: two transverse waves displace the processed rectangle. One runs along the angle
// direction and shifts pixels across it, the other runs across the angle direction and shifts
// pixels along it; acrossPercent and alongPercent share the displacement between them, whose
// largest value for one wave is about amplitude / 2 pixels. Shapes: sine, cosine, square and
// triangle; the wavelength is a percentage of the rectangle's extent or a number of periods
// across it. Each target pixel blends the four source pixels around its displaced position;
// sources outside the bitmap take the fill colour, the nearest edge pixels or keep the pixel
// (edge modes 0, 1, 2). The trigonometry is done once per call into profiles sampled every tenth
// of a pixel, so the per-pixel work is two look-ups and an integer blend over a window of
// 2k + 1 rows (k = amplitude x 0.707).
//
// This file also holds the window worker the other wave effects share (Common/Wave.h).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Wave.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {

int32_t RunWaveWindow(BitmapRecord* bitmap, const WaveJob& job) {
  const char* file = job.file;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  WaveFrame f{};
  f.ctx = access;
  f.channels = RowChannels(access);
  f.bits = RowBitsPerChannel(access);
  f.rowBytes = RowBytes(access);
  f.width = bitmap->Width;
  f.height = bitmap->Height;
  const int64_t sampleBytes = f.bits / 8;
  // Four pixels of slack at the row's sample width, as every working row of the library has.
  const size_t rowBuffer =
      static_cast<size_t>(f.rowBytes) + static_cast<size_t>(4 * f.channels * sampleBytes);
  // Once the window is as tall as the bitmap, the bitmap's own rows are the window.
  f.windowRows = std::max<int64_t>(job.windowRows, 1);
  f.half = f.windowRows / 2;
  f.whole = f.windowRows >= f.height;
  const size_t held = f.whole ? static_cast<size_t>(f.height) : static_cast<size_t>(f.windowRows);

  TrackedRows rows(file);
  Tracked<uint8_t> fill(file);
  Tracked<uint8_t*> view(file);
  TrackedRows table(file);
  Tracked<uint8_t> out(file);
  if (!fill.Alloc(3 * sampleBytes, __LINE__)) return STATUS_NO_MEMORY;
  if (!rows.Alloc(held, rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  if (!f.whole) {
    if (!view.Alloc(held, __LINE__)) return STATUS_NO_MEMORY;
    FillBytes(view.get(), 0, held * sizeof(uint8_t*));
  }
  if (!table.Alloc(kBilinearSteps, kBilinearSteps * sizeof(BilinearWeights), __LINE__))
    return STATUS_NO_MEMORY;
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(out.get(), 0, rowBuffer);

  auto** weights = reinterpret_cast<BilinearWeights**>(table.get());
  FillBilinearWeights(weights);
  f.weights = weights;
  ColorToWorkingPixel(fill.get(), job.fillColor, f.bits, f.channels);
  f.fill = fill.get();
  f.rect = RegionRect(bitmap);

  status = job.prepare ? job.prepare(job.user, f) : STATUS_OK;
  if (status != STATUS_OK) return status;

  const RECT& rc = f.rect;
  const int32_t rectRows = rc.bottom > rc.top ? rc.bottom - rc.top : 0;
  const int32_t W = static_cast<int32_t>(f.windowRows);
  const int32_t k = static_cast<int32_t>(f.half);

  // In parallel (framework/parallel.h) the whole mode shares the bitmap's rows, and a sliding
  // window either runs in bands (each with its own ring, view, output row and the apron of rows
  // below its last one that the next band writes) or, when bands would take more rows than the
  // picture, shares one copy of the rows with a view per thread. Slot 0 uses the buffers above.
  const int32_t threads = job.parallelRows ? RowBands(rectRows) : 1;
  int32_t bands = 1;
  bool shared = f.whole;
  int64_t copyFirst = 0, copyRows = 0;
  if (threads > 1 && !f.whole) {
    copyFirst = std::max<int64_t>(0, static_cast<int64_t>(rc.top) - k);
    copyRows =
        std::min<int64_t>(f.height - 1, static_cast<int64_t>(rc.bottom) - 1 + k) - copyFirst + 1;
    const int64_t perBand = static_cast<int64_t>(W) + k;
    bands = static_cast<int32_t>(
        std::min<int64_t>({rectRows, 4 * static_cast<int64_t>(threads), kMaxBands}));
    while (bands > threads && bands * perBand > copyRows) bands = std::max(threads, bands / 2);
    shared = bands * perBand > copyRows;
    if (shared) bands = 1;
  }
  const int32_t slots = threads > 1 ? (shared ? threads : bands) : 1;
  const int32_t extra = slots - 1;
  TrackedRows extraOut(file), extraRing(file), aprons(file), copy(file);
  Tracked<uint8_t*> extraView(file);
  if (extra > 0) {
    if (!extraOut.Alloc(static_cast<size_t>(extra), rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
    if (!f.whole) {
      const size_t views = static_cast<size_t>(extra) * static_cast<size_t>(W);
      if (!extraView.Alloc(views, __LINE__)) return STATUS_NO_MEMORY;
      FillBytes(extraView.get(), 0, views * sizeof(uint8_t*));
      if (shared) {
        if (!copy.Alloc(static_cast<size_t>(copyRows), rowBuffer, __LINE__))
          return STATUS_NO_MEMORY;
      } else {
        if (!extraRing.Alloc(views, rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
        if (k > 0 &&
            !aprons.Alloc(static_cast<size_t>(bands) * static_cast<size_t>(k), rowBuffer, __LINE__))
          return STATUS_NO_MEMORY;
      }
    }
  }

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  auto rowOf = [&](int32_t slot, uint8_t* const* rowsOrView) {
    WaveRow row{};
    row.out = slot == 0 ? out.get() : extraOut[static_cast<size_t>(slot - 1)];
    row.half = f.half;
    row.windowRows = f.windowRows;
    row.height = f.height;
    row.whole = f.whole;
    row.rows = rowsOrView;
    return row;
  };
  auto viewOf = [&](int32_t slot) {
    return slot == 0 ? view.get()
                     : extraView.get() + static_cast<size_t>(slot - 1) * static_cast<size_t>(W);
  };
  auto source = [&](int64_t position) {
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, f.height - 1));
  };

  if (shared) {
    if (f.whole) {
      for (int32_t y = 0; y < f.height; ++y) {
        status = ReadRow(access, rows[y], y, 0, 0);
        if (status != STATUS_OK) return status;
      }
    } else {
      for (int64_t i = 0; i < copyRows; ++i) {
        status = ReadRow(access, copy[static_cast<size_t>(i)], static_cast<int32_t>(copyFirst + i),
                         0, 0);
        if (status != STATUS_OK) return status;
      }
    }
    status = ForEachRow(access, rc.top, rc.bottom, slots, [&](int32_t slot, int32_t y) {
      WaveRow row = rowOf(slot, rows.get());
      if (!f.whole) {
        // The view the ring would give: slot i holds the latest position read into it, so with an
        // even W the first slot holds y + k (it took the place of y - k).
        uint8_t** v = viewOf(slot);
        for (int32_t i = 0; i < W; ++i) {
          int64_t position = static_cast<int64_t>(y) - k + i;
          if (position <= static_cast<int64_t>(y) + k - W) position += W;
          v[i] = copy[static_cast<size_t>(source(position) - copyFirst)];
        }
        row.rows = v;
      }
      row.y = y;
      job.row(job.user, f, row);
      return StoreRow(access, row.out, y);
    });
    if (status != STATUS_OK) return status;
    NotifyBitmapChanged(bitmap);
    return STATUS_OK;
  }

  // The sliding window: each step reads one row into the oldest buffer and re-centres the view
  // on the next output row without copying pixels. A band reads the positions before its first
  // output row, and those past its last row, before any band writes.
  struct Slide {
    uint8_t** ring;
    BandApron apron;
    int32_t slot, centre;
  };
  Slide slides[kMaxBands];
  for (int32_t b = 0; b < bands; ++b) {
    Slide& sl = slides[b];
    sl.ring =
        b == 0 ? rows.get() : extraRing.get() + static_cast<size_t>(b - 1) * static_cast<size_t>(W);
    sl.apron.rows = k > 0 && extra > 0
                        ? aprons.get() + static_cast<size_t>(b) * static_cast<size_t>(k)
                        : nullptr;
    sl.slot = 0;
    sl.centre = k;
  }
  auto prime = [&](int32_t band, int32_t first, int32_t last) {
    Slide& sl = slides[band];
    for (int64_t p = static_cast<int64_t>(first) - k; p < static_cast<int64_t>(first) + k; ++p) {
      const int32_t st = ReadRow(access, sl.ring[sl.slot], source(p), 0, 0);
      if (st != STATUS_OK) return st;
      if (++sl.slot == W) sl.slot = 0;
    }
    if (sl.apron.rows) {
      sl.apron.first = std::max<int64_t>(last, static_cast<int64_t>(first) + k);
      sl.apron.count = static_cast<int32_t>(static_cast<int64_t>(last) + k - sl.apron.first);
      for (int32_t i = 0; i < sl.apron.count; ++i) {
        const int32_t st = ReadRow(access, sl.apron.rows[i], source(sl.apron.first + i), 0, 0);
        if (st != STATUS_OK) return st;
      }
    }
    return STATUS_OK;
  };
  auto compute = [&](int32_t band, int32_t y) {
    Slide& sl = slides[band];
    const int64_t p = static_cast<int64_t>(y) + k;
    int32_t st = STATUS_OK;
    if (sl.apron.Holds(p))
      CopyBytes(sl.ring[sl.slot], sl.apron.Row(p), rowBuffer);
    else
      st = ReadRow(access, sl.ring[sl.slot], source(p), 0, 0);
    if (st != STATUS_OK) return st;
    uint8_t** v = viewOf(band);
    CenterRowPointers(sl.ring, v, W, sl.centre);
    WaveRow row = rowOf(band, v);
    row.y = y;
    job.row(job.user, f, row);
    if (++sl.centre == W) sl.centre = 0;
    if (++sl.slot == W) sl.slot = 0;
    return StoreRow(access, row.out, y);
  };
  status = ForEachBandRow(access, rc.top, rc.bottom, bands, prime, compute);
  if (status != STATUS_OK) return status;
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace pxfx

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Wave_sfx";

constexpr uint32_t kShapeSine = 0x000, kShapeCosine = 0x100, kShapeSquare = 0x200,
                   kShapeTriangle = 0x300;

struct WaveState {
  uint32_t wavelength = 0;
  int32_t angle = 0;
  uint32_t acrossPercent = 0, alongPercent = 0;
  uint32_t shape = 0, edgeMode = 0, wavelengthMode = 0;
  int64_t k = 0;
  WaveAxes axes;
  Tracked<double> P1{kFile}, T2{kFile}, T1{kFile}, P2{kFile};
};

struct KeyPoint {
  double index, value;
};

// Reshapes a sine profile v[0 .. n] (v[n] is 0) into the triangle wave through its extremes and
// zero crossings. The key-point list is sized for every point the samples can yield (at most an
// extreme and a zero crossing per sample, and the closing point), so no profile overflows it.
int32_t ReshapeTriangle(double* v, int64_t n, double periods, double A, bool expectUp,
                        bool expectDown) {
  Tracked<KeyPoint> list(kFile);
  KeyPoint* const points = list.Alloc(static_cast<size_t>(2 * n + 2), __LINE__);
  if (!points) return STATUS_NO_MEMORY;
  const double quarter = n / (periods * 4.0);
  bool minOpen = true, maxOpen = true;
  int64_t count = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (v[i] < v[i + 1] && minOpen) {
      points[count++] = {static_cast<double>(i), v[i]};
      minOpen = false;
      maxOpen = true;
    }
    if (v[i + 1] < 0 && expectDown) {
      points[count++] = {static_cast<double>(i), v[i]};
      expectUp = true;
      expectDown = false;
    }
    if (v[i + 1] > 0 && expectUp) {
      points[count++] = {static_cast<double>(i), v[i]};
      expectUp = false;
      expectDown = true;
    }
    if (v[i] > v[i + 1] && maxOpen) {
      points[count++] = {static_cast<double>(i), v[i]};
      maxOpen = false;
      minOpen = true;
    }
  }
  if (count == 0) return STATUS_OK;
  if (Trunc64(points[count - 1].index) == n - 1) --count;
  // A profile whose only point was that last sample keeps its sine values, as one with none.
  if (count == 0) return STATUS_OK;
  const KeyPoint last = points[count - 1];
  KeyPoint closing;
  closing.index = std::max(static_cast<double>(n - 1), last.index + quarter);
  if (last.value >= -A / 2 && last.value <= A / 2) {
    // A closing step after a single point has no point before it: it closes upward.
    const bool fromAbove = count >= 2 && points[count - 2].value > A / 2;
    closing.value = fromAbove ? -A : A;
  } else {
    closing.value = 0.0;
  }
  points[count++] = closing;
  for (int64_t s = 0; s + 1 < count; ++s) {
    const KeyPoint p = points[s], q = points[s + 1];
    const int64_t end = std::min(Trunc64(q.index), n);
    for (int64_t j = std::max<int64_t>(Trunc64(p.index), 0); j < end; ++j)
      v[j] = (q.value - p.value) / (q.index - p.index) * (j - p.index) + p.value;
  }
  return STATUS_OK;
}

int32_t WavePrepare(void* user, const WaveFrame& frame) {
  auto* s = static_cast<WaveState*>(user);
  s->axes = MakeWaveAxes(s->angle, frame.width, frame.height, frame.rect);
  const WaveAxes& a = s->axes;
  const int64_t L1 = a.L1, L2 = a.L2;
  // P1, T2, T1, P2; the last entry of each profile reads as 0.
  if (!s->P1.Alloc(static_cast<size_t>(L1 + 1), __LINE__)) return STATUS_NO_MEMORY;
  if (!s->T2.Alloc(static_cast<size_t>(10 * L2), __LINE__)) return STATUS_NO_MEMORY;
  if (!s->T1.Alloc(static_cast<size_t>(10 * L1), __LINE__)) return STATUS_NO_MEMORY;
  if (!s->P2.Alloc(static_cast<size_t>(L2 + 1), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(s->P1.get(), 0, static_cast<size_t>(L1 + 1) * sizeof(double));
  FillBytes(s->T2.get(), 0, static_cast<size_t>(10 * L2) * sizeof(double));
  FillBytes(s->T1.get(), 0, static_cast<size_t>(10 * L1) * sizeof(double));
  FillBytes(s->P2.get(), 0, static_cast<size_t>(L2 + 1) * sizeof(double));

  const double amp = s->k * 0.707;
  const double A1 = s->alongPercent / 100.0 * amp;
  const double A2 = s->acrossPercent / 100.0 * amp;
  const double q = WavePeriods(L1, s->wavelength, s->wavelengthMode);
  double* P1 = s->P1.get();
  double* P2 = s->P2.get();
  // An empty rectangle has no extent to spread periods over: its profiles stay flat.
  const bool flat1 = a.R1 <= 1, flat2 = a.R2 <= 1;
  if (s->shape == kShapeSquare) {
    for (int64_t i = 0; i < L1; ++i)
      P1[i] = A1 * std::sin(2 * kWavePi * i * q / a.R1) >= 0 ? A1 : -A1;
    for (int64_t i = 0; i < L2; ++i)
      P2[i] = A2 * std::sin(2 * kWavePi * i * q / a.R2) >= 0 ? -A2 : A2;
  } else {
    auto wave = [&](double arg) {
      return s->shape == kShapeCosine ? std::cos(arg) : std::sin(arg);
    };
    for (int64_t i = 0; i < L1; ++i)
      P1[i] = flat1 ? 0.0 : A1 * wave(((i * q) * 2) * kWavePi / (a.R1 - 1));
    for (int64_t i = 0; i < L2; ++i)
      P2[i] = flat2 ? 0.0 : -(A2 * wave(((i * q) * 2) * kWavePi / (a.R2 - 1)));
  }
  if (s->shape == kShapeTriangle) {
    const double X1 = (L1 * q) / a.R1;
    const double X2 = (L2 * q) / a.R2;
    int32_t status = ReshapeTriangle(P1, L1, X1, A1, false, true);
    if (status != STATUS_OK) return status;
    status = ReshapeTriangle(P2, L2, X2, A2, true, false);
    if (status != STATUS_OK) return status;
  }
  UpsampleProfile(s->T1.get(), P1, 10 * L1, frame.windowRows);
  // The across profile's own tenfold upsampling.
  double* T2 = s->T2.get();
  for (int64_t i = 0; i < 10 * L2; ++i) {
    const int64_t j = i / 10;
    const double fr = i / 10.0 - j;
    const int32_t wa = static_cast<int32_t>((1 - fr) * 10);
    const int32_t wb = static_cast<int32_t>(fr * 10);
    T2[i] = (wa * P2[j] + wb * P2[j + 1]) / (wa + wb);
  }
  return STATUS_OK;
}

template <class T>
void WaveRowT(const WaveState& s, const WaveFrame& f, const WaveRow& row) {
  const WaveAxes& a = s.axes;
  const RECT& rc = f.rect;
  const uint32_t divisor = sizeof(T) == 1 ? 9990u : 10000u;
  const double k = static_cast<double>(s.k);
  const double yc = (row.y - rc.top) - a.rhHalf;
  const int64_t n1 = 10 * a.L1, n2 = 10 * a.L2;
  T* out = reinterpret_cast<T*>(row.out);
  for (int32_t x = rc.left; x < rc.right; ++x) {
    const double xc = (x - rc.left) - a.rwHalf;
    const double pos1 = xc * a.cosT - yc * a.sinT + a.halfAlong;
    const double pos2 = xc * a.sinT + yc * a.cosT + a.halfAcross;
    const double p = TenfoldAt(s.T1.get(), n1, pos1);
    const double q = TenfoldAt(s.T2.get(), n2, pos2);
    const double sx = x + q * a.cosT + p * a.sinT;
    const double sy = k + p * a.cosT - q * a.sinT;
    SampleWindow(f, row, x, sx, sy, static_cast<int32_t>(s.edgeMode), divisor,
                 out + static_cast<int64_t>(x) * f.channels);
  }
}

void WaveRowKernel(void* user, const WaveFrame& f, const WaveRow& row) {
  const auto& s = *static_cast<const WaveState*>(user);
  if (f.bits == 16)
    WaveRowT<uint16_t>(s, f, row);
  else
    WaveRowT<uint8_t>(s, f, row);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_WaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                                    uint32_t wavelength, int32_t angle,
                                                    uint32_t acrossPercent, uint32_t alongPercent,
                                                    COLORREF fillColor, uint32_t flags) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const int64_t k = static_cast<int64_t>(static_cast<double>(amplitude) * 0.707);
  if (k == 0 || wavelength == 0) return CompleteUnchanged();
  const uint32_t shape = flags & 0xF00, edgeMode = flags & 0x0F, wavelengthMode = flags & 0xF0;
  if (acrossPercent > 100 || alongPercent > 100 || angle < -18000 || angle > 18000 ||
      (shape != kShapeSine && shape != kShapeCosine && shape != kShapeSquare &&
       shape != kShapeTriangle) ||
      edgeMode > 2 || (wavelengthMode != 0x00 && wavelengthMode != 0x10) ||
      (wavelength > 100 && wavelengthMode == 0x00))
    return STATUS_BAD_PARAMETER;
  if (angle < 0) angle += 18000;
  // 2k + 1 in 64 bits: an amplitude near 2^32 makes a window taller than any bitmap, which the
  // worker then holds as the bitmap itself.
  const int64_t W = 2 * k + 1;

  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  WaveState state;
  state.wavelength = wavelength;
  state.angle = angle;
  state.acrossPercent = acrossPercent;
  state.alongPercent = alongPercent;
  state.shape = shape;
  state.edgeMode = edgeMode;
  state.wavelengthMode = wavelengthMode;
  state.k = k;
  WaveJob job;
  job.file = kFile;
  job.user = &state;
  job.windowRows = W;
  job.prepare = WavePrepare;
  job.row = WaveRowKernel;
  job.parallelRows = true;
  job.fillColor = fillColor;
  return RunWaveWindow(bitmap, job);
}
