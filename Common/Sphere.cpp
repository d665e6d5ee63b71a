// Spherize: the inside of the ellipse inscribed in the processed rectangle is mapped onto a
// sphere about a centre point. A positive amount (hundredths, up to 500) bulges the picture out
// of the centre by an arc-sine law, a negative one pinches it by a sine law; pixels outside the
// ellipse keep their values, and a source point off the rectangle takes the fill colour, the
// nearest edge pixel or nothing (fill modes 0, 1, 2). A degenerate ellipse (a rectangle at most
// two pixels across, where the radius at the centre is 0) leaves its centre pixel unchanged.
//
// This file also holds the bilinear samplers every geometric effect uses and the row-window
// worker shared by the effects whose sources lie within a few rows of their target: the worker
// keeps only a window of rows about the current one when the largest vertical displacement is
// small, and the whole rectangle otherwise.
#include "Common/Sphere.h"

#include <cmath>
#include <cstdint>

#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Sphere";

// ---- spherize -------------------------------------------------------------------------------

struct SpherizeState {
  SpherizeArgs args;
  SphereShape shape;
  RadialFill fill{};
};

int32_t SpherizePrepare(void* user, const RowWindowFrame& f, int64_t* windowRows) {
  auto* s = static_cast<SpherizeState*>(user);
  *windowRows = PrepareSphereShape(f.rect, s->args.amount, &s->shape);
  return STATUS_OK;
}

template <class T>
void SpherizeRowT(const SpherizeState& s, const RowWindowFrame& f, const RowWindowRow& row) {
  const bool bulge = s.args.amount > 0;
  RadialRemapRow<T>(f, row, s.fill, [&](int32_t dx, int32_t dy, double* rho, double* theta) {
    const EllipseRay ray = RayInEllipse(dx, dy, s.shape.hw2, s.shape.hh2);
    if (ray.r > ray.R) return RadialStep::Keep;
    // Only the centre of a degenerate ellipse gets here with R = 0, where r / R is 0 / 0.
    if (!(ray.R > 0.0)) return RadialStep::Keep;
    *theta = ray.theta;
    return SphereLaw(bulge, s.shape.k, ray.r, ray.R, rho);
  });
}

void SpherizeRow(void* user, const RowWindowFrame& f, const RowWindowRow& row) {
  const auto& s = *static_cast<const SpherizeState*>(user);
  if (f.bits == 16)
    SpherizeRowT<uint16_t>(s, f, row);
  else
    SpherizeRowT<uint8_t>(s, f, row);
}

}  // namespace

// ---- samplers -------------------------------------------------------------------------------

void Sample8(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint8_t* out, double x,
             double y) {
  sampler::Bilinear<uint8_t>(rows, n, w, c, out, x, y);
}

void Sample16(uint16_t* const* rows, int32_t n, int32_t w, int32_t c, uint16_t* out, double x,
              double y) {
  sampler::Bilinear<uint16_t>(rows, n, w, c, out, x, y);
}

void Sample16(uint8_t* const* rows, int32_t n, int32_t w, int32_t c, uint16_t* out, double x,
              double y) {
  sampler::Bilinear<uint16_t>(rows, n, w, c, out, x, y);
}

// ---- the row-window worker ------------------------------------------------------------------

int64_t SphereWindowRows(const RECT& rect, double k) {
  const int32_t hw = (rect.right - rect.left - 1) / 2;
  const int32_t hh = (rect.bottom - rect.top - 1) / 2;
  const double reach =
      0.44 * k * std::sqrt(static_cast<double>(hw) * hw + static_cast<double>(hh) * hh);
  const int64_t rows = static_cast<int64_t>(rect.bottom) - rect.top;
  return reach >= static_cast<double>(rows) ? rows : 3 + static_cast<int64_t>(reach);
}

int64_t PrepareSphereShape(const RECT& rect, int32_t amount, SphereShape* shape) {
  const int32_t hw = (rect.right - rect.left - 1) / 2;
  const int32_t hh = (rect.bottom - rect.top - 1) / 2;
  shape->hw2 = static_cast<double>(hw) * hw;
  shape->hh2 = static_cast<double>(hh) * hh;
  shape->k = std::abs(amount) / 100.0;
  return SphereWindowRows(rect, shape->k);
}

int32_t RunRowWindow(BitmapRecord* bitmap, const RowWindowJob& job) {
  if (!job.prepare || !job.row) return STATUS_BAD_PARAMETER;
  if (job.testBitmap && (!bitmap || !IsAllocated(bitmap))) return STATUS_BAD_BITMAP;
  const char* file = job.file ? job.file : kFile;

  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;

  RowWindowFrame f{};
  f.ctx = access;
  f.bits = RowBitsPerChannel(access);
  f.channels = RowChannels(access);
  f.rowBytes = RowBytes(access);
  f.width = bitmap->Width;
  f.height = bitmap->Height;
  f.rect = RegionRect(bitmap);
  const int32_t top = f.rect.top;
  const int32_t bottom = f.rect.bottom;
  const int32_t rows = bottom - top;

  int64_t window = 1;
  status = job.prepare(job.user, f, &window);
  if (status != STATUS_OK) return status;
  // Every export refuses an empty rectangle before it gets here.
  if (rows <= 0 || f.rect.right <= f.rect.left) return STATUS_OK;

  if (window < 1) window = 1;
  if (job.limitToRect && window > rows) window = rows;
  bool full = job.limitToRect && window == rows;
  if (job.mode == WindowMode::Full) {
    window = rows;
    full = true;
  } else if (job.mode == WindowMode::Sliding) {
    full = false;
  }
  const int64_t half = window / 2;
  const int64_t ringRows = full ? rows : 2 * half + 1;
  // Only a window without the rectangle's limit can get here; no allocation could hold it.
  if (ringRows > INT32_MAX / 2) return STATUS_NO_MEMORY;
  const int32_t ringSize = static_cast<int32_t>(ringRows);

  // Four bytes of slack per channel, whatever the depth: the samplers clamp to the last column,
  // so no row routine reads past RowBytes.
  const size_t bytes = static_cast<size_t>(f.rowBytes) + 4u * static_cast<size_t>(f.channels);
  TrackedRows ring(file);
  if (!ring.Alloc(static_cast<size_t>(ringSize), bytes, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> view(file);
  if (!view.Alloc(static_cast<size_t>(ringSize), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(view, 0, static_cast<size_t>(ringSize) * sizeof(uint8_t*));
  Tracked<uint8_t> out(file);
  if (job.trackedOutputRow) {
    if (!out.Alloc(bytes, __LINE__)) return STATUS_NO_MEMORY;
    FillBytes(out, 0, bytes);
  } else {
    if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
    FillBytes(out, 0, static_cast<size_t>(f.rowBytes));
  }

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  RowWindowRow row{};
  // The samplers see the window's W rows; an even W leaves the ring's newest row unseen.
  row.viewRows = full ? ringSize : static_cast<int32_t>(window);
  row.out = out;
  row.full = full;

  if (full) {
    for (int32_t i = 0; i < rows; ++i) {
      status = ReadRow(access, ring[i], top + i, 0, 0);
      if (status != STATUS_OK) return status;
    }
    row.view = ring.get();
    for (int32_t y = top; y < bottom; ++y) {
      status = ReadRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      row.rowIndex = y - top;
      row.y = y;
      job.row(job.user, f, row);
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
  }

  // Sliding: row `next` is read half a window ahead of the row written, so every source row is
  // read before its own row is written back.
  const int64_t lowest = job.clampToTop ? top : 0;
  const int64_t highest = f.height - 1;
  row.view = view.get();
  row.rowIndex = static_cast<int32_t>(half);
  int64_t next = top - half;
  int32_t y = top;
  int32_t fill = 0;
  int32_t oldest = 0;
  while (y < bottom) {
    int64_t source = next;
    if (source < lowest) source = lowest;
    if (source > highest) source = highest;
    status = ReadRow(access, ring[fill], static_cast<int32_t>(source), 0, 0);
    if (status != STATUS_OK) return status;
    if (++fill == ringSize) fill = 0;
    ++next;
    if (next >= top + half + 1) {
      status = ReadRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      RotateRows(ringSize, oldest, ring.get(), view);
      row.y = y;
      job.row(job.user, f, row);
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      ++y;
      if (++oldest == ringSize) oldest = 0;
    }
  }
  return STATUS_OK;
}

// ---- spherize worker ------------------------------------------------------------------------

int32_t SpherizeWorker(BitmapRecord* bitmap, const SpherizeArgs& args, WindowMode mode) {
  SpherizeState state;
  state.args = args;
  state.fill = MakeRadialFill(args.center, args.fillMode, args.noPassThrough, args.color);

  RowWindowJob job;
  job.file = kFile;
  job.user = &state;
  job.prepare = SpherizePrepare;
  job.row = SpherizeRow;
  job.testBitmap = true;
  job.trackedOutputRow = true;
  job.mode = mode;
  return RunRowWindow(bitmap, job);
}

}  // namespace pxfx

// ---- export ---------------------------------------------------------------------------------

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_SpherizeBitmap(BitmapRecord* bitmap, int32_t amount,
                                                        POINT center, COLORREF color,
                                                        uint32_t flags) {
  if (!bitmap || !IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (amount > 500 || amount < -500) return STATUS_OUT_OF_RANGE;
  if (amount == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }

  PerspectiveGuard perspective(bitmap, 1);
  const RECT rect = RegionRect(bitmap);
  if (IsRectEmpty(rect)) return STATUS_EMPTY_RECT;
  if (!CenterInRect(rect, center)) return STATUS_OUT_OF_RANGE;
  const Rgb rgb = ColorRuleA(bitmap, color);
  if ((flags & 0xF0) != 0 && (flags & 0xF0) != 0x10) return STATUS_BAD_PARAMETER;
  const uint32_t fillMode = flags & 0x0F;
  if (fillMode > 2) return STATUS_BAD_PARAMETER;

  SpherizeArgs args;
  args.amount = amount;
  args.fillMode = static_cast<int32_t>(fillMode);
  args.color = rgb;
  args.noPassThrough = (flags & 0x10) != 0;
  args.center = center;
  return SpherizeWorker(bitmap, args);
}
