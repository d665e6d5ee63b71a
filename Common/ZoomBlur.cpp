// Zoom blur: each pixel of the processed rectangle becomes the mean of m samples on the straight
// line through it and the centre point, m growing from 0 at the centre to `length` at the far
// radius R. The samples lie at whole-pixel offsets k (cos a, sin a), k = 0, 1, -1, 2, -2, ...,
// along the pixel's direction a (in whole degrees), spread by the factor 1 + d s / R for a pixel
// at distance d, s = strength / 10 (0 to 10); a strength of 0 still blurs, with the offsets as
// they are. The offsets are worked out once per call for 360 directions, so a pixel costs one
// arctangent and a square root besides its samples. Columns are held to the bitmap, rows to the
// window of 2t + 1 rows, t = (trunc(s) + 1) x length, or the whole bitmap once that is not
// smaller. The centre may lie one pixel outside the rectangle on any side.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/RadialBlur.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ZoomBlur";

constexpr double kDegree = 0.017453292519444445;
constexpr double kDegreesPerRadian = 57.29577951471995;

struct Offset {
  int32_t x, y;
};

struct ZoomState {
  int32_t cx, cy;
  uint32_t n;
  double R;
  double s;
  Tracked<Offset*> table{kFile};  // 360 entries of n offsets
  Offset* entries[360] = {};
  // The 360 arrays are released with the state; the pointer array above holds them for the
  // worker, this copy for the release.
  ~ZoomState() {
    for (Offset*& e : entries) {
      FreeTracked(e, __LINE__, kFile);
      e = nullptr;
    }
  }
};

// Half away from zero.
inline int32_t RoundOffset(double v) { return static_cast<int32_t>(v >= 0.0 ? v + 0.5 : v - 0.5); }

int32_t AllocTable(void* user, const BlurFrame&) {
  auto& z = *static_cast<ZoomState*>(user);
  if (!z.table.Alloc(360, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(z.table.get(), 0, 360 * sizeof(Offset*));
  for (int a = 0; a < 360; ++a) {
    z.entries[a] = static_cast<Offset*>(AllocTracked(z.n, sizeof(Offset), __LINE__, kFile));
    if (!z.entries[a]) return STATUS_NO_MEMORY;
    FillBytes(z.entries[a], 0, static_cast<size_t>(z.n) * sizeof(Offset));
    z.table[a] = z.entries[a];
  }
  return STATUS_OK;
}

// Entry 0 is the pixel itself; then each whole step k at 2k - 1 and its mirror at 2k. Entries
// from 2K - 1 on stay (0, 0), so long lines also count the pixel itself.
void FillTable(void* user, const BlurFrame&) {
  auto& z = *static_cast<ZoomState*>(user);
  if (z.n == 0) return;
  const uint32_t K = z.n >> 1;
  for (int a = 0; a < 360; ++a) {
    const double angle = a * kDegree;
    const double c = std::cos(angle), s = std::sin(angle);
    Offset* e = z.table[a];
    for (uint32_t k = 0; k < K; ++k) {
      const int32_t ox = RoundOffset(k * c), oy = RoundOffset(k * s);
      if (k == 0) {
        e[0] = {ox, oy};
      } else {
        e[2 * k - 1] = {ox, oy};
        e[2 * k] = {-ox, -oy};
      }
    }
  }
}

template <class T, int C>
void ZoomRow(const ZoomState& z, const BlurFrame& f, uint8_t* const* view, int32_t y, T* out) {
  const int64_t ri = f.rowIndex;
  const int32_t dy = y - z.cy;
  const double nOverR = z.n / z.R;
  const double sOverR = z.s / z.R;
  const int64_t lastRow = f.windowRows - 1;
  const int64_t lastCol = f.width - 1;
  const T* own = reinterpret_cast<const T*>(view[ri]);
  for (int32_t x = f.rect.left; x < f.rect.right; ++x) {
    const int32_t dx = x - z.cx;
    const double phi = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    int32_t deg = phi >= 0.0 ? static_cast<int32_t>(phi * kDegreesPerRadian)
                             : 360 - static_cast<int32_t>(phi * -kDegreesPerRadian);
    if (deg == 360) deg = 0;
    const double dxd = dx, dyd = dy;
    const double d = std::sqrt(dxd * dxd + dyd * dyd);
    // Never more than n for a pixel of the rectangle; held there all the same.
    const uint32_t m = std::min(static_cast<uint32_t>(d * nOverR), z.n);
    T* px = out + static_cast<int64_t>(x) * C;
    if (m == 0) {
      for (int c = 0; c < C; ++c) px[c] = own[static_cast<int64_t>(x) * C + c];
      continue;
    }
    const double scale = d * sOverR + 1.0;
    const Offset* e = z.table[deg];
    uint64_t sum[C] = {};  // 65535 x m passes 32 bits once m passes 65537
    for (uint32_t i = 0; i < m; ++i) {
      int64_t col, row;
      if (z.s != 0.0) {
        col = x - static_cast<int64_t>(e[i].x * scale);
        row = ri + static_cast<int64_t>(-e[i].y * scale);
      } else {
        col = static_cast<int64_t>(x) - e[i].x;
        row = ri - e[i].y;
      }
      col = std::clamp<int64_t>(col, 0, lastCol);
      row = std::clamp<int64_t>(row, 0, lastRow);
      const T* p = reinterpret_cast<const T*>(view[row]) + col * C;
      for (int c = 0; c < C; ++c) sum[c] += p[c];
    }
    for (int c = 0; c < C; ++c) px[c] = static_cast<T>(sum[c] / m);
  }
}

void ZoomRowAny(void* user, const BlurFrame& f, uint8_t* const* view, int32_t y, uint8_t* out) {
  const auto& z = *static_cast<const ZoomState*>(user);
  ForFrameFormat(f, out, [&](auto channels, auto* o) {
    ZoomRow<std::remove_pointer_t<decltype(o)>, decltype(channels)::value>(z, f, view, y, o);
  });
}

int32_t ZoomWorker(BitmapRecord* bitmap, uint32_t length, double s, int32_t cx, int32_t cy) {
  const RECT rect = RegionRect(bitmap);
  const int64_t R = std::max<int64_t>(FarRadius(rect, cx, cy), 1);
  ZoomState z;
  z.cx = cx;
  z.cy = cy;
  z.n = static_cast<int64_t>(length) > R ? static_cast<uint32_t>(R) : length;
  z.R = static_cast<double>(R);
  z.s = s;
  BlurJob job;
  job.file = kFile;
  job.user = &z;
  job.t = (static_cast<int64_t>(s) + 1) * z.n;
  job.alloc = AllocTable;
  job.prepare = FillTable;
  job.row = ZoomRowAny;
  return RunBlurWindow(bitmap, job);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_ZoomBlurBitmap(BitmapRecord* bitmap, uint32_t length,
                                                        int32_t strength, POINT center,
                                                        uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (static_cast<uint32_t>(strength) > 100) return STATUS_OUT_OF_RANGE;
  const double s = strength / 10.0;
  if (length < 2) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  return ZoomWorker(bitmap, length, s, center.x, center.y);
}
