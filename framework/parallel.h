// Rows in parallel: the host's thread count, bands of rows, and the runner that computes bands on
// OpenMP threads while the calling thread reports progress.
//
// The bytes never depend on the thread count. Each band is a run of consecutive rows computed in
// order by one thread with its own buffers (allocated by the effect on the calling thread before
// the run, through the tracker, one set per band), every row only from the picture as it was
// before the pass. Rows are stored with StoreRow; the runner advances the pass on the calling
// thread once per finished row, so the host's callback hears the same percentages as in a
// sequential run, never going backwards and ending where that run ends. An answer other than 1
// stops every band before its next row (at most one row per thread after the answer) and comes
// back as the runner's result.
//
// Adopting it in a row loop of the form
//
//   for (y = top; y < bottom; ++y) { ReadRow(ctx, out, y); ...compute...; WriteRow(ctx, out, y); }
//
// takes a few lines:
//
//   const int32_t slots = RowBands(bottom - top);    // one per thread
//   SlotRows outs(kFile, out);                       // out: the sequential loop's row buffer
//   if (!outs.Alloc(slots, RowBufferBytes(ctx), __LINE__)) return STATUS_NO_MEMORY;
//   ... BeginPass ...
//   return ForEachRow(ctx, top, bottom, slots, [&](int32_t slot, int32_t y) {
//     uint8_t* out = outs[slot];
//     int32_t status = ReadRow(ctx, out, y, 0, 0);
//     if (status != STATUS_OK) return status;
//     ...compute row y into out, reading only shared, unchanging state...
//     return StoreRow(ctx, out, y);
//   });
//
// Keep a slot's state in that slot's buffers (never in a shared scratch row), draw nothing from
// the generator inside the body (its draw order would depend on the threads: keep such loops
// sequential), and keep slot 0's buffers the ones the sequential loop used, so a run at one
// thread allocates exactly as before. A sliding window uses ForEachBandRow: each band has its own
// window and reads, in the `prime` step, every row its window needs that another band writes
// (BandApron).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/framework.h"
#include "imageutil/imageutil.h"

namespace pxfx {

// The most bands a run splits into; more threads than this share them.
constexpr int32_t kMaxBands = 256;

// The threads an effect may use now: the host's count (1 until it sets one; 0 means every core),
// and 1 when the call is made from inside a parallel region of the host's own.
int32_t WorkerThreads();

// Slots for `rows` rows: one per worker thread, never more than rows, at least 1.
int32_t RowBands(int64_t rows);

// Rows [first, last) of band `band` when rows top .. bottom - 1 are split into `bands` runs of
// nearly equal length, top to bottom.
struct BandRows {
  int32_t first, last;
};
BandRows RowsOfBand(int32_t top, int32_t bottom, int32_t bands, int32_t band);

// row(user, slot, y) computes and stores row y; slot picks the buffers it may use (below).
// prime(user, band, first, last): once per band before any row is computed (every band is
// primed before any row starts); may be null. Either answering other than 1 ends the run with
// that status.
using BandPrimeFn = int32_t (*)(void* user, int32_t band, int32_t first, int32_t last);
using BandRowFn = int32_t (*)(void* user, int32_t slot, int32_t y);

enum class BandMode {
  // `slots` contiguous bands (RowsOfBand), each computed top to bottom by one thread; the slot is
  // the band. For state that runs down a band: a sliding window.
  Bands,
  // Rows handed out in small runs to whichever thread is free (so uneven rows balance); the slot
  // is the thread, 0 .. slots - 1. For rows that need only scratch buffers.
  Rows,
};

// Computes rows top .. bottom - 1 and advances ctx's pass (if ctx is not null) once per finished
// row. With one slot or one thread everything runs on the calling thread in row order: each row,
// then its step, exactly as a sequential loop of WriteRow would.
int32_t RunBands(RowAccess* ctx, int32_t top, int32_t bottom, int32_t slots, BandMode mode,
                 void* user, BandPrimeFn prime, BandRowFn row);

// Rows mode with a lambda: row(slot, y) -> status.
template <class Row>
int32_t ForEachRow(RowAccess* ctx, int32_t top, int32_t bottom, int32_t slots, Row&& row) {
  using R = std::remove_reference_t<Row>;
  auto call = [](void* u, int32_t slot, int32_t y) -> int32_t {
    return (*static_cast<R*>(u))(slot, y);
  };
  return RunBands(ctx, top, bottom, slots, BandMode::Rows,
                  const_cast<void*>(static_cast<const void*>(&row)), nullptr, call);
}

// Bands mode with lambdas: prime(band, first, last) -> status, row(band, y) -> status.
template <class Prime, class Row>
int32_t ForEachBandRow(RowAccess* ctx, int32_t top, int32_t bottom, int32_t bands, Prime&& prime,
                       Row&& row) {
  struct Pair {
    std::remove_reference_t<Prime>* prime;
    std::remove_reference_t<Row>* row;
  } pair{&prime, &row};
  auto callPrime = [](void* u, int32_t band, int32_t first, int32_t last) -> int32_t {
    return (*static_cast<Pair*>(u)->prime)(band, first, last);
  };
  auto callRow = [](void* u, int32_t band, int32_t y) -> int32_t {
    return (*static_cast<Pair*>(u)->row)(band, y);
  };
  return RunBands(ctx, top, bottom, bands, BandMode::Bands, &pair, callPrime, callRow);
}

// A row buffer for each slot: slot 0 is the buffer the sequential loop has always used, slots 1
// and up are tracked rows of their own, cleared, allocated only when there are several slots.
class SlotRows {
 public:
  SlotRows(const char* file, uint8_t* first) : first_(first), extra_(file) {}
  bool Alloc(int32_t slots, size_t bytes, int line) {
    return slots <= 1 || extra_.Alloc(static_cast<size_t>(slots - 1), bytes, line);
  }
  uint8_t* operator[](int32_t slot) const {
    return slot == 0 ? first_ : extra_[static_cast<size_t>(slot - 1)];
  }

 private:
  uint8_t* first_;
  TrackedRows extra_;
};

// The rows of a sliding window that lie beyond its band's last row: another band writes them, so
// the band reads them in its prime step and takes them from here when its window reaches them.
// Window position p (unclamped, the way the window counts its rows) is held in rows[p - first]
// for first <= p < first + count.
struct BandApron {
  uint8_t* const* rows = nullptr;
  int64_t first = 0;
  int32_t count = 0;
  size_t bytes = 0;
  bool Holds(int64_t position) const { return position >= first && position < first + count; }
  uint8_t* Row(int64_t position) const { return rows[position - first]; }
};

}  // namespace pxfx
