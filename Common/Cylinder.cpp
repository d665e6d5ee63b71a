// Cylindrical: the picture wrapped around a cylinder. Every row of the processed rectangle is
// remapped about the rectangle's centre column, a positive amount stretching the middle by an
// arc-sine law (a convex cylinder) and a negative one squeezing it by a sine law; the amount is
// the percentage of the full law, -100 to 100. Orientation 1 does the same to the columns about
// the centre row, by running the row pass on the transposed view. Sources never cross the centre
// column and never leave the rectangle, so there is no fill; pixels outside the rectangle keep
// their values. A rectangle one pixel wide is only its centre column and keeps its values.
//
// The one-dimensional sampler and the line pass here are shared with the line bending.
#include "Common/Cylinder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Cylinder";

constexpr double kPi = 3.1415926535;

template <class T>
void LinearSampleT(const T* row, int32_t channels, int32_t width, double x, T* out) {
  constexpr double kMax = sizeof(T) == 1 ? 255.0 : 65535.0;
  int32_t i = TruncToInt(x);
  double f = x - i;
  if (!(f > -1.0 && f < 1.0)) f = 0.0;  // NaN, taken as column 0
  if (i < 0 || i > width - 1) {
    i = i < 0 ? 0 : width - 1;
    f = 0.0;
  }
  int32_t j = i + 1;
  if (j > width - 1) j = width - 1;
  const T* pi = row + static_cast<ptrdiff_t>(i) * channels;
  const T* pj = row + static_cast<ptrdiff_t>(j) * channels;
  const int32_t samples = channels == 1 ? 1 : 3;
  for (int32_t s = 0; s < samples; ++s) {
    double v = std::trunc(pi[s] + (static_cast<int32_t>(pj[s]) - static_cast<int32_t>(pi[s])) * f);
    if (!(v >= 0.0)) v = 0.0;
    if (v > kMax) v = kMax;
    out[s] = static_cast<T>(v);
  }
}

struct CylinderState {
  int32_t amount;
  int32_t hw = 0, cx = 0;
  double k = 0.0, w0 = 0.0;
};

void CylinderPrepare(void* user, const LinePassFrame& f) {
  auto* s = static_cast<CylinderState*>(user);
  s->hw = (f.rect.right - f.rect.left) / 2;
  s->cx = (f.rect.left + f.rect.right) / 2;
  s->k = std::abs(s->amount) / 100.0;
  if (s->hw != 0) s->w0 = kPi / (2 * s->hw);
}

template <class T>
void CylinderRowT(const CylinderState& s, const LinePassFrame& f, const T* src, T* dst) {
  // A one-pixel rectangle (hw 0) is its own centre column, which maps onto itself.
  if (s.hw == 0) return;
  const int32_t c = f.channels;
  for (int32_t x = f.rect.left; x < f.rect.right; ++x) {
    const int32_t dx = x - s.cx;
    const double v = s.amount < 0 ? std::sin(dx * s.w0) * s.hw
                                  : std::asin(static_cast<double>(dx) / s.hw) / s.w0;
    double n = dx + s.k * (v - dx);
    if (dx * n <= 0.0) n = dx;
    double sx = s.cx + n;
    if (!(sx >= f.rect.left)) sx = f.rect.left;
    if (sx > f.rect.right - 1) sx = f.rect.right - 1;
    LinearSample(src, c, f.width, sx, dst + static_cast<ptrdiff_t>(x) * c);
  }
}

void CylinderRow(void* user, const LinePassFrame& f, int32_t, const uint8_t* src, uint8_t* dst) {
  const auto& s = *static_cast<const CylinderState*>(user);
  if (f.bits == 16)
    CylinderRowT(s, f, reinterpret_cast<const uint16_t*>(src), reinterpret_cast<uint16_t*>(dst));
  else
    CylinderRowT(s, f, src, dst);
}

int32_t CylinderWorker(BitmapRecord* bitmap, int32_t amount) {
  CylinderState state{amount};
  LinePassJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = CylinderPrepare;
  job.row = CylinderRow;
  return RunLinePass(bitmap, job);
}

}  // namespace

void LinearSample8(const uint8_t* row, int32_t channels, int32_t width, double x, uint8_t* out) {
  LinearSampleT(row, channels, width, x, out);
}

void LinearSample16(const uint16_t* row, int32_t channels, int32_t width, double x, uint16_t* out) {
  LinearSampleT(row, channels, width, x, out);
}

int32_t RunLinePass(BitmapRecord* bitmap, const LinePassJob& job) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  LinePassFrame f{};
  f.bits = RowBitsPerChannel(access);
  f.channels = RowChannels(access);
  f.width = bitmap->Width;
  f.rect = RegionRect(bitmap);
  if (job.prepare) job.prepare(job.user, f);

  // Four bytes per channel of slack, whatever the sample width.
  const size_t bytes = static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(f.channels);
  Tracked<uint8_t> src(job.file);
  if (!src.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(src, 0, bytes);
  Tracked<uint8_t> dst(job.file);
  if (!dst.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(dst, 0, bytes);
  // Rows in parallel (framework/parallel.h): a source and an output row per thread.
  const int32_t slots = RowBands(static_cast<int64_t>(f.rect.bottom) - f.rect.top);
  SlotRows srcs(job.file, src), dsts(job.file, dst);
  if (!srcs.Alloc(slots, bytes, __LINE__) || !dsts.Alloc(slots, bytes, __LINE__))
    return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;
  return ForEachRow(access, f.rect.top, f.rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* s = srcs[slot];
    uint8_t* d = dsts[slot];
    int32_t st = ReadRow(access, s, y, 0, 0);
    if (st != STATUS_OK) return st;
    st = ReadRow(access, d, y, 0, 0);
    if (st != STATUS_OK) return st;
    job.row(job.user, f, y, s, d);
    return StoreRow(access, d, y);
  });
}

}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_CylindricalBitmap(BitmapRecord* bitmap, int32_t amount,
                                                           int32_t orientation, uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amount > 100 || amount < -100) return STATUS_OUT_OF_RANGE;
  if (amount == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (orientation == 0) return CylinderWorker(bitmap, amount);
  if (orientation != 1) return STATUS_BAD_PARAMETER;
  perspective.Switch(5);
  const int32_t status = CylinderWorker(bitmap, amount);
  perspective.Switch(1);
  return status;
}
