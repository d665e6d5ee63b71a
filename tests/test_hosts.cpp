// What a host builds around the effects: bitmaps over its own memory, and progress heard per
// thread. Every catalog entry runs over wrapped buffers (tight rows ending where the buffer ends,
// and padded rows whose padding must survive) with the same bytes as an owned bitmap, through
// every allocation failing and a stop at every step.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pxfx/catalog.h"
#include "support/bitmaps.h"

using pxtest::AllFormats;
using pxtest::Format;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

namespace {

int32_t CallWithDefaults(const PxEffectInfo& effect, BitmapRecord* bitmap) {
  std::vector<PxParamValue> values(static_cast<size_t>(effect.paramCount) + 1);
  PxDefaultValues(&effect, bitmap, values.data());
  PxSeedRandom(12345);
  PxPinCalendarClock(1, 777);
  const int32_t status = PxInvokeEffect(&effect, bitmap, values.data());
  PxPinCalendarClock(0, 0);
  return status;
}

// A host buffer holding a copy of `source`'s rows, `padding` bytes of 0xA5 after each row and
// nothing after the last row's pixels, so a read or write past a row shows under the sanitizers
// or in the padding.
class HostBuffer {
 public:
  HostBuffer(TestBitmap& source, int32_t padding) {
    rowBytes_ = PxBitmapRowBytes(source.get());
    stride_ = rowBytes_ + padding;
    height_ = source->Height;
    const size_t size = height_ == 0 ? 1
                                     : static_cast<size_t>(stride_) * (height_ - 1) +
                                           static_cast<size_t>(rowBytes_);
    bytes_.assign(size, 0xA5);
    const std::vector<uint8_t> rows = source.Snapshot();
    for (int32_t y = 0; y < height_; ++y)
      std::memcpy(&bytes_[static_cast<size_t>(y) * stride_],
                  &rows[static_cast<size_t>(y) * rowBytes_], static_cast<size_t>(rowBytes_));
  }
  uint8_t* data() { return bytes_.data(); }
  int32_t stride() const { return stride_; }
  std::vector<uint8_t> Rows() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height_; ++y)
      out.insert(out.end(), bytes_.begin() + static_cast<ptrdiff_t>(y) * stride_,
                 bytes_.begin() + static_cast<ptrdiff_t>(y) * stride_ + rowBytes_);
    return out;
  }
  bool PaddingIntact() const {
    for (int32_t y = 0; y + 1 < height_; ++y)
      for (int32_t i = rowBytes_; i < stride_; ++i)
        if (bytes_[static_cast<size_t>(y) * stride_ + i] != 0xA5) return false;
    return true;
  }

 private:
  std::vector<uint8_t> bytes_;
  int32_t rowBytes_ = 0, stride_ = 0, height_ = 0;
};

class Wrapped : public ::testing::TestWithParam<int> {
 protected:
  const PxEffectInfo& effect() const { return *PxEffectAt(GetParam()); }
};

std::string EffectName(const ::testing::TestParamInfo<int>& info) {
  std::string name = PxEffectAt(info.param)->name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

TEST_P(Wrapped, SameBytesAsAnOwnedBitmapAndPaddingKept) {
  for (const Format& f : AllFormats()) {
    for (int32_t padding : {0, 5}) {
      SCOPED_TRACE(std::string(f.name) + " padding " + std::to_string(padding));
      TestBitmap owned(23, 17, f);
      owned.FillPattern(3);
      HostBuffer host(owned, padding);
      BitmapRecord wrapped;
      ASSERT_EQ(
          PxBitmapWrap(&wrapped, host.data(), 23, 17, host.stride(), f.bitsPerPixel, f.colorOrder),
          STATUS_OK);
      LeakCheck leaks;
      const int32_t ownedStatus = CallWithDefaults(effect(), owned.get());
      const int32_t wrappedStatus = CallWithDefaults(effect(), &wrapped);
      EXPECT_EQ(wrappedStatus, ownedStatus);
      EXPECT_EQ(wrapped.Pixels, host.data()) << "the record still points at the host's rows";
      EXPECT_TRUE(host.Rows() == owned.Snapshot());
      EXPECT_TRUE(host.PaddingIntact());
      PxBitmapFree(&wrapped);
      EXPECT_EQ(leaks.NewBlocks(), "");
    }
  }
}

// The host's fault injection: the k-th allocation from now fails, once; until then it is pending.
TEST(HostFailAllocation, FailsTheKthAllocationOnce) {
  BitmapRecord a, b, c;
  PxFailAllocation(2);
  EXPECT_EQ(PxAllocationFailurePending(), 1);
  EXPECT_EQ(PxBitmapCreate(&a, 4, 3, 24, PX_ORDER_RGB, 1), STATUS_OK);
  EXPECT_EQ(PxAllocationFailurePending(), 1);
  EXPECT_EQ(PxBitmapCreate(&b, 4, 3, 24, PX_ORDER_RGB, 1), STATUS_NO_MEMORY);
  EXPECT_EQ(PxAllocationFailurePending(), 0);
  EXPECT_EQ(PxBitmapCreate(&c, 4, 3, 24, PX_ORDER_RGB, 1), STATUS_OK);
  PxFailAllocation(1);
  PxFailAllocation(0);
  EXPECT_EQ(PxAllocationFailurePending(), 0) << "0 cancels a pending failure";
  PxBitmapFree(&a);
  PxBitmapFree(&c);
}

// Failures and stops leave the host's buffer where it was and free nothing of the host's.
TEST_P(Wrapped, AllocationFailuresAndStops) {
  const Format f{24, PX_ORDER_RGB, "rgb24"};
  for (unsigned k = 1;; ++k) {
    TestBitmap source(23, 17, f);
    source.FillPattern();
    HostBuffer host(source, 3);
    BitmapRecord wrapped;
    ASSERT_EQ(PxBitmapWrap(&wrapped, host.data(), 23, 17, host.stride(), 24, PX_ORDER_RGB),
              STATUS_OK);
    RECT r{3, 2, 19, 13};
    ASSERT_EQ(PxSetRegionEllipse(&wrapped, &r), STATUS_OK);
    LeakCheck leaks;
    PxFailAllocation(k);
    const int32_t status = CallWithDefaults(effect(), &wrapped);
    const bool reached = PxAllocationFailurePending() == 0;
    PxFailAllocation(0);
    PxBitmapFree(&wrapped);
    SCOPED_TRACE("allocation " + std::to_string(k));
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_TRUE(host.PaddingIntact());
    if (!reached) {
      EXPECT_EQ(status, STATUS_OK);
      break;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    if (::testing::Test::HasFailure() || k > 100000) break;
  }
  for (int k = 1; k < 100000; ++k) {
    TestBitmap source(23, 17, f);
    source.FillPattern();
    HostBuffer host(source, 0);
    BitmapRecord wrapped;
    ASSERT_EQ(PxBitmapWrap(&wrapped, host.data(), 23, 17, host.stride(), 24, PX_ORDER_RGB),
              STATUS_OK);
    struct Stop {
      int at, calls = 0;
      static int32_t PXFX_CALL Callback(int32_t, void* p) {
        auto* s = static_cast<Stop*>(p);
        return ++s->calls == s->at ? 2 : 1;
      }
    } stop{k};
    LeakCheck leaks;
    PxSetThreadStatusCallback(&Stop::Callback, &stop);
    const int32_t status = CallWithDefaults(effect(), &wrapped);
    PxSetThreadStatusCallback(nullptr, nullptr);
    PxBitmapFree(&wrapped);
    SCOPED_TRACE("stop at step " + std::to_string(k));
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (stop.calls < k) {
      EXPECT_EQ(status, STATUS_OK);
      break;
    }
    EXPECT_EQ(status, 2);
    if (::testing::Test::HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalog, Wrapped, ::testing::Range(0, PxEffectCount()), EffectName);

TEST(Wrap, RefusesWhatItCannotDescribe) {
  uint8_t pixels[64] = {};
  BitmapRecord b;
  EXPECT_EQ(PxBitmapWrap(nullptr, pixels, 2, 2, 8, 24, PX_ORDER_RGB), STATUS_NULL_BITMAP);
  EXPECT_EQ(PxBitmapWrap(&b, nullptr, 2, 2, 8, 24, PX_ORDER_RGB), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxBitmapWrap(&b, pixels, 2, 2, 5, 24, PX_ORDER_RGB), STATUS_BAD_PARAMETER)
      << "rows overlap";
  EXPECT_EQ(PxBitmapWrap(&b, pixels, -1, 2, 8, 24, PX_ORDER_RGB), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxBitmapWrap(&b, pixels, 2, 2, 8, 24, PX_ORDER_GRAY), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxBitmapWrap(&b, pixels, 2, 2, 8, 16, PX_ORDER_RGB), STATUS_BAD_PARAMETER);
  ASSERT_EQ(PxBitmapWrap(&b, pixels, 2, 2, 6, 24, PX_ORDER_BGR), STATUS_OK) << "tight rows";
  EXPECT_EQ(PxBitmapRowBytes(&b), 6);
}

// Turning the view and copying a wrapped bitmap leave the host's rows where they are; the copy
// owns rows of its own laid out by the kernel.
TEST(Wrap, ViewsAndCopies) {
  std::vector<uint16_t> pixels(3 * 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint16_t>(1000 * i + 7);
  BitmapRecord b;
  ASSERT_EQ(PxBitmapWrap(&b, pixels.data(), 3, 2, 6, 16, PX_ORDER_GRAY), STATUS_OK);
  ASSERT_EQ(PxSetViewPerspective(&b, 5), STATUS_OK);
  EXPECT_EQ(b.Width, 2);
  uint16_t column[2];
  ASSERT_EQ(PxBitmapGetRow(&b, 2, column), STATUS_OK);
  EXPECT_EQ(column[0], 2007);
  EXPECT_EQ(column[1], 5007);
  ASSERT_EQ(PxSetViewPerspective(&b, 1), STATUS_OK);
  BitmapRecord copy;
  LeakCheck leaks;
  ASSERT_EQ(CopyBitmap(&copy, &b, PX_BITMAP_RECORD_SIZE), STATUS_OK);
  EXPECT_NE(copy.Pixels, b.Pixels);
  uint16_t row[3];
  ASSERT_EQ(PxBitmapGetRow(&copy, 1, row), STATUS_OK);
  EXPECT_EQ(row[2], 5007);
  PxBitmapFree(&copy);
  PxBitmapFree(&b);
  EXPECT_EQ(leaks.NewBlocks(), "");
  EXPECT_EQ(pixels[5], 5007) << "freeing the record leaves the host's rows alone";
}

// Each thread installs its own callback and runs a different effect: every callback hears only
// its own thread's call, in order, to the end; a stop reaches only the call that asked for it, and
// every other thread's picture is the one it makes alone.
TEST(ThreadProgress, EachThreadHearsItsOwnCall) {
  const char* names[] = {"swirl", "wave", "ripple", "polar", "tunnel", "spherize"};
  constexpr int kThreads = 6;
  struct Seen {
    std::thread::id thread;
    std::vector<int32_t> percents;
    bool foreign = false;
    int stopAt = 0;
    static int32_t PXFX_CALL Callback(int32_t percent, void* p) {
      auto* s = static_cast<Seen*>(p);
      if (std::this_thread::get_id() != s->thread) s->foreign = true;
      s->percents.push_back(percent);
      return static_cast<int>(s->percents.size()) == s->stopAt ? 2 : 1;
    }
  };
  std::vector<std::vector<uint8_t>> alone(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    const PxEffectInfo* e = PxFindEffect(names[i]);
    ASSERT_NE(e, nullptr) << names[i];
    TestBitmap b(120, 90, 24);
    b.FillPattern(static_cast<uint32_t>(i));
    ASSERT_EQ(CallWithDefaults(*e, b.get()), STATUS_OK);
    alone[i] = b.Snapshot();
  }
  // A process-wide callback that must hear nothing while every thread has its own.
  std::atomic<int> global{0};
  auto globalCallback = [](int32_t, void* p) -> int32_t {
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return 1;
  };
  PxSetStatusCallback(+globalCallback, &global);
  std::vector<Seen> seen(kThreads);
  std::vector<int32_t> status(kThreads);
  std::vector<std::vector<uint8_t>> after(kThreads);
  seen[2].stopAt = 3;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const PxEffectInfo* e = PxFindEffect(names[i]);
      TestBitmap b(120, 90, 24);
      b.FillPattern(static_cast<uint32_t>(i));
      seen[i].thread = std::this_thread::get_id();
      PxSetThreadStatusCallback(&Seen::Callback, &seen[i]);
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < 3 && (round == 0 || status[i] == STATUS_OK); ++round) {
        if (round > 0) {
          b.FillPattern(static_cast<uint32_t>(i));
          seen[i].percents.clear();
        }
        std::vector<PxParamValue> values(static_cast<size_t>(e->paramCount) + 1);
        PxDefaultValues(e, b.get(), values.data());
        status[i] = PxInvokeEffect(e, b.get(), values.data());
      }
      PxSetThreadStatusCallback(nullptr, nullptr);
      after[i] = b.Snapshot();
    });
  }
  for (auto& t : threads) t.join();
  PxSetStatusCallback(nullptr, nullptr);
  EXPECT_EQ(global.load(), 0);
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_FALSE(seen[i].foreign);
    ASSERT_FALSE(seen[i].percents.empty());
    for (size_t k = 1; k < seen[i].percents.size(); ++k)
      EXPECT_LE(seen[i].percents[k - 1], seen[i].percents[k]);
    if (i == 2) {
      EXPECT_EQ(status[i], 2);
      EXPECT_EQ(seen[i].percents.size(), 3u);
    } else {
      EXPECT_EQ(status[i], STATUS_OK);
      EXPECT_EQ(seen[i].percents.back(), 100);
      EXPECT_TRUE(after[i] == alone[i]);
    }
  }
}

// While a thread has its own callback, swapping (as an effect does around a nested call) swaps
// that thread's pair and leaves the process-wide one alone; clearing it returns to the latter.
TEST(ThreadProgress, SwapsActOnTheThreadsOwnPair) {
  auto a = [](int32_t, void*) -> int32_t { return 1; };
  auto b = [](int32_t, void*) -> int32_t { return 2; };
  int tagA = 0, tagB = 0;
  PxSetStatusCallback(+a, &tagA);
  PxSetThreadStatusCallback(+b, &tagB);
  PxStatusCallback old = nullptr, now = nullptr;
  void* oldData = nullptr;
  void* nowData = nullptr;
  SwapStatusCallback(nullptr, nullptr, &old, &oldData);
  EXPECT_EQ(old, +b);
  EXPECT_EQ(oldData, &tagB);
  CurrentStatusCallback(&now, &nowData);
  EXPECT_EQ(now, nullptr);
  std::thread other([&] {
    PxStatusCallback seen = nullptr;
    void* seenData = nullptr;
    CurrentStatusCallback(&seen, &seenData);
    EXPECT_EQ(seen, +a) << "another thread still hears the process-wide callback";
    EXPECT_EQ(seenData, &tagA);
  });
  other.join();
  SwapStatusCallback(old, oldData, nullptr, nullptr);
  PxSetThreadStatusCallback(nullptr, nullptr);
  CurrentStatusCallback(&now, &nowData);
  EXPECT_EQ(now, +a);
  EXPECT_EQ(nowData, &tagA);
  PxSetStatusCallback(nullptr, nullptr);
}

}  // namespace
