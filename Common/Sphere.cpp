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

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/parallel.h"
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
  const int64_t lowest = job.clampToTop ? top : 0;
  const int64_t highest = f.height - 1;

  // In parallel (framework/parallel.h) the full mode and a sliding window too tall for bands
  // share one copy of the rows they read, each thread with its own output row (and view); a
  // shorter sliding window runs in bands, each with its own ring, view, output row and the apron
  // of rows below its last one that the next band writes. Slot 0 uses the buffers a sequential
  // run allocates, so one thread allocates exactly as before.
  const int32_t threads = job.parallelRows ? RowBands(rows) : 1;
  int32_t bands = 1;
  bool shared = full;  // sliding views over one copy of the rows
  int64_t copyFirst = top, copyRows = rows;
  if (threads > 1 && !full) {
    copyFirst = std::max<int64_t>(lowest, top - half);
    copyRows = std::min<int64_t>(highest, static_cast<int64_t>(bottom) - 1 + half) - copyFirst + 1;
    const int64_t perBand = ringRows + half;
    // More bands than threads balance rows of uneven cost, while they take less than the copy.
    bands = static_cast<int32_t>(std::min<int64_t>({rows, 4 * static_cast<int64_t>(threads), kMaxBands}));
    while (bands > threads && bands * perBand > copyRows) bands = std::max(threads, bands / 2);
    shared = bands * perBand > copyRows;
    if (shared) bands = 1;
  }
  const int32_t slots = shared ? threads : bands;
  const int32_t heldRows = shared && !full ? static_cast<int32_t>(copyRows) : ringSize;

  TrackedRows ring(file);
  if (!ring.Alloc(static_cast<size_t>(heldRows), bytes, __LINE__)) return STATUS_NO_MEMORY;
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
  const int32_t extra = slots - 1;
  const size_t outBytes = static_cast<size_t>(f.rowBytes) +
                          4u * static_cast<size_t>(f.channels) * static_cast<size_t>(f.bits / 8);
  TrackedRows extraOut(file), extraRing(file), aprons(file);
  Tracked<uint8_t*> extraView(file);
  if (extra > 0) {
    if (!extraOut.Alloc(static_cast<size_t>(extra), outBytes, __LINE__)) return STATUS_NO_MEMORY;
    if (!full) {
      const size_t views = static_cast<size_t>(extra) * static_cast<size_t>(ringSize);
      if (!extraView.Alloc(views, __LINE__)) return STATUS_NO_MEMORY;
      FillBytes(extraView, 0, views * sizeof(uint8_t*));
      if (!shared) {
        if (!extraRing.Alloc(views, bytes, __LINE__)) return STATUS_NO_MEMORY;
        if (half > 0 &&
            !aprons.Alloc(static_cast<size_t>(bands) * static_cast<size_t>(half), bytes, __LINE__))
          return STATUS_NO_MEMORY;
      }
    }
  }

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  // The samplers see the window's W rows; an even W leaves the ring's newest row unseen.
  const int32_t viewRows = full ? ringSize : static_cast<int32_t>(window);
  auto outOf = [&](int32_t slot) {
    return slot == 0 ? out.get() : extraOut[static_cast<size_t>(slot - 1)];
  };
  auto viewOf = [&](int32_t slot) {
    return slot == 0
               ? view.get()
               : extraView.get() + static_cast<size_t>(slot - 1) * static_cast<size_t>(ringSize);
  };
  // Window position p is read as bitmap row max(lowest, min(highest, p)).
  auto source = [&](int64_t position) {
    return static_cast<int32_t>(position < lowest ? lowest
                                                  : (position > highest ? highest : position));
  };

  if (shared) {
    for (int32_t i = 0; i < heldRows; ++i) {
      status =
          ReadRow(access, ring[static_cast<size_t>(i)], static_cast<int32_t>(copyFirst + i), 0, 0);
      if (status != STATUS_OK) return status;
    }
    return ForEachRow(access, top, bottom, slots, [&](int32_t slot, int32_t y) {
      RowWindowRow row{};
      row.viewRows = viewRows;
      row.full = full;
      row.out = outOf(slot);
      const int32_t s = ReadRow(access, row.out, y, 0, 0);
      if (s != STATUS_OK) return s;
      if (full) {
        row.view = ring.get();
        row.rowIndex = y - top;
      } else {
        // The window the ring would hold, oldest row first, straight from the copy.
        uint8_t** v = viewOf(slot);
        for (int32_t i = 0; i < ringSize; ++i)
          v[i] = ring[static_cast<size_t>(source(static_cast<int64_t>(y) - half + i) - copyFirst)];
        row.view = v;
        row.rowIndex = static_cast<int32_t>(half);
      }
      row.y = y;
      job.row(job.user, f, row);
      return StoreRow(access, row.out, y);
    });
  }

  // Sliding: the window about output row y holds positions y - half .. y + half. A band reads
  // the positions before its first output row, and those past its last row, before any band
  // writes; the rest are its own rows, each read before it is written back.
  struct Slide {
    uint8_t** ring;
    uint8_t** view;
    BandApron apron;
    int32_t fill, oldest;
  };
  Slide slides[kMaxBands];
  for (int32_t b = 0; b < bands; ++b) {
    Slide& sl = slides[b];
    sl.ring = b == 0 ? ring.get()
                     : extraRing.get() + static_cast<size_t>(b - 1) * static_cast<size_t>(ringSize);
    sl.view = viewOf(b);
    sl.apron.rows = half > 0 && extra > 0
                        ? aprons.get() + static_cast<size_t>(b) * static_cast<size_t>(half)
                        : nullptr;
    sl.fill = sl.oldest = 0;
  }
  auto prime = [&](int32_t band, int32_t first, int32_t last) {
    Slide& sl = slides[band];
    for (int64_t p = first - half; p < first + half; ++p) {
      const int32_t s = ReadRow(access, sl.ring[sl.fill++], source(p), 0, 0);
      if (s != STATUS_OK) return s;
    }
    if (sl.apron.rows) {
      sl.apron.first = std::max<int64_t>(last, first + half);
      sl.apron.count = static_cast<int32_t>(last + half - sl.apron.first);
      for (int32_t i = 0; i < sl.apron.count; ++i) {
        const int32_t s = ReadRow(access, sl.apron.rows[i], source(sl.apron.first + i), 0, 0);
        if (s != STATUS_OK) return s;
      }
    }
    return STATUS_OK;
  };
  auto compute = [&](int32_t band, int32_t y) {
    Slide& sl = slides[band];
    const int64_t p = static_cast<int64_t>(y) + half;
    int32_t s = STATUS_OK;
    if (sl.apron.Holds(p))
      CopyBytes(sl.ring[sl.fill], sl.apron.Row(p), bytes);
    else
      s = ReadRow(access, sl.ring[sl.fill], source(p), 0, 0);
    if (s != STATUS_OK) return s;
    if (++sl.fill == ringSize) sl.fill = 0;
    RowWindowRow row{};
    row.viewRows = viewRows;
    row.full = false;
    row.view = sl.view;
    row.rowIndex = static_cast<int32_t>(half);
    row.out = outOf(band);
    s = ReadRow(access, row.out, y, 0, 0);
    if (s != STATUS_OK) return s;
    RotateRows(ringSize, sl.oldest, sl.ring, sl.view);
    row.y = y;
    job.row(job.user, f, row);
    if (++sl.oldest == ringSize) sl.oldest = 0;
    return StoreRow(access, row.out, y);
  };
  return ForEachBandRow(access, top, bottom, bands, prime, compute);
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
  job.parallelRows = true;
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
