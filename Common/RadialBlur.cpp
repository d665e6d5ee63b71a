// Radial blur: a spin blur around a centre point. Each pixel of the processed rectangle becomes
// the mean of m samples on the arc of its own circle about the centre, m growing from 0 at the
// centre to `length` at the far radius R (the distance from the centre to the rectangle's
// farthest corner). The arc's angle theta = atan2(strength, R / length) grows with `strength`;
// it begins m theta / (2 length) before the pixel's own angle and spans (m - 1) / m of theta, so
// it is centred on the pixel only near the far radius. Samples take the nearest pixel; columns
// are held to the bitmap, rows to the window, which holds the 2t + 1 rows an arc can reach
// (t = R sin theta) or the whole bitmap once that is not smaller. The centre may lie one pixel
// outside the rectangle on any side. A sine and a cosine per sample are the effect's own cost.
//
// This file also holds the row window the zoom blur shares (Common/RadialBlur.h).
#include "Common/RadialBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Sphere.h"
#include "pxfx/effects.h"

namespace pxfx {

int64_t FarRadius(const RECT& rect, int32_t cx, int32_t cy) {
  // Differences and squares in 64 bits: in 32 the squares wrap once the centre lies 46341 pixels
  // from an edge, and the radius of a wide picture would come out small or 0.
  const int64_t dxMax = std::max(int64_t{rect.right} - cx, int64_t{cx} - rect.left);
  const int64_t dyMax = std::max(int64_t{rect.bottom} - cy, int64_t{cy} - rect.top);
  const double sum = static_cast<double>(dxMax * dxMax) + static_cast<double>(dyMax * dyMax);
  return static_cast<int64_t>(std::sqrt(sum));
}

int32_t RunBlurWindow(BitmapRecord* bitmap, const BlurJob& job) {
  const char* file = job.file;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  BlurFrame f{};
  f.bits = RowBitsPerChannel(access);
  f.channels = RowChannels(access);
  f.width = bitmap->Width;
  f.height = bitmap->Height;
  f.rect = RegionRect(bitmap);
  const int64_t t = job.t < 0 ? 0 : job.t;
  f.whole = 2 * t + 1 >= f.height;
  f.windowRows = f.whole ? f.height : 2 * t + 1;
  f.rowIndex = t;
  const size_t rowBuffer =
      static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(f.channels);
  const size_t W = static_cast<size_t>(f.windowRows);

  Tracked<uint8_t*> view(file);
  if (!view.Alloc(W, __LINE__)) return STATUS_NO_MEMORY;
  TrackedRows rows(file);
  if (!rows.Alloc(W, rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  if (job.alloc) {
    status = job.alloc(job.user, f);
    if (status != STATUS_OK) return status;
  }
  Tracked<uint8_t> out(file);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  if (job.prepare) job.prepare(job.user, f);

  const RECT& rc = f.rect;
  if (f.whole) {
    for (int32_t y = 0; y < f.height; ++y) {
      status = ReadRow(access, rows[static_cast<size_t>(y)], y, 0, 0);
      if (status != STATUS_OK) return status;
    }
    for (int32_t y = rc.top; y < rc.bottom; ++y) {
      f.rowIndex = y;
      job.row(job.user, f, rows.get(), y, out);
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
  }

  // The sliding window: one bitmap row into the oldest buffer per output row, then the view
  // starts at the oldest row again.
  const int32_t w = static_cast<int32_t>(f.windowRows);
  int64_t next = static_cast<int64_t>(rc.top) - t;
  int32_t slot = 0, k = 0;
  for (int32_t y = rc.top; y < rc.bottom;) {
    const int64_t source = std::clamp<int64_t>(next, 0, f.height - 1);
    status = ReadRow(access, rows[static_cast<size_t>(slot)], static_cast<int32_t>(source), 0, 0);
    if (status != STATUS_OK) return status;
    ++next;
    if (next >= static_cast<int64_t>(rc.top) + t + 1) {
      RotateRows(w, k, rows.get(), view.get());
      job.row(job.user, f, view.get(), y, out);
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      ++y;
      if (++k == w) k = 0;
    }
    if (++slot == w) slot = 0;
  }
  return STATUS_OK;
}

}  // namespace pxfx

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/RadialBlur";

constexpr double kTwoPi = 6.283185307;

struct RadialState {
  int32_t cx, cy;
  uint32_t n;  // samples at the far radius
  double R;
  double theta;  // the arc's angle in radians
};

template <class T, int C>
void RadialRow(const RadialState& s, const BlurFrame& f, uint8_t* const* view, int32_t y, T* out) {
  const int64_t ri = f.rowIndex;
  const int32_t dy = y - s.cy;
  const double centreRow = static_cast<double>(ri - dy);
  const double nOverR = s.n / s.R;
  const double halfStep = (s.theta * 0.5) / s.n;
  const double lastRow = static_cast<double>(f.windowRows - 1);
  const int64_t lastCol = f.width - 1;
  const T* own = reinterpret_cast<const T*>(view[ri]);
  for (int32_t x = f.rect.left; x < f.rect.right; ++x) {
    const int32_t dx = x - s.cx;
    double phi = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    if (phi < 0.0) phi += kTwoPi;
    const double dxd = dx, dyd = dy;
    const int64_t r = static_cast<int64_t>(std::sqrt(dxd * dxd + dyd * dyd));
    const uint32_t m = static_cast<uint32_t>(static_cast<double>(r) * nOverR + 0.5);
    T* px = out + static_cast<int64_t>(x) * C;
    if (m == 0) {
      for (int c = 0; c < C; ++c) px[c] = own[static_cast<int64_t>(x) * C + c];
      continue;
    }
    const double step = s.theta / m;
    const double start = phi - m * halfStep;
    const double rd = static_cast<double>(r);
    uint64_t sum[C] = {};  // 65535 x m passes 32 bits once m passes 65537
    for (uint32_t i = 0; i < m; ++i) {
      const double a = start + i * step;
      const double sx = s.cx + rd * std::cos(a);
      const double sy = centreRow + rd * std::sin(a);
      const int64_t col = sx < 0.0 ? 0 : std::min<int64_t>(static_cast<int64_t>(sx + 0.5), lastCol);
      const int64_t row = sy < 0.0 ? 0 : static_cast<int64_t>(std::min(sy + 0.5, lastRow));
      const T* p = reinterpret_cast<const T*>(view[row]) + col * C;
      for (int c = 0; c < C; ++c) sum[c] += p[c];
    }
    for (int c = 0; c < C; ++c) px[c] = static_cast<T>(sum[c] / m);
  }
}

void RadialRowAny(void* user, const BlurFrame& f, uint8_t* const* view, int32_t y, uint8_t* out) {
  const auto& s = *static_cast<const RadialState*>(user);
  ForFrameFormat(f, out, [&](auto channels, auto* o) {
    RadialRow<std::remove_pointer_t<decltype(o)>, decltype(channels)::value>(s, f, view, y, o);
  });
}

int32_t RadialWorker(BitmapRecord* bitmap, uint32_t length, int32_t strength, int32_t cx,
                     int32_t cy) {
  const RECT rect = RegionRect(bitmap);
  const int64_t R = std::max<int64_t>(FarRadius(rect, cx, cy), 1);
  uint32_t n = length;
  uint64_t q = static_cast<uint64_t>(R) / n;
  if (q == 0) {
    n = static_cast<uint32_t>(R);
    q = 1;
  }
  RadialState s{cx, cy, n, static_cast<double>(R),
                std::atan2(static_cast<double>(strength), static_cast<double>(q))};
  BlurJob job;
  job.file = kFile;
  job.user = &s;
  job.t = static_cast<int64_t>(static_cast<double>(R) * std::sin(s.theta));
  job.row = RadialRowAny;
  return RunBlurWindow(bitmap, job);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RadialBlurBitmap(BitmapRecord* bitmap, uint32_t length,
                                                          int32_t strength, POINT center,
                                                          uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (strength < 0) return STATUS_BAD_PARAMETER;
  if (length < 2 || strength == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  return RadialWorker(bitmap, length, strength, center.x, center.y);
}
