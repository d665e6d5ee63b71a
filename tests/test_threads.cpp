// Rows in parallel: every catalog entry gives the same bytes, status and progress at 1, 2 and 7
// threads, over every format, a region and a turned view; every allocation failing in turn and a
// stop at every step behave at several thread counts as they do at one; sliding windows of every
// size against the sequential run; and the thread count's own rules.
#include <gtest/gtest.h>
#include <omp.h>

#ifdef __linux__
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#endif

#include <string>
#include <thread>
#include <vector>

#include "pxfx/catalog.h"
#include "support/bitmaps.h"

using pxtest::AllFormats;
using pxtest::Format;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

namespace {

// Restores the library's default of one thread when a test ends, whatever it set.
struct ThreadCount {
  explicit ThreadCount(int32_t n) { Set(n); }
  ~ThreadCount() { PxSetThreadCount(1); }
  void Set(int32_t n) { EXPECT_EQ(PxSetThreadCount(n), STATUS_OK); }
};

struct Outcome {
  int32_t status;
  std::vector<uint8_t> bytes;
  std::vector<int32_t> percents;
};

// One parameter set by name on top of the defaults.
struct Override {
  const char* name;
  int64_t value;
};

int32_t InvokeWith(const PxEffectInfo& e, BitmapRecord* b, const std::vector<Override>& overrides) {
  std::vector<PxParamValue> values(static_cast<size_t>(e.paramCount) + 1);
  PxDefaultValues(&e, b, values.data());
  for (const Override& o : overrides)
    for (int32_t i = 0; i < e.paramCount; ++i)
      if (std::string(e.params[i].name) == o.name) values[static_cast<size_t>(i)].value = o.value;
  PxSeedRandom(12345);
  PxPinCalendarClock(1, 777);
  const int32_t status = e.invoke(b, values.data());
  PxPinCalendarClock(0, 0);
  return status;
}

enum class Shape { Plain, Region, TurnedRegion };

// `alone`: no other call runs at the same time, so the progress and the tracker's live blocks
// are this call's own.
Outcome RunOnce(const PxEffectInfo& e, const Format& f, int32_t w, int32_t h, Shape shape,
                const std::vector<Override>& overrides = {}, bool alone = true) {
  TestBitmap b(w, h, f);
  b.FillPattern(7);
  if (shape != Shape::Plain) {
    const RECT r{w / 7, h / 5, w - w / 6, h - h / 9};
    EXPECT_EQ(PxSetRegionEllipse(b.get(), &r), STATUS_OK);
  }
  if (shape == Shape::TurnedRegion) {
    EXPECT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
  }
  Outcome out;
  if (!alone) {
    out.status = InvokeWith(e, b.get(), overrides);
    out.bytes = b.Snapshot();
    return out;
  }
  LeakCheck leaks;
  {
    ProgressRecorder progress;
    out.status = InvokeWith(e, b.get(), overrides);
    out.percents = progress.percents();
  }
  EXPECT_EQ(leaks.NewBlocks(), "");
  out.bytes = b.Snapshot();
  return out;
}

void ExpectSame(const Outcome& one, const Outcome& many, const std::string& what) {
  EXPECT_EQ(many.status, one.status) << what;
  EXPECT_EQ(many.percents, one.percents) << what;
  EXPECT_TRUE(many.bytes == one.bytes) << what << ": the bytes differ from the one-thread run";
}

class Threads : public ::testing::TestWithParam<int> {
 protected:
  const PxEffectInfo& effect() const { return *PxEffectAt(GetParam()); }
};

std::string EffectName(const ::testing::TestParamInfo<int>& info) {
  std::string name = PxEffectAt(info.param)->name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

TEST_P(Threads, SameBytesAndProgressAtEveryCount) {
  // Tall enough that seven threads get several rows each, and a region and a turned view on two
  // formats.
  struct Case {
    Format format;
    Shape shape;
  };
  std::vector<Case> cases;
  for (const Format& f : AllFormats()) cases.push_back({f, Shape::Plain});
  cases.push_back({AllFormats()[3], Shape::Region});
  cases.push_back({AllFormats()[6], Shape::TurnedRegion});
  for (const Case& c : cases) {
    const std::string what = std::string(c.format.name) +
                             (c.shape == Shape::Plain ? "" : " region") +
                             (c.shape == Shape::TurnedRegion ? " turned" : "");
    ThreadCount threads(1);
    const Outcome one = RunOnce(effect(), c.format, 41, 37, c.shape);
    for (int32_t n : {2, 7}) {
      threads.Set(n);
      ExpectSame(one, RunOnce(effect(), c.format, 41, 37, c.shape),
                 what + " at " + std::to_string(n) + " threads");
    }
    if (::testing::Test::HasFailure()) break;
  }
}

// At several thread counts: each failed allocation reports the shortage and leaves nothing
// behind, and a stop at step k comes back as the answer after exactly k reports.
TEST_P(Threads, AllocationFailuresAndStopsAtSeveralCounts) {
  const Format& f = AllFormats()[3];
  for (int32_t n : {2, 7}) {
    ThreadCount threads(n);
    for (unsigned k = 1;; ++k) {
      TestBitmap b(29, 23, f);
      b.FillPattern();
      const RECT r{3, 2, 25, 20};
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
      LeakCheck leaks;
      TrackedFailAllocation(k);
      const int32_t status = InvokeWith(effect(), b.get(), {});
      const bool reached = !TrackedFailurePending();
      TrackedFailAllocation(0);
      SCOPED_TRACE(std::to_string(n) + " threads, allocation " + std::to_string(k));
      EXPECT_EQ(leaks.NewBlocks(), "");
      if (!reached) {
        EXPECT_EQ(status, STATUS_OK);
        break;
      }
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      if (::testing::Test::HasFailure() || k > 100000) break;
    }
    for (int k = 1;; ++k) {
      TestBitmap b(29, 23, f);
      b.FillPattern();
      LeakCheck leaks;
      int32_t status;
      std::vector<int32_t> heard;
      {
        ProgressRecorder progress(k, 2);
        status = InvokeWith(effect(), b.get(), {});
        heard = progress.percents();
      }
      SCOPED_TRACE(std::to_string(n) + " threads, stop at step " + std::to_string(k));
      EXPECT_EQ(leaks.NewBlocks(), "");
      for (size_t i = 1; i < heard.size(); ++i)
        EXPECT_LE(heard[i - 1], heard[i]) << "progress went back";
      if (static_cast<int>(heard.size()) < k) {
        EXPECT_EQ(status, STATUS_OK);
        break;
      }
      EXPECT_EQ(static_cast<int>(heard.size()), k) << "the effect went on reporting after the stop";
      EXPECT_EQ(status, 2);
      if (::testing::Test::HasFailure() || k > 100000) break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalog, Threads, ::testing::Range(0, PxEffectCount()), EffectName);

// Windows from a few rows to taller than the picture: bands with their own rings, views shared
// over one copy of the rows, and the whole picture held, each against the sequential run.
TEST(ThreadsWindows, EveryWindowSizeGivesTheSequentialBytes) {
  const struct {
    const char* effect;
    std::vector<Override> overrides;
  } cases[] = {
      {"wave", {{"amplitude", 2}}},
      {"wave", {{"amplitude", 9}}},
      {"wave", {{"amplitude", 40}}},
      {"wave", {{"amplitude", 400}}},
      {"rad-wave", {}},
      {"zig-zag", {}},
      {"spherize", {{"amount", 12}}},
      {"spherize", {{"amount", -60}}},
      {"spherize", {{"amount", 500}}},
      {"ripple", {{"amplitude", 1}}},
      {"ripple", {{"amplitude", 30}}},
      {"punch", {{"amount", 15}}},
  };
  for (const auto& c : cases) {
    const PxEffectInfo* e = PxFindEffect(c.effect);
    ASSERT_NE(e, nullptr) << c.effect;
    for (const Format& f : {AllFormats()[0], AllFormats()[6]}) {
      std::string what = std::string(c.effect) + " " + f.name;
      for (const Override& o : c.overrides) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
        what += " ";
        what += o.name;
        what += "=";
        what += std::to_string(o.value);
      }
      ThreadCount threads(1);
      const Outcome one = RunOnce(*e, f, 53, 97, Shape::Region, c.overrides);
      ASSERT_EQ(one.status, STATUS_OK) << what;
      for (int32_t n : {2, 3, 7, 16}) {
        threads.Set(n);
        ExpectSame(one, RunOnce(*e, f, 53, 97, Shape::Region, c.overrides),
                   what + " at " + std::to_string(n));
      }
    }
  }
}

// A stop is heard on the calling thread and ends the work within a bounded number of rows: the
// rows changed after it are at most those the threads had in hand.
TEST(ThreadsStop, FewRowsChangeAfterTheStop) {
  const PxEffectInfo* e = PxFindEffect("ripple");
  ASSERT_NE(e, nullptr);
  constexpr int32_t kThreads = 4, kRows = 900, kStop = 3;
  ThreadCount threads(kThreads);
  TestBitmap b(64, kRows, AllFormats()[3]);
  b.FillPattern(3);
  const std::vector<uint8_t> before = b.Snapshot();
  const std::thread::id caller = std::this_thread::get_id();
  struct Heard {
    std::thread::id caller;
    bool elsewhere = false;
    int calls = 0;
  } heard{caller};
  PxStatusCallback oldCallback;
  void* oldUserData;
  SwapStatusCallback(
      [](int32_t, void* u) -> int32_t {
        auto* h = static_cast<Heard*>(u);
        if (std::this_thread::get_id() != h->caller) h->elsewhere = true;
        return ++h->calls == kStop ? 2 : 1;
      },
      &heard, &oldCallback, &oldUserData);
  const int32_t status = InvokeWith(*e, b.get(), {});
  SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(heard.calls, kStop);
  EXPECT_FALSE(heard.elsewhere) << "the callback ran on a worker thread";
  const std::vector<uint8_t> after = b.Snapshot();
  const size_t rowBytes = after.size() / kRows;
  int changed = 0;
  for (int32_t y = 0; y < kRows; ++y)
    changed += !std::equal(after.begin() + y * rowBytes, after.begin() + (y + 1) * rowBytes,
                           before.begin() + y * rowBytes);
  // The callback hears a step each time the percentage moves, so its third call comes after the
  // 27th of the 900 rows; beyond those, each thread may have its rows ahead of the progress
  // reported, 16 per thread, and one in hand (a loaded machine lets the workers reach that bound).
  const int32_t rowsReported = (kStop * kRows + 99) / 100;
  EXPECT_LE(changed, rowsReported + 16 * kThreads + kThreads);
}

// Hosts that thread themselves: calls made inside the host's own OpenMP region run on the
// calling thread, and calls from several host threads at once each give the sequential bytes.
TEST(ThreadsHosts, InsideAHostRegionAndFromSeveralHostThreads) {
  const PxEffectInfo* e = PxFindEffect("swirl");
  ASSERT_NE(e, nullptr);
  const Format& f = AllFormats()[3];
  ThreadCount threads(1);
  const Outcome one = RunOnce(*e, f, 45, 39, Shape::Plain);
  threads.Set(4);
  std::vector<Outcome> results(3);
#pragma omp parallel num_threads(3)
  {
    results[static_cast<size_t>(omp_get_thread_num())] =
        RunOnce(*e, f, 45, 39, Shape::Plain, {}, false);
  }
  for (const Outcome& r : results) EXPECT_TRUE(r.bytes == one.bytes) << "inside a host region";
  std::vector<Outcome> fromThreads(3);
  {
    std::vector<std::thread> host;
    for (size_t i = 0; i < fromThreads.size(); ++i)
      host.emplace_back(
          [&, i] { fromThreads[i] = RunOnce(*e, f, 45, 39, Shape::Plain, {}, false); });
    for (std::thread& t : host) t.join();
  }
  for (const Outcome& r : fromThreads) EXPECT_TRUE(r.bytes == one.bytes) << "from a host thread";
}

#ifdef __linux__
// The runtime's workers leave the host's asynchronous signals to the host's own threads: a tool
// that stops itself in its progress callback and is then interrupted must run its handler on
// the thread that stopped, not on a worker that the next callback stops again.
TEST(ThreadsHosts, WorkersLeaveTheHostsSignalsAlone) {
  sigset_t before, after;
  pthread_sigmask(SIG_SETMASK, nullptr, &before);
  ThreadCount threads(4);
  const Outcome out = RunOnce(*PxFindEffect("swirl"), AllFormats()[3], 64, 48, Shape::Plain);
  ASSERT_EQ(out.status, STATUS_OK);
  pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(sigismember(&after, SIGINT), sigismember(&before, SIGINT))
      << "the caller's mask changed";
  const std::string self = std::to_string(syscall(SYS_gettid));
  int workers = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) != 0) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      for (int s : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(blocked >> (s - 1) & 1) << "signal " << s;
      ++workers;
    }
  }
  EXPECT_GT(workers, 0) << "the effect ran on the calling thread alone";
}
#endif

TEST(ThreadsCount, DefaultAllCoresAndRefusals) {
  EXPECT_EQ(PxGetThreadCount(), 1) << "the library starts with one thread";
  ThreadCount threads(0);
  EXPECT_EQ(PxGetThreadCount(), omp_get_num_procs());
  threads.Set(3);
  EXPECT_EQ(PxGetThreadCount(), 3);
  EXPECT_EQ(PxSetThreadCount(-1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxGetThreadCount(), 3) << "a refused count changes nothing";
}

}  // namespace
