// One fuzz target for every export: the input picks the effect, the format, the size, a region
// and every parameter value. No crash, no sanitizer report and no tracked block left behind,
// whatever the values.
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
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

struct Format {
  int32_t bpp, order;
};
constexpr Format kFormats[] = {{8, 0}, {12, 2}, {16, 2}, {24, 0}, {24, 1}, {32, 0}, {48, 0}, {64, 1}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int32_t count = PxEffectCount();
  if (count == 0) return 0;
  const PxEffectInfo* effect = PxEffectAt(in.Byte() % count);
  const Format f = kFormats[in.Byte() % (sizeof(kFormats) / sizeof(kFormats[0]))];
  const int32_t w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
  const uint8_t options = in.Byte();

  BitmapRecord bmp;
  std::memset(&bmp, 0, sizeof(bmp));
  if (PxBitmapCreate(&bmp, w, h, f.bpp, f.order, 1 + options % 8) != STATUS_OK) return 0;
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(&bmp)));
  for (int32_t y = 0; y < bmp.Height; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
    PxBitmapSetRow(&bmp, y, row.data());
  }
  if (options & 0x08) {
    RECT r{static_cast<int32_t>(in.Byte() % 48) - 4, static_cast<int32_t>(in.Byte() % 48) - 4,
           static_cast<int32_t>(in.Byte() % 56), static_cast<int32_t>(in.Byte() % 56)};
    (options & 0x10) ? PxSetRegionEllipse(&bmp, &r) : PxSetRegionRect(&bmp, &r);
  }

  const size_t live = PxLiveAllocationCount();
  std::vector<PxParamValue> values(static_cast<size_t>(effect->paramCount) + 1);
  PxDefaultValues(effect, &bmp, values.data());
  std::vector<std::vector<int32_t>> lists;
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const uint8_t how = in.Byte();
    if (how & 1) continue;  // keep the default
    PxParamValue& v = values[i];
    switch (effect->params[i].type) {
      case PX_PARAM_POINT:
        v.point.x = static_cast<int32_t>(in.U32() % 200) - 100;
        v.point.y = static_cast<int32_t>(in.U32() % 200) - 100;
        break;
      case PX_PARAM_LIST: {
        lists.emplace_back(in.Byte() % 12);
        for (int32_t& x : lists.back()) x = static_cast<int32_t>(in.U32());
        v.list = lists.back().empty() && (how & 2) ? nullptr : lists.back().data();
        // The count may understate the array or be zero or negative, never overstate it: a
        // caller that lies about its array's length is outside what any export can guard.
        const int32_t size = static_cast<int32_t>(lists.back().size());
        v.listCount = size;
        if (how & 4) v.listCount = static_cast<int32_t>(in.U32() % 64) - 32;
        if (v.listCount > size) v.listCount = size;
        break;
      }
      default:
        // Small values most of the time: they reach deeper than uniformly random words.
        v.value = (how & 2) ? static_cast<int64_t>(static_cast<int32_t>(in.U32()))
                            : static_cast<int64_t>(in.Byte()) - 16;
        if (effect->params[i].type != PX_PARAM_INT) v.value = static_cast<uint32_t>(v.value);
        break;
    }
  }
  PxSeedRandom(options);
  PxPinCalendarClock(1, options);
  effect->invoke(&bmp, values.data());
  PxPinCalendarClock(0, 0);
  if (PxLiveAllocationCount() != live) std::abort();
  PxBitmapFree(&bmp);
  return 0;
}
