// Free plane bend: the picture warped along one axis, or along both one after the other, by a
// curve the caller draws: values in thousandths of `magnitude` pixels, spread evenly over the
// processed rectangle's columns (and, for the vertical pass, its rows). Every column moves by the
// curve's value at that column, a positive value taking its colour from farther right (lower
// down), a negative one from nearer the start. The vertical pass is the horizontal one run on
// the transposed view. A source may lie left of (above) the rectangle but not at or beyond its
// right (bottom) edge; such sources take the fill colour, the nearest pixel of the row or
// nothing (fill modes 0, 1, 2). A rectangle one pixel across the axis keeps its pixels.
#include <cstddef>
#include <cstdint>

#include "Common/Radmap.h"
#include "Common/Sphere.h"
#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/XYRemap";

constexpr uint32_t kHorizontalOnly = 0x10;
constexpr uint32_t kVerticalOnly = 0x20;

struct PlaneBendArgs {
  const int32_t* bendValues;
  uint32_t count;
  uint32_t magnitude;
  Rgb color;
  int32_t fillMode;
};

template <class T>
void PlaneBendRowT(const PlaneBendArgs& a, const RECT& rc, int32_t channels, const double* D,
                   uint8_t* src, T* dst) {
  uint8_t* const rows[1] = {src};
  const int32_t c = channels;
  for (int32_t x = rc.left; x < rc.right; ++x) {
    T* px = dst + static_cast<ptrdiff_t>(x) * c;
    const double sx = x + D[x - rc.left];
    if (!(sx >= 0.0 && sx < rc.right)) {
      if (a.fillMode == FILL_COLOR) {
        PaintWorkingPixel(px, c, a.color.r, a.color);
        continue;
      }
      if (a.fillMode != FILL_EDGE) continue;
    }
    // Outside, the sampler's column limits give the row's nearest pixel.
    SampleRows(rows, 1, rc.right, c, px, sx, 0.0);
  }
}

int32_t PlaneBendPass(BitmapRecord* bitmap, const PlaneBendArgs& a, int32_t firstPercent,
                      int32_t lastPercent) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);
  const int32_t rowBytes = RowBytes(access);
  Tracked<uint8_t> src(kFile);
  if (!src.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> dst(kFile);
  if (!dst.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  const RECT rc = RegionRect(bitmap);
  const int32_t L = rc.right > rc.left ? rc.right - rc.left : 0;
  Tracked<double> table(kFile);
  if (!table.Alloc(static_cast<size_t>(L), __LINE__)) return STATUS_NO_MEMORY;
  if (L > 0) BuildBendTable(table, L, a.bendValues, a.count, a.magnitude);

  // Rows in parallel (framework/parallel.h): a source and an output row per thread.
  const int32_t slots = RowBands(static_cast<int64_t>(rc.bottom) - rc.top);
  SlotRows srcs(kFile, src), dsts(kFile, dst);
  if (!srcs.Alloc(slots, RowBufferBytes(access), __LINE__) ||
      !dsts.Alloc(slots, RowBufferBytes(access), __LINE__))
    return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPassRange(access, firstPercent, lastPercent)
                                   : BeginPassRange(access, firstPercent, lastPercent);
  if (status != STATUS_OK) return status;
  return ForEachRow(access, rc.top, rc.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* s = srcs[slot];
    uint8_t* d = dsts[slot];
    const int32_t st = ReadRow(access, s, y, 0, 0);
    if (st != STATUS_OK) return st;
    CopyBytes(d, s, static_cast<size_t>(rowBytes));
    if (bits == 16)
      PlaneBendRowT(a, rc, channels, table, s, reinterpret_cast<uint16_t*>(d));
    else
      PlaneBendRowT(a, rc, channels, table, s, d);
    return StoreRow(access, d, y);
  });
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_FreePlaneBendBitmap(BitmapRecord* bitmap,
                                                             const int32_t* bendValues,
                                                             uint32_t count, uint32_t magnitude,
                                                             COLORREF color, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if ((flags & 0xFFF0) == 0) return STATUS_BAD_PARAMETER;
  if ((flags & 0xFF0F) > 2) return STATUS_BAD_PARAMETER;
  // There is no curve to read without values, or through a null pointer.
  if (count == 0 || !bendValues) return STATUS_BAD_PARAMETER;

  PlaneBendArgs a;
  a.bendValues = bendValues;
  a.count = count;
  a.magnitude = magnitude;
  a.color = ColorRuleA(bitmap, color, GrayStep::Rounded);
  a.fillMode = static_cast<int32_t>(flags & 0x0F);

  const uint32_t passes = flags & 0xF0;
  const bool both = passes != kHorizontalOnly && passes != kVerticalOnly;
  PerspectiveGuard perspective(bitmap, passes == kVerticalOnly ? 5 : 1);
  int32_t status = PlaneBendPass(bitmap, a, 0, both ? 50 : 100);
  if (both && status == STATUS_OK) {
    perspective.Switch(5);
    status = PlaneBendPass(bitmap, a, 51, 100);
  }
  return status;
}
