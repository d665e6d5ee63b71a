// Wind: bright detail blows across the picture. The picture is cut into lanes one pixel wide that
// run along the wind; each lane draws a streak length from 1 to `length` from the generator (not
// seeded here, so one call gives one pattern of streaks), and every pixel takes, in part, the
// colour of the brightest pixel upwind of it within its lane's streak: all of it at opacity 100,
// less the farther that pixel lies at lower opacities. A pixel between two lanes blends their
// answers by its position between them. Brightness is the green sample of a colour pixel. The
// angle is in hundredths of a degree, counter-clockwise from +x with rows top-down (0 blows to
// the right, 9000 upwards). Samples beyond the left or right edge take the edge column, rows
// beyond the top or bottom the edge row.
//
// The generator's values stop at 32767, so no streak is longer than 32768 pixels whatever
// `length` says: the window and the streak table are sized by the longest streak that can be
// drawn, and a pixel's shares of its own colour are worked out where they are needed instead of
// in a table of (length + 1)^2 entries, so no length wraps a size.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Wind";

constexpr double kPi = 3.1415926535;
// rand() % length + 1 never exceeds this.
constexpr uint32_t kLongestStreak = 32768;

struct Offset {
  int32_t dx, v;  // column step and view row of the k-th upwind sample
};

struct WindState {
  uint32_t longest;  // the longest streak a lane can draw
  uint32_t opacity;
  int32_t width, height, channels;
  int64_t lanes;  // E + 1 lane lengths
  const Offset* offsets;
  const int32_t* laneLength;
  double sinT, cosT;
  double K;
  int32_t dxMin, dxMax;  // over every upwind step
  const int32_t* keep;   // (longest + 1)^2 shares, or null
  RECT rect;
};

// The share in percent a pixel keeps of its own colour when the brightest sample of a streak of
// length i is the j-th: trunc(j x 100 / (i x 100 / (100 - opacity))) in doubles.
inline int32_t KeepPercentOf(const WindState& s, uint32_t i, uint32_t j) {
  if (s.opacity >= 100 || i == 0) return 0;
  const double q = (i * 100.0) / (100.0 - s.opacity);
  return static_cast<int32_t>((j * 100.0) / q);
}

// From the table where the call keeps one (streaks up to 255 long), else worked out.
inline int32_t KeepPercent(const WindState& s, uint32_t i, uint32_t j) {
  if (s.keep) return s.keep[static_cast<size_t>(i) * (s.longest + 1) + j];
  return KeepPercentOf(s, i, j);
}

template <class T, int C>
void WindRow(const WindState& s, uint8_t* const* view, int32_t y, const uint8_t** rowAt, T* out) {
  constexpr int kBright = C == 1 ? 0 : 1;
  const int64_t lastCol = s.width - 1;
  const int32_t middle = static_cast<int32_t>(s.longest + 1);
  const T* own = reinterpret_cast<const T*>(view[middle]);
  const double across = (y - s.height / 2) * s.cosT + s.K;
  // The row of each upwind step, once per output row.
  for (uint32_t k = 0; k <= s.longest; ++k) rowAt[k] = view[s.offsets[k].v];
  for (int32_t x = s.rect.left; x < s.rect.right; ++x) {
    const double p = (x - s.width / 2) * s.sinT + across;
    const double ap = std::fabs(p);
    const double f = ap - std::trunc(ap);
    int64_t i = static_cast<int64_t>(p);
    // The lanes cover every pixel; held to the table all the same.
    i = std::clamp<int64_t>(i, 0, s.lanes - 2);
    const uint32_t L1 = static_cast<uint32_t>(s.laneLength[i]);
    const uint32_t L2 = static_cast<uint32_t>(s.laneLength[i + 1]);
    const uint32_t lmax = std::max(L1, L2), lmin = std::min(L1, L2);
    // Columns need no holding where every step of the streak stays inside the row.
    const bool interior = x + s.dxMin >= 0 && x + s.dxMax <= lastCol;
    const Offset* offsets = s.offsets;
    auto sampleAt = [&](uint32_t k) {
      const int64_t col = std::clamp<int64_t>(static_cast<int64_t>(x) + offsets[k].dx, 0, lastCol);
      return reinterpret_cast<const T*>(rowAt[k]) + col * C;
    };
    // Ties go to the farther sample. The first lmin steps give the short streak's answer.
    uint32_t bestAt = 0, bestShortAt = 0;
    if (interior) {
      uint32_t bright = reinterpret_cast<const T*>(rowAt[0])[static_cast<int64_t>(x) * C + kBright];
      auto scan = [&](uint32_t from, uint32_t to) {
        for (uint32_t k = from; k < to; ++k) {
          const uint32_t v = reinterpret_cast<const T*>(
              rowAt[k])[(static_cast<int64_t>(x) + offsets[k].dx) * C + kBright];
          if (v >= bright) {
            bright = v;
            bestAt = k;
          }
        }
      };
      scan(1, lmin);
      bestShortAt = bestAt;
      scan(lmin, lmax);
    } else {
      uint32_t bright = sampleAt(0)[kBright];
      auto scan = [&](uint32_t from, uint32_t to) {
        for (uint32_t k = from; k < to; ++k) {
          const uint32_t v = sampleAt(k)[kBright];
          if (v >= bright) {
            bright = v;
            bestAt = k;
          }
        }
      };
      scan(1, lmin);
      bestShortAt = bestAt;
      scan(lmin, lmax);
    }
    const T* best = sampleAt(bestAt);
    const T* bestShort = sampleAt(bestShortAt);
    const int32_t keepLong = KeepPercent(s, lmax, bestAt);
    const int32_t keepShort = KeepPercent(s, lmin, bestShortAt);
    const T* z = own + static_cast<int64_t>(x) * C;
    T* o = out + static_cast<int64_t>(x) * C;
    for (int c = 0; c < C; ++c) {
      const uint32_t lng = (best[c] * static_cast<uint32_t>(100 - keepLong) +
                            z[c] * static_cast<uint32_t>(keepLong)) /
                           100;
      const uint32_t sht = (bestShort[c] * static_cast<uint32_t>(100 - keepShort) +
                            z[c] * static_cast<uint32_t>(keepShort)) /
                           100;
      const uint32_t laneI = L1 >= L2 ? lng : sht;
      const uint32_t laneNext = L1 >= L2 ? sht : lng;
      o[c] = static_cast<T>(laneI * (1.0 - f) + laneNext * f);
    }
  }
}

int32_t WindWorker(BitmapRecord* bitmap, uint32_t length, int32_t A, uint32_t opacity) {
  WindState s{};
  s.longest = std::min(length, kLongestStreak);
  s.opacity = opacity;
  s.width = bitmap->Width;
  s.height = bitmap->Height;
  const double theta = A * kPi / 18000;
  s.sinT = std::sin(theta);
  s.cosT = std::cos(theta);
  const int64_t E =
      static_cast<int64_t>(std::fabs(s.cosT) * s.height + std::fabs(s.sinT) * s.width) + 3;
  s.lanes = E + 1;
  const int32_t W = s.width, H = s.height;
  s.K = static_cast<double>(
      static_cast<int64_t>((std::fabs((W - 1) * s.sinT) + std::fabs(H * s.cosT) - H) * 0.5 +
                           H / 2) +
      1);

  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  s.channels = RowChannels(access);
  const int32_t bits = RowBitsPerChannel(access);
  const size_t rowBuffer =
      static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(s.channels);
  const int32_t N = static_cast<int32_t>(2 * s.longest + 3);

  TrackedRows ring(kFile);
  if (!ring.Alloc(static_cast<size_t>(N), rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<Offset> offsets(kFile);
  if (!offsets.Alloc(s.longest + 1, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<int32_t> lanes(kFile);
  if (!lanes.Alloc(static_cast<size_t>(s.lanes), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> view(kFile);
  if (!view.Alloc(static_cast<size_t>(N), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<const uint8_t*> rowAt(kFile);
  if (!rowAt.Alloc(s.longest + 1, __LINE__)) return STATUS_NO_MEMORY;
  // Short streaks keep the shares in a table, as small as the streaks allow; longer ones work
  // each share out where it is needed rather than hold (length + 1)^2 of them.
  Tracked<int32_t> keep(kFile);
  if (s.longest <= 255) {
    const size_t side = s.longest + 1;
    if (!keep.Alloc(side * side, __LINE__)) return STATUS_NO_MEMORY;
    for (uint32_t i = 0; i <= s.longest; ++i)
      for (uint32_t j = 0; j <= s.longest; ++j) keep[i * side + j] = KeepPercentOf(s, i, j);
  }

  for (uint32_t k = 0; k <= s.longest; ++k) {
    offsets[k].dx = static_cast<int32_t>(k * s.cosT);
    offsets[k].v = static_cast<int32_t>(k * (s.sinT * -1.0)) + N / 2;
    s.dxMin = std::min(s.dxMin, offsets[k].dx);
    s.dxMax = std::max(s.dxMax, offsets[k].dx);
  }
  for (int64_t j = 0; j < s.lanes; ++j)
    lanes[static_cast<size_t>(j)] =
        static_cast<int32_t>(static_cast<uint32_t>(Rand()) % length) + 1;
  s.offsets = offsets;
  s.laneLength = lanes;
  s.keep = keep.get();

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  GetRegionBounds(bitmap, nullptr, &s.rect);

  const int64_t reach = static_cast<int64_t>(s.longest) + 1;
  int64_t r = s.rect.top - reach;
  int32_t fill = 0, centre = static_cast<int32_t>(reach);
  for (int32_t y = s.rect.top; y < s.rect.bottom;) {
    const int64_t source = std::clamp<int64_t>(r, 0, H - 1);
    status = ReadRow(access, ring[static_cast<size_t>(fill)], static_cast<int32_t>(source), 0, 0);
    if (status != STATUS_OK) return status;
    if (r >= s.rect.top + reach) {
      CenterRowPointers(ring.get(), view.get(), N, centre);
      if (bits == 16) {
        auto* o = reinterpret_cast<uint16_t*>(out.get());
        if (s.channels == 1)
          WindRow<uint16_t, 1>(s, view.get(), y, rowAt, o);
        else
          WindRow<uint16_t, 3>(s, view.get(), y, rowAt, o);
      } else {
        if (s.channels == 1)
          WindRow<uint8_t, 1>(s, view.get(), y, rowAt, out.get());
        else
          WindRow<uint8_t, 3>(s, view.get(), y, rowAt, out.get());
      }
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      ++y;
      if (++centre == N) centre = 0;
    }
    if (++fill == N) fill = 0;
    ++r;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_WindBitmap(BitmapRecord* bitmap, uint32_t length,
                                                    int32_t angle, uint32_t opacity,
                                                    int32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (length == 0 || angle < -36000 || angle > 36000 || opacity > 100) return STATUS_BAD_PARAMETER;
  if (length < 3) return CompleteUnchanged();
  const int32_t a = angle < 0 ? angle + 36000 : angle;
  // The direction in which the effect looks for the upwind colour.
  const int32_t A = a == 0 ? -18000 : a + 18000;

  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  return WindWorker(bitmap, length, A, opacity);
}
