// One fuzz target for every export: the input picks the effect, one of its argument sets, the
// format, a size up to a few hundred pixels, the caller's orientation, a region (rectangle,
// ellipse or a mask drawn from the input's own bytes), every parameter value, a progress step at
// which the host answers stop, and an allocation to fail. No crash, no sanitizer report, no
// tracked block left behind, and the caller's orientation and callback back as they were,
// whatever the values. Large pictures stay cheap: the callback stops a call that runs past its
// time budget, and tracked memory is limited.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/kernel.h"
#include "pxfx/catalog.h"
#include "pxfx/host.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  uint32_t U16() { return (uint32_t{Byte()} << 8) | Byte(); }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // The next n bytes (fewer at the end of the input), consumed.
  const uint8_t* Take(size_t n, size_t* got) {
    *got = pos_ < size_ ? std::min(n, size_ - pos_) : 0;
    const uint8_t* p = data_ + pos_;
    pos_ += *got;
    return p;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Format {
  int32_t bpp, order;
};
constexpr Format kFormats[] = {{8, 0}, {12, 2}, {16, 2}, {24, 0}, {24, 1}, {32, 0}, {48, 0}, {64, 1}};

// Most inputs make small pictures, which run fast and reach the edge cases; one in eight goes up
// to 320 pixels a side.
int32_t Side(Input& in, bool large) {
  return 1 + static_cast<int32_t>(large ? in.U16() % 320 : in.Byte() % 48);
}

// The host: answers `answer` at call number `stopAt` (0: never), and stops any call that has run
// for longer than the budget.
struct Host {
  int stopAt = 0;
  int32_t answer = 2;
  int calls = 0;
  std::chrono::steady_clock::time_point deadline;
  static int32_t PXFX_CALL Callback(int32_t percent, void* user) {
    auto* self = static_cast<Host*>(user);
    if (percent < 0 || percent > 100) std::abort();
    if (++self->calls == self->stopAt) return self->answer;
    return std::chrono::steady_clock::now() > self->deadline ? 2 : 1;
  }
};

constexpr auto kBudget = std::chrono::milliseconds(200);

void Fill(BitmapRecord* bmp, uint32_t seed) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(bmp)));
  const bool twelve = bmp->BitsPerPixel == 12;
  for (int32_t y = 0; y < bmp->Height; ++y) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(y) * 13 + seed);
    if (twelve)  // levels 0..4095
      for (size_t i = 1; i < row.size(); i += 2) row[i] &= 0x0F;
    PxBitmapSetRow(bmp, y, row.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int32_t count = PxEffectCount();
  if (count == 0) return 0;
  const PxEffectInfo* effect = PxEffectAt(in.Byte() % count);
  const uint8_t setChoice = in.Byte();
  const Format f = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const uint8_t options = in.Byte();
  const bool large = (options & 0xE0) == 0xE0;
  const int32_t w = Side(in, large), h = Side(in, large);
  const int32_t perspective = 1 + (options & 7);

  BitmapRecord bmp;
  std::memset(&bmp, 0, sizeof(bmp));
  if (PxBitmapCreate(&bmp, w, h, f.bpp, f.order, perspective) != STATUS_OK) return 0;
  Fill(&bmp, options);
  // Coordinates of the caller's view: a transposed view swaps the sizes.
  const int32_t vw = bmp.Width, vh = bmp.Height;
  switch ((options >> 3) & 3) {
    case 1:
    case 2: {
      RECT r{static_cast<int32_t>(in.U16() % (vw + 8)) - 4,
             static_cast<int32_t>(in.U16() % (vh + 8)) - 4,
             static_cast<int32_t>(in.U16() % (vw + 8)), static_cast<int32_t>(in.U16() % (vh + 8))};
      ((options >> 3) & 3) == 1 ? PxSetRegionRect(&bmp, &r) : PxSetRegionEllipse(&bmp, &r);
      break;
    }
    case 3: {
      // A mask from the input: cells of a chosen size, each on or off by one bit of a tile of
      // input bytes repeated over the picture.
      const int32_t cell = 1 + in.Byte() % 8;
      size_t n = 0;
      const uint8_t* tile = in.Take(1 + in.Byte() % 32, &n);
      std::vector<uint8_t> mask(static_cast<size_t>(vw) * vh, 1);
      if (n > 0)
        for (int32_t y = 0; y < vh; ++y)
          for (int32_t x = 0; x < vw; ++x) {
            const size_t bit = static_cast<size_t>(y / cell) * 61 + static_cast<size_t>(x / cell);
            mask[static_cast<size_t>(y) * vw + x] = (tile[(bit / 8) % n] >> (bit % 8)) & 1;
          }
      PxSetRegionMask(&bmp, mask.data(), vw);
      break;
    }
    default:
      break;
  }

  std::vector<PxParamValue> values(static_cast<size_t>(effect->paramCount) + 1);
  const int32_t sets = effect->variantCount + (effect->unchanged ? 2 : 1);
  const int32_t pick = setChoice % sets;
  const PxArgumentSet* set = pick == 0                      ? nullptr
                             : pick <= effect->variantCount ? &effect->variants[pick - 1]
                                                            : effect->unchanged;
  PxArgumentSetValues(effect, set, &bmp, values.data());

  std::vector<std::vector<int32_t>> lists;
  std::vector<BitmapRecord> seconds;
  seconds.reserve(static_cast<size_t>(effect->paramCount));
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const uint8_t how = in.Byte();
    if (how & 1) continue;  // keep the set's value
    PxParamValue& v = values[i];
    switch (effect->params[i].type) {
      case PX_PARAM_POINT:
        if (how & 2) {  // anywhere a 32-bit coordinate reaches
          v.point.x = static_cast<int32_t>(in.U32());
          v.point.y = static_cast<int32_t>(in.U32());
        } else {  // around the picture, up to its own size beyond each edge
          v.point.x = static_cast<int32_t>(in.U16() % (3 * vw + 3)) - vw - 1;
          v.point.y = static_cast<int32_t>(in.U16() % (3 * vh + 3)) - vh - 1;
        }
        break;
      case PX_PARAM_LIST: {
        lists.emplace_back(in.Byte() % 16);
        for (int32_t& x : lists.back())
          x = (how & 8) ? static_cast<int32_t>(in.U32())
                        : static_cast<int32_t>(in.Byte()) * 8 - 1024;
        v.list = lists.back().empty() && (how & 2) ? nullptr : lists.back().data();
        // The count may understate the array or be zero or negative, never overstate it: a
        // caller that lies about its array's length is outside what any export can guard.
        const int32_t listSize = static_cast<int32_t>(lists.back().size());
        v.listCount = listSize;
        if (how & 4) v.listCount = static_cast<int32_t>(in.U32() % 64) - 32;
        if (v.listCount > listSize) v.listCount = listSize;
        break;
      }
      case PX_PARAM_BITMAP: {
        v.bitmap = nullptr;  // the default picture
        if (how & 2) {
          seconds.emplace_back();
          BitmapRecord& second = seconds.back();
          std::memset(&second, 0, sizeof(second));
          const Format sf = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
          if (PxBitmapCreate(&second, 1 + in.Byte() % 64, 1 + in.Byte() % 64, sf.bpp, sf.order,
                             1 + in.Byte() % 8) == STATUS_OK) {
            Fill(&second, how);
            v.bitmap = &second;
          } else {
            seconds.pop_back();
          }
        }
        break;
      }
      default: {
        const PxParamInfo& p = effect->params[i];
        // Small values and the ends of the hard range most of the time: they reach deeper than
        // uniformly random words.
        switch ((how >> 1) & 3) {
          case 0:
            v.value = static_cast<int64_t>(in.Byte()) - 16;
            break;
          case 1:
            v.value = static_cast<int64_t>(static_cast<int32_t>(in.U32()));
            break;
          case 2:
            v.value = (how & 8 ? p.hardMax : p.hardMin) + static_cast<int64_t>(in.Byte() % 3) - 1;
            break;
          default:
            v.value += static_cast<int64_t>(in.Byte()) - 128;
            break;
        }
        if (p.type != PX_PARAM_INT) v.value = static_cast<uint32_t>(v.value);
        break;
      }
    }
  }

  Host host;
  host.stopAt = in.Byte();
  host.answer = static_cast<int32_t>(static_cast<int8_t>(in.Byte()));
  if (host.answer == 1) host.answer = 2;
  // One input in four fails one of the call's first 64 allocations.
  const uint8_t failByte = in.Byte();
  const uint32_t failAt = (failByte & 3) == 0 ? 1 + (failByte >> 2) % 64 : 0;

  const size_t live = PxLiveAllocationCount();
  PxSetAllocationLimit(size_t{256} << 20);
  PxSetStatusCallback(&Host::Callback, &host);
  PxSeedRandom(options);
  PxPinCalendarClock(1, options);
  host.deadline = std::chrono::steady_clock::now() + kBudget;
  PxFailAllocation(failAt);
  effect->invoke(&bmp, values.data());
  PxFailAllocation(0);
  PxPinCalendarClock(0, 0);
  PxStatusCallback callback = nullptr;
  void* user = nullptr;
  CurrentStatusCallback(&callback, &user);
  if (callback != &Host::Callback || user != &host) std::abort();
  PxSetStatusCallback(nullptr, nullptr);
  PxSetAllocationLimit(0);
  if (PxLiveAllocationCount() != live) std::abort();
  if (bmp.ViewPerspective != perspective) std::abort();
  for (BitmapRecord& second : seconds) PxBitmapFree(&second);
  PxBitmapFree(&bmp);
  return 0;
}
