// Free radial bend: every pixel of the processed rectangle moves along the line through a centre
// point by a distance that depends only on its own distance from the centre, read from a curve
// the caller draws: values in thousandths of `magnitude` pixels, spread evenly from the centre
// (the first value) out to the farthest distance (the last). A positive value takes a pixel's
// colour from farther out, a negative one from nearer the centre or, past it, from the opposite
// side; with the no-pass-through flag a source at or through the centre is filled instead. No
// radius limits the effect. Sources off the rectangle take the fill colour, the nearest edge
// pixel or nothing (fill modes 0, 1, 2). The spherize row window holds magnitude rows each way,
// as far as curve values within +-1000 reach; larger values sample the window's edge rows.
//
// The curve table is shared with the free plane bend.
#include "Common/Radmap.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Common/Sphere.h"
#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {

void BuildBendTable(double* table, int64_t n, const int32_t* bendValues, int64_t count,
                    uint32_t magnitude) {
  if (n == 1) {
    table[0] = 0.0;
    return;
  }
  const double scale = static_cast<double>(magnitude);
  for (int64_t i = 0; i < n; ++i) {
    const double t =
        static_cast<double>(i) / static_cast<double>(n - 1) * static_cast<double>(count - 1);
    int64_t j = static_cast<int64_t>(t);
    if (j > count - 1) j = count - 1;
    int64_t j1 = j + 1;
    if (j1 > count - 1) j1 = count - 1;
    const double f = std::fabs(t) - std::trunc(std::fabs(t));
    table[i] = (bendValues[j] * (1 - f) + bendValues[j1] * f) / 1000.0 * scale;
  }
}

namespace {

constexpr const char* kFile = "Common/Radmap";

struct RadBendState {
  uint32_t magnitude = 0;
  const int32_t* bendValues = nullptr;
  int32_t count = 0;
  RadialFill fill{};
  Tracked<double> table{kFile};
  int64_t N = 0;
};

int32_t RadBendPrepare(void* user, const RowWindowFrame& f, int64_t* windowRows) {
  auto* s = static_cast<RadBendState*>(user);
  const int32_t cx = s->fill.cx;
  const int32_t cy = s->fill.cy;
  const int32_t w = f.rect.right - f.rect.left;
  const int32_t h = f.rect.bottom - f.rect.top;
  const int32_t dxMax = w - cx > cx ? w - cx : cx;
  const int32_t dyMax = h - cy > cy ? h - cy : cy;
  s->N = static_cast<int64_t>(std::ceil(
      std::sqrt(static_cast<double>(dxMax) * dxMax + static_cast<double>(dyMax) * dyMax)));
  if (!s->table.Alloc(static_cast<size_t>(s->N), __LINE__)) return STATUS_NO_MEMORY;
  BuildBendTable(s->table, s->N, s->bendValues, s->count, s->magnitude);
  // The colour's gray step looks at ColorOrder 2 only, so an 8-bit gray bitmap still holds three
  // different components here; a one-channel row is painted with their gray level.
  if (f.channels == 1) {
    const uint32_t level = (2 * s->fill.r + 5 * s->fill.g + s->fill.b) / 8;
    s->fill.r = s->fill.g = s->fill.b = level;
  }
  // Counted in 64 bits: the worker limits it to the rectangle's height.
  *windowRows = 2 * static_cast<int64_t>(s->magnitude) + 1;
  return STATUS_OK;
}

template <class T>
void RadBendRowT(const RadBendState& s, const RowWindowFrame& f, const RowWindowRow& row) {
  const double* D = s.table;
  const int64_t N = s.N;
  RadialRemapRow<T>(f, row, s.fill, [&](int32_t dx, int32_t dy, double* rho, double* theta) {
    const double r = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
    int64_t i = static_cast<int64_t>(r);
    if (i > N - 1) i = N - 1;
    const double fr = r - static_cast<double>(i);
    *theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    const double d = i + 1 < N ? D[i] * (1 - fr) + D[i + 1] * fr : D[N - 1];
    *rho = r + d;
    return RadialStep::MoveGuarded;
  });
}

void RadBendRow(void* user, const RowWindowFrame& f, const RowWindowRow& row) {
  const auto& s = *static_cast<const RadBendState*>(user);
  if (f.bits == 16)
    RadBendRowT<uint16_t>(s, f, row);
  else
    RadBendRowT<uint8_t>(s, f, row);
}

int32_t RadBendWorker(BitmapRecord* bitmap, uint32_t magnitude, const int32_t* bendValues,
                      int32_t count, int32_t fillMode, const Rgb& color, bool noPassThrough,
                      POINT center) {
  RadBendState state;
  state.magnitude = magnitude;
  state.bendValues = bendValues;
  state.count = count;
  state.fill = MakeRadialFill(center, fillMode, noPassThrough, color);
  state.fill.fullRowFromTop = true;

  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = RadBendPrepare;
  job.row = RadBendRow;
  job.parallelRows = true;
  job.testBitmap = false;
  job.trackedOutputRow = false;
  return RunRowWindow(bitmap, job);
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_FreeRadBendBitmap(BitmapRecord* bitmap,
                                                           const int32_t* bendValues, int32_t count,
                                                           uint32_t magnitude, POINT center,
                                                           COLORREF color, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (count == 0) return STATUS_BAD_PARAMETER;
  if (magnitude == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }
  // From here on the curve is read: there is none through a null pointer or a negative count.
  if (count < 0 || !bendValues) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  const Rgb rgb = ColorRuleA(bitmap, color, GrayStep::ColorOrderGray);
  if ((flags & 0xF0) != 0 && (flags & 0xF0) != 0x10) return STATUS_BAD_PARAMETER;
  const uint32_t fillMode = flags & 0x0F;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;

  return RadBendWorker(bitmap, magnitude, bendValues, count, static_cast<int32_t>(fillMode), rgb,
                       (flags & 0x10) != 0, center);
}
