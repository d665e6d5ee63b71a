// Every catalog effect with its defaults on a 1920x1080 picture at 24 and 48 bits, in megapixels
// per second, at one thread ("/t1") and at every core ("/tN", with the speed-up over the same
// effect's one-thread run), beside an identity pass (every row read and written) that shows what
// the platform layer itself costs, a plain channel swap of the same rows and a memcpy of them.
// "work MB" is the effect's own memory at its peak, beyond the picture (6.2 MB at 24 bits, 12.4 MB
// at 48). The pictures are stored red first (the tool's order), so the identity pass converts;
// "identity-bgr" stores them blue first, the working order, where rows are copied.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "pxfx/catalog.h"
#include "pxfx/host.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A deterministic picture: gradients and a little texture.
void Fill(BitmapRecord* b) {
  const int32_t rowBytes = PxBitmapRowBytes(b);
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  const bool wide = b->BitsPerPixel >= 48;
  for (int32_t y = 0; y < b->Height; ++y) {
    for (int32_t x = 0; x < b->Width; ++x)
      for (int s = 0; s < 3; ++s) {
        const uint32_t v =
            static_cast<uint32_t>((x * (s + 1) + y * (3 - s)) & 0xFF) ^ ((x * y) & 7);
        if (wide) {
          const uint16_t w = static_cast<uint16_t>(v * 257);
          std::memcpy(&row[(static_cast<size_t>(x) * 3 + s) * 2], &w, 2);
        } else {
          row[static_cast<size_t>(x) * 3 + s] = static_cast<uint8_t>(v);
        }
      }
    PxBitmapSetRow(b, y, row.data());
  }
}

struct Picture {
  explicit Picture(int32_t bpp, int32_t order = PX_ORDER_RGB) {
    std::memset(&record, 0, sizeof(record));
    PxBitmapCreate(&record, kWidth, kHeight, bpp, order, 1);
    Fill(&record);
  }
  ~Picture() { PxBitmapFree(&record); }
  BitmapRecord record;
};

void SetRate(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                         benchmark::Counter::kIsRate);
}

void Identity(benchmark::State& state, int32_t bpp, int32_t order) {
  Picture picture(bpp, order);
  PxSetThreadCount(1);
  for (auto _ : state) {
    RowAccess* ctx = nullptr;
    OpenRowAccess(&picture.record, &ctx, 2);
    void* row = AllocRowBuffer(ctx);
    BeginPass(ctx);
    for (int32_t y = 0; y < picture.record.Height; ++y) {
      ReadRow(ctx, row, y, 0, 0);
      WriteRow(ctx, row, y, 0, 0);
    }
    FreeTracked(row, __LINE__, "bench");
    CloseRowAccess(ctx);
  }
  SetRate(state);
}

// What the identity pass would cost as plain loops over the stored rows: a memcpy of each row out
// and back, or a loop that swaps the first and third samples of each pixel out and back.
void CopyRows(benchmark::State& state, int32_t bpp, bool swap) {
  Picture picture(bpp);
  const size_t rowBytes = static_cast<size_t>(PxBitmapRowBytes(&picture.record));
  const size_t pixel = static_cast<size_t>(bpp / 8), sample = bpp >= 48 ? 2 : 1;
  std::vector<uint8_t> row(rowBytes);
  uint8_t* base = picture.record.Pixels;
  const size_t stride = static_cast<size_t>(picture.record.BytesPerLine);
  for (auto _ : state) {
    for (int32_t y = 0; y < kHeight; ++y) {
      uint8_t* stored = base + static_cast<size_t>(y) * stride;
      if (!swap) {
        std::memcpy(row.data(), stored, rowBytes);
        benchmark::ClobberMemory();
        std::memcpy(stored, row.data(), rowBytes);
        continue;
      }
      const size_t working = 3 * sample;
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint8_t* p = stored + x * pixel;
        uint8_t* w = row.data() + x * working;
        std::memcpy(w, p + 2 * sample, sample);
        std::memcpy(w + sample, p + sample, sample);
        std::memcpy(w + 2 * sample, p, sample);
      }
      benchmark::ClobberMemory();
      for (int32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = stored + x * pixel;
        const uint8_t* w = row.data() + x * working;
        std::memcpy(p, w + 2 * sample, sample);
        std::memcpy(p + sample, w + sample, sample);
        std::memcpy(p + 2 * sample, w, sample);
      }
    }
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

// Seconds per call at one thread, by effect and depth, for the speed-up of the all-core runs
// (registered after the one-thread run of the same effect).
std::map<std::string, double> oneThreadSeconds;

void Effect(benchmark::State& state, const PxEffectInfo* effect, int32_t bpp, int32_t threads,
            std::string key) {
  Picture picture(bpp);
  std::vector<PxParamValue> values(static_cast<size_t>(effect->paramCount) + 1);
  PxDefaultValues(effect, &picture.record, values.data());
  PxSetThreadCount(threads);
  int32_t status = STATUS_OK;
  const size_t before = TrackedLiveBytes();
  PxResetPeakAllocationBytes();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    status = effect->invoke(&picture.record, values.data());
    benchmark::DoNotOptimize(status);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  PxSetThreadCount(1);
  if (status != STATUS_OK) state.SkipWithError(PxStatusName(status));
  SetRate(state);
  state.counters["work MB"] = static_cast<double>(PxPeakAllocationBytes() - before) / 1e6;
  if (threads == 1) {
    oneThreadSeconds[key] = seconds;
  } else if (oneThreadSeconds.count(key)) {
    state.counters["speed-up"] = oneThreadSeconds[key] / seconds;
  }
}

}  // namespace

int main(int argc, char** argv) {
  PxSetThreadCount(0);
  const int32_t cores = PxGetThreadCount();
  PxSetThreadCount(1);
  // Names built by appending: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string.
  std::string all = "/t";
  all += std::to_string(cores);
  for (int32_t bpp : {24, 48}) {
    std::string depth = "/";
    depth += std::to_string(bpp);
    depth += "bit";
    benchmark::RegisterBenchmark(("identity" + depth).c_str(), Identity, bpp, PX_ORDER_RGB)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("identity-bgr" + depth).c_str(), Identity, bpp, PX_ORDER_BGR)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("channel-swap" + depth).c_str(), CopyRows, bpp, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("memcpy" + depth).c_str(), CopyRows, bpp, false)
        ->Unit(benchmark::kMillisecond);
    for (int32_t i = 0; i < PxEffectCount(); ++i) {
      const PxEffectInfo* e = PxEffectAt(i);
      const std::string key = std::string(e->name) + depth;
      // Wall-clock time: the all-core runs spend their time on other threads.
      benchmark::RegisterBenchmark((key + "/t1").c_str(), Effect, e, bpp, 1, key)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      if (cores > 1)
        benchmark::RegisterBenchmark((key + all).c_str(), Effect, e, bpp, 0, key)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
