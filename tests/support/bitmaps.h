// Test fixtures: bitmaps of every format with deterministic content, pixel snapshots, a progress
// recorder and a leak check against the memory tracker.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "pxfx/host.h"
#include "pxfx/types.h"

namespace pxtest {

struct Format {
  int32_t bitsPerPixel;
  int32_t colorOrder;
  const char* name;
};

inline const std::vector<Format>& AllFormats() {
  static const std::vector<Format> formats = {
      {8, PX_ORDER_RGB, "gray8"}, {12, PX_ORDER_GRAY, "gray12"}, {16, PX_ORDER_GRAY, "gray16"},
      {24, PX_ORDER_RGB, "rgb24"}, {24, PX_ORDER_BGR, "bgr24"},   {32, PX_ORDER_RGB, "rgba32"},
      {48, PX_ORDER_RGB, "rgb48"}, {64, PX_ORDER_RGB, "rgba64"},
  };
  return formats;
}

inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// An allocated bitmap owned by the test.
class TestBitmap {
 public:
  TestBitmap(int32_t width, int32_t height, int32_t bitsPerPixel,
             int32_t colorOrder = PX_ORDER_RGB, int32_t perspective = 1) {
    std::memset(&record_, 0, sizeof(record_));
    status_ = PxBitmapCreate(&record_, width, height, bitsPerPixel, colorOrder, perspective);
  }
  TestBitmap(int32_t width, int32_t height, const Format& f)
      : TestBitmap(width, height, f.bitsPerPixel, f.colorOrder) {}
  ~TestBitmap() { PxBitmapFree(&record_); }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  BitmapRecord* get() { return &record_; }
  BitmapRecord* operator->() { return &record_; }
  int32_t status() const { return status_; }

  // Smooth gradients with some texture, so that remapping and filters show; 12-bit levels stay
  // within 0..4095 and alpha bytes carry a pattern of their own.
  void FillPattern(uint32_t seed = 1) {
    const int32_t rowBytes = PxBitmapRowBytes(&record_);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    const bool wide = record_.BitsPerPixel == 12 || record_.BitsPerPixel == 16 ||
                      record_.BitsPerPixel >= 48;
    const int32_t samples = record_.BitsPerPixel <= 16 ? 1 : (record_.BitsPerPixel % 32 == 0 ? 4 : 3);
    for (int32_t y = 0; y < record_.Height; ++y) {
      for (int32_t x = 0; x < record_.Width; ++x) {
        for (int32_t s = 0; s < samples; ++s) {
          const uint32_t base = static_cast<uint32_t>((x * 37 + y * 23 + s * 80) & 0xFF);
          const uint32_t noise = Hash(seed * 977u + static_cast<uint32_t>(y * 65599 + x * 31 + s)) & 0x1F;
          const uint32_t v8 = (base + noise) & 0xFF;
          const size_t i = static_cast<size_t>(x) * samples + s;
          if (!wide) {
            row[i] = static_cast<uint8_t>(v8);
          } else {
            uint32_t v16 = v8 * 257 ^ (noise << 3);
            if (record_.BitsPerPixel == 12) v16 >>= 4;
            const uint16_t w = static_cast<uint16_t>(v16);
            std::memcpy(&row[i * 2], &w, 2);
          }
        }
      }
      PxBitmapSetRow(&record_, y, row.data());
    }
  }

  // Every row of the current view in host format.
  std::vector<uint8_t> Snapshot() const {
    const int32_t rowBytes = PxBitmapRowBytes(&record_);
    std::vector<uint8_t> all(static_cast<size_t>(rowBytes) * static_cast<size_t>(record_.Height));
    for (int32_t y = 0; y < record_.Height; ++y)
      PxBitmapGetRow(&record_, y, all.data() + static_cast<size_t>(y) * rowBytes);
    return all;
  }

  int32_t BytesPerPixel() const { return PxBitmapRowBytes(&record_) / (record_.Width ? record_.Width : 1); }

 private:
  BitmapRecord record_;
  int32_t status_;
};

// Records the percentages reported to the host callback; answers `stopAnswer` at call number
// `stopAt` (1-based; 0 never stops). Installed for its lifetime.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(int stopAt = 0, int32_t stopAnswer = 2)
      : stopAt_(stopAt), stopAnswer_(stopAnswer) {
    SwapStatusCallback(&ProgressRecorder::Callback, this, &oldCallback_, &oldUserData_);
  }
  ~ProgressRecorder() { SwapStatusCallback(oldCallback_, oldUserData_, nullptr, nullptr); }
  ProgressRecorder(const ProgressRecorder&) = delete;
  ProgressRecorder& operator=(const ProgressRecorder&) = delete;

  const std::vector<int32_t>& percents() const { return percents_; }
  int calls() const { return static_cast<int>(percents_.size()); }
  static bool IsInstalled(const ProgressRecorder* r) {
    PxStatusCallback cb;
    void* ud;
    CurrentStatusCallback(&cb, &ud);
    return cb == &ProgressRecorder::Callback && ud == r;
  }

 private:
  static int32_t PXFX_CALL Callback(int32_t percent, void* userData) {
    auto* self = static_cast<ProgressRecorder*>(userData);
    self->percents_.push_back(percent);
    return self->calls() == self->stopAt_ ? self->stopAnswer_ : 1;
  }
  int stopAt_;
  int32_t stopAnswer_;
  std::vector<int32_t> percents_;
  PxStatusCallback oldCallback_ = nullptr;
  void* oldUserData_ = nullptr;
};

// Notes the tracked blocks alive at construction; NewBlocks() describes any block allocated
// since and still alive, naming its call site.
class LeakCheck {
 public:
  LeakCheck() {
    for (const auto& b : TrackedLiveBlocks()) before_.push_back(b.block);
  }
  std::string NewBlocks() const {
    std::string out;
    for (const auto& b : TrackedLiveBlocks()) {
      bool old = false;
      for (const void* p : before_) old = old || p == b.block;
      if (!old) out += std::string(b.file ? b.file : "?") + ":" + std::to_string(b.line) + " (" +
                       std::to_string(b.size) + " bytes) ";
    }
    return out;
  }

 private:
  std::vector<const void*> before_;
};

// An 8-bit gray bitmap with value(x, y) at every pixel, and one pixel of it.
inline void FillGray(TestBitmap& b, const std::function<int(int, int)>& value) {
  std::vector<uint8_t> row(static_cast<size_t>(b->Width));
  for (int y = 0; y < b->Height; ++y) {
    for (int x = 0; x < b->Width; ++x) row[static_cast<size_t>(x)] = static_cast<uint8_t>(value(x, y));
    PxBitmapSetRow(b.get(), y, row.data());
  }
}

inline uint8_t Gray(TestBitmap& b, int x, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  return row[static_cast<size_t>(x)];
}

// The same for a 16-bit gray bitmap.
inline void FillGray16(TestBitmap& b, const std::function<int(int, int)>& value) {
  std::vector<uint16_t> row(static_cast<size_t>(b->Width));
  for (int y = 0; y < b->Height; ++y) {
    for (int x = 0; x < b->Width; ++x)
      row[static_cast<size_t>(x)] = static_cast<uint16_t>(value(x, y));
    PxBitmapSetRow(b.get(), y, row.data());
  }
}

inline int Gray16(TestBitmap& b, int x, int y) {
  std::vector<uint16_t> row(static_cast<size_t>(b->Width));
  PxBitmapGetRow(b.get(), y, row.data());
  return row[static_cast<size_t>(x)];
}

// The same content at 24 and 48 bits (each 16-bit sample 257 times the 8-bit one).
inline void FillTwins(TestBitmap& b24, TestBitmap& b48, uint32_t seed) {
  b24.FillPattern(seed);
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b24.get())));
  std::vector<uint16_t> wide(row.size());
  for (int y = 0; y < b24->Height; ++y) {
    PxBitmapGetRow(b24.get(), y, row.data());
    for (size_t i = 0; i < row.size(); ++i) wide[i] = static_cast<uint16_t>(row[i] * 257);
    PxBitmapSetRow(b48.get(), y, wide.data());
  }
}

// Every 16-bit sample within `tolerance` 8-bit steps of its 8-bit twin: the two depths share a
// geometry. Effects whose 8-bit pixels pass several truncations lose up to a step at each; 0
// asks for the same pixels at both depths. The 16-bit sample v counts as v / 257 truncated, or
// with its fraction when `fraction` is set (the stricter reading).
inline void ExpectSameGeometry(TestBitmap& b24, TestBitmap& b48, int tolerance = 1,
                               bool fraction = false) {
  const std::vector<uint8_t> a = b24.Snapshot();
  const std::vector<uint8_t> w = b48.Snapshot();
  ASSERT_EQ(w.size(), a.size() * 2);
  double worst = 0;
  size_t where = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    uint16_t v;
    std::memcpy(&v, &w[i * 2], 2);
    const double off = std::abs((fraction ? v / 257.0 : v / 257) - a[i]);
    if (off > worst) worst = off, where = i;
  }
  EXPECT_LE(worst, tolerance) << "sample " << where << " of the 8-bit picture";
}

// An effect run on a caller's turned view (perspective) gives the picture of the upright run
// and hands the caller's view back. Both 23 x 15 bitmaps get the same pattern and, when
// `region` is given, the same region (in upright coordinates) before the view is turned.
inline void ExpectViewGivesUprightPicture(int32_t bitsPerPixel, uint32_t seed, int32_t perspective,
                                          const RECT* region,
                                          const std::function<int32_t(BitmapRecord*)>& run) {
  TestBitmap upright(23, 15, bitsPerPixel), turned(23, 15, bitsPerPixel);
  upright.FillPattern(seed);
  turned.FillPattern(seed);
  if (region) {
    ASSERT_EQ(PxSetRegionRect(upright.get(), region), STATUS_OK);
    ASSERT_EQ(PxSetRegionRect(turned.get(), region), STATUS_OK);
  }
  ASSERT_EQ(PxSetViewPerspective(turned.get(), perspective), STATUS_OK);
  ASSERT_EQ(run(upright.get()), STATUS_OK);
  ASSERT_EQ(run(turned.get()), STATUS_OK);
  EXPECT_EQ(turned->ViewPerspective, perspective);
  ASSERT_EQ(PxSetViewPerspective(turned.get(), 1), STATUS_OK);
  EXPECT_EQ(turned.Snapshot(), upright.Snapshot());
}

// Setups for check-order tables: nothing, a record without pixel data, a region with no pixel.
inline void NoSetup(TestBitmap&) {}
inline void Unallocate(TestBitmap& b) { b->Flags &= ~PX_BITMAP_ALLOCATED; }
inline void EmptyRegion(TestBitmap& b) {
  std::vector<uint8_t> mask(static_cast<size_t>(b->Width) * b->Height, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), mask.data(), b->Width), STATUS_OK);
}

// Undoes what the check-table setups break, so the picture can be read back.
inline void RepairRecord(TestBitmap& b) {
  b->StructSize = PX_BITMAP_RECORD_SIZE;
  b->ColorOrder = PX_ORDER_RGB;
  b->Flags |= PX_BITMAP_ALLOCATED;
  b->Flags &= ~PX_BITMAP_REFUSED_STORAGE;
}

// The tracked blocks of one file tag alive at the first progress step, that is while the pass
// runs with every buffer of the worker held. Install Take as the status callback with this
// object as its user data.
struct BlocksDuringPass {
  explicit BlocksDuringPass(const char* tag) : file(tag) {}
  const char* file;
  std::vector<size_t> sizes;
  bool taken = false;
  static int32_t PXFX_CALL Take(int32_t, void* user) {
    auto* self = static_cast<BlocksDuringPass*>(user);
    if (!self->taken) {
      for (const auto& info : TrackedLiveBlocks())
        if (info.file && std::strcmp(info.file, self->file) == 0) self->sizes.push_back(info.size);
      self->taken = true;
    }
    return 1;
  }
};

}  // namespace pxtest
