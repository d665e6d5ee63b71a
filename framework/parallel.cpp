// Rows in parallel on OpenMP threads (see parallel.h).
//
// Why OpenMP composes with hosts that thread themselves: the library's default is one thread, and
// then no parallel region is ever entered, so a host that says nothing gets no threads from us at
// all. A call made from inside a host's own active OpenMP region runs on the calling thread (no
// nested teams). A host that calls effects from several threads of its own gets one team per
// calling thread, each calling thread the master of its team and the only one that hears its
// progress; such a host keeps the count at 1 or shares the cores out itself. Teams are the
// runtime's, kept between calls, so a run costs no thread creation after the first.
#include "framework/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <signal.h>
#endif

#include "pxfx/host.h"

namespace pxfx {
namespace {

// 1: the sequential behaviour until the host asks for more; 0: every core.
std::atomic<int32_t> requestedThreads{1};

// How many finished rows the workers may run ahead of the progress the calling thread has
// reported, per thread: it bounds the rows computed after a stop answer while keeping the workers
// from waiting on the calling thread's own, possibly slower, rows.
constexpr int32_t kRowsAheadPerThread = 16;

// Rows per run handed to a thread in rows mode: small enough to balance uneven rows, large enough
// that taking a run costs nothing beside computing it.
int32_t RunLength(int64_t rows, int32_t threads) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(rows / (16 * static_cast<int64_t>(threads)), 1, 16));
}

// The runtime's worker threads take none of the host's asynchronous signals (interrupts,
// terminations, timers, job control), so its handlers run on its own threads as they would
// without ours: a handler that ends the process, or a host that stops itself and is resumed,
// sees the same thing at every thread count. New workers inherit the mask from the calling
// thread, which holds the signals back only while the team starts; workers the runtime made
// for someone else mask them on their first run.
struct HostSignals {
#if defined(__unix__) || defined(__APPLE__)
  sigset_t set, caller;
  HostSignals() {
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGCHLD, SIGWINCH,
                  SIGTSTP, SIGCONT})
      sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &caller);
  }
  void RestoreCaller() { pthread_sigmask(SIG_SETMASK, &caller, nullptr); }
  void KeepOffWorker() {
    thread_local bool done = false;
    if (done) return;
    done = true;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
  }
#else
  void RestoreCaller() {}
  void KeepOffWorker() {}
#endif
};

int32_t Sequential(RowAccess* ctx, int32_t top, int32_t bottom, int32_t slots, BandMode mode,
                   void* user, BandPrimeFn prime, BandRowFn row) {
  const int32_t bands = mode == BandMode::Bands ? slots : 1;
  if (prime) {
    for (int32_t b = 0; b < bands; ++b) {
      const BandRows r = RowsOfBand(top, bottom, bands, b);
      const int32_t status = prime(user, b, r.first, r.last);
      if (status != STATUS_OK) return status;
    }
  }
  for (int32_t b = 0; b < bands; ++b) {
    const BandRows r = RowsOfBand(top, bottom, bands, b);
    for (int32_t y = r.first; y < r.last; ++y) {
      int32_t status = row(user, b, y);
      if (status != STATUS_OK) return status;
      status = AdvancePassProgress(ctx, 1);
      if (status != STATUS_OK) return status;
    }
  }
  return STATUS_OK;
}

}  // namespace

int32_t WorkerThreads() {
#ifdef _OPENMP
  if (omp_in_parallel()) return 1;
  int32_t n = requestedThreads.load(std::memory_order_relaxed);
  if (n == 0) n = omp_get_num_procs();
  return std::clamp(n, 1, kMaxBands);
#else
  return 1;
#endif
}

int32_t RowBands(int64_t rows) {
  const int64_t threads = WorkerThreads();
  return static_cast<int32_t>(std::max<int64_t>(1, std::min(threads, rows)));
}

BandRows RowsOfBand(int32_t top, int32_t bottom, int32_t bands, int32_t band) {
  const int64_t rows = std::max<int64_t>(0, static_cast<int64_t>(bottom) - top);
  const int64_t n = std::max<int32_t>(bands, 1);
  return {static_cast<int32_t>(top + rows * band / n),
          static_cast<int32_t>(top + rows * (band + 1) / n)};
}

int32_t RunBands(RowAccess* ctx, int32_t top, int32_t bottom, int32_t slots, BandMode mode,
                 void* user, BandPrimeFn prime, BandRowFn row) {
  if (!row) return STATUS_BAD_PARAMETER;
  slots = std::clamp(slots, 1, kMaxBands);
  // More threads than cores only take turns; the slots (and so the bands) stay as asked, and a
  // smaller team shares them out.
  int32_t threads = std::min(WorkerThreads(), slots);
#ifdef _OPENMP
  threads = std::min(threads, omp_get_num_procs());
#endif
  if (threads <= 1 || bottom <= top)
    return Sequential(ctx, top, bottom, slots, mode, user, prime, row);
#ifdef _OPENMP
  const bool banded = mode == BandMode::Bands;
  const int64_t rows = static_cast<int64_t>(bottom) - top;
  const int32_t run = banded ? 0 : RunLength(rows, threads);
  // Work items: the bands, or runs of `run` rows; threads take them in order as they come free.
  const int32_t items = banded ? slots : static_cast<int32_t>((rows + run - 1) / run);
  std::atomic<int32_t> nextItem{0};
  std::atomic<int32_t> finished{0};  // rows computed and stored
  std::atomic<int32_t> reported{0};  // of those, steps the calling thread has taken
  std::atomic<int32_t> idle{0};      // threads with nothing left to take
  std::atomic<bool> stop{false};
  std::atomic<int32_t> failure{STATUS_OK};  // the first row or prime error
  int32_t answer = STATUS_OK;

  auto fail = [&](int32_t status) {
    int32_t expected = STATUS_OK;
    failure.compare_exchange_strong(expected, status);
    stop.store(true, std::memory_order_relaxed);
  };
  // The calling thread's part: one pass step per finished row, in whatever order rows finish;
  // the step's arithmetic depends only on how many were taken.
  auto report = [&] {
    const int32_t done = finished.load(std::memory_order_acquire);
    int32_t taken = reported.load(std::memory_order_relaxed);
    while (taken < done && answer == STATUS_OK) {
      ++taken;
      answer = AdvancePassProgress(ctx, 1);
      if (answer != STATUS_OK) stop.store(true, std::memory_order_relaxed);
    }
    reported.store(taken, std::memory_order_release);
  };

  HostSignals signals;
#pragma omp parallel num_threads(threads)
  {
    const int32_t tid = omp_get_thread_num();
    const int32_t team = omp_get_num_threads();
    if (tid == 0)
      signals.RestoreCaller();
    else
      signals.KeepOffWorker();
    const int32_t ahead = kRowsAheadPerThread * team;
    if (prime) {
#pragma omp for schedule(dynamic, 1)
      for (int32_t b = 0; b < slots; ++b) {
        if (stop.load(std::memory_order_relaxed)) continue;
        const BandRows r = RowsOfBand(top, bottom, slots, b);
        const int32_t status = prime(user, b, r.first, r.last);
        if (status != STATUS_OK) fail(status);
      }
    }
    while (!stop.load(std::memory_order_relaxed)) {
      const int32_t item = nextItem.fetch_add(1, std::memory_order_relaxed);
      if (item >= items) break;
      BandRows r;
      if (banded) {
        r = RowsOfBand(top, bottom, slots, item);
      } else {
        r.first = static_cast<int32_t>(top + static_cast<int64_t>(item) * run);
        r.last =
            static_cast<int32_t>(std::min<int64_t>(bottom, static_cast<int64_t>(r.first) + run));
      }
      const int32_t slot = banded ? item : tid;
      for (int32_t y = r.first; y < r.last; ++y) {
        // Workers keep within `ahead` rows of the progress reported, so a stop answer finds
        // only a bounded number of rows done after it.
        if (tid != 0) {
          while (finished.load(std::memory_order_relaxed) -
                         reported.load(std::memory_order_acquire) >=
                     ahead &&
                 !stop.load(std::memory_order_relaxed))
            std::this_thread::yield();
        }
        if (stop.load(std::memory_order_relaxed)) break;
        const int32_t status = row(user, slot, y);
        if (status != STATUS_OK) {
          fail(status);
          break;
        }
        finished.fetch_add(1, std::memory_order_release);
        if (tid == 0) report();
      }
    }
    if (tid == 0) {
      while (idle.load(std::memory_order_acquire) < team - 1) {
        report();
        std::this_thread::yield();
      }
      report();
    } else {
      idle.fetch_add(1, std::memory_order_release);
    }
  }
  if (answer != STATUS_OK) return answer;
  return failure.load();
#else
  return Sequential(ctx, top, bottom, slots, mode, user, prime, row);
#endif
}

}  // namespace pxfx

extern "C" PXFX_API int32_t PXFX_CALL PxSetThreadCount(int32_t threads) {
  if (threads < 0) return STATUS_BAD_PARAMETER;
  pxfx::requestedThreads.store(threads, std::memory_order_relaxed);
  return STATUS_OK;
}

extern "C" PXFX_API int32_t PXFX_CALL PxGetThreadCount(void) {
#ifdef _OPENMP
  const int32_t n = pxfx::requestedThreads.load(std::memory_order_relaxed);
  return std::clamp(n == 0 ? omp_get_num_procs() : n, 1, pxfx::kMaxBands);
#else
  return 1;
#endif
}
