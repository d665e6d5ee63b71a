// Every catalog effect with its defaults on a 1920x1080 picture at 24 and 48 bits, in megapixels
// per second, beside an identity pass (every row read and written) that shows what the platform
// layer itself costs. "work MB" is the effect's own memory at its peak, beyond the picture (6.2 MB
// at 24 bits, 12.4 MB at 48).
#include <benchmark/benchmark.h>

#include <cstring>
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
        const uint32_t v = static_cast<uint32_t>((x * (s + 1) + y * (3 - s)) & 0xFF) ^ ((x * y) & 7);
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
  explicit Picture(int32_t bpp) {
    std::memset(&record, 0, sizeof(record));
    PxBitmapCreate(&record, kWidth, kHeight, bpp, PX_ORDER_RGB, 1);
    Fill(&record);
  }
  ~Picture() { PxBitmapFree(&record); }
  BitmapRecord record;
};

void SetRate(benchmark::State& state) {
  state.counters["MP/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void Identity(benchmark::State& state, int32_t bpp) {
  Picture picture(bpp);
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

void Effect(benchmark::State& state, const PxEffectInfo* effect, int32_t bpp) {
  Picture picture(bpp);
  std::vector<PxParamValue> values(static_cast<size_t>(effect->paramCount) + 1);
  PxDefaultValues(effect, &picture.record, values.data());
  int32_t status = STATUS_OK;
  const size_t before = TrackedLiveBytes();
  PxResetPeakAllocationBytes();
  for (auto _ : state) {
    status = effect->invoke(&picture.record, values.data());
    benchmark::DoNotOptimize(status);
  }
  if (status != STATUS_OK) state.SkipWithError(PxStatusName(status));
  SetRate(state);
  state.counters["work MB"] = static_cast<double>(PxPeakAllocationBytes() - before) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  for (int32_t bpp : {24, 48}) {
    std::string depth = "/";
    depth += std::to_string(bpp);
    depth += "bit";
    benchmark::RegisterBenchmark(("identity" + depth).c_str(), Identity, bpp)->Unit(benchmark::kMillisecond);
    for (int32_t i = 0; i < PxEffectCount(); ++i) {
      const PxEffectInfo* e = PxEffectAt(i);
      benchmark::RegisterBenchmark((std::string(e->name) + depth).c_str(), Effect, e, bpp)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
