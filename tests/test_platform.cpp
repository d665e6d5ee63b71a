// The stand-in platform layer: formats and working rows, orientation, regions, write passes and
// their progress, the tracked allocator, the kernel's bitmap operations and the host API.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "display/display.h"
#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "pxfx/host.h"

namespace {

// ---- fixtures --------------------------------------------------------------------------------

struct Fmt {
  int32_t bpp, order;
  const char* name;
};

// The order belongs to the depth: gray8 takes PX_ORDER_RGB while gray12 and gray16 take
// PX_ORDER_GRAY. CreationRefusals expects other pairings, such as 8 bits with order 2 or 16 bits
// with order 1, to be refused, so a new entry must be a pair that PxBitmapCreate accepts.
const std::vector<Fmt> kFormats = {
    {8, PX_ORDER_RGB, "gray8"}, {12, PX_ORDER_GRAY, "gray12"}, {16, PX_ORDER_GRAY, "gray16"},
    {24, PX_ORDER_RGB, "rgb24"}, {24, PX_ORDER_BGR, "bgr24"},   {32, PX_ORDER_RGB, "rgba32"},
    {32, PX_ORDER_BGR, "bgra32"}, {48, PX_ORDER_RGB, "rgb48"},  {48, PX_ORDER_BGR, "bgr48"},
    {64, PX_ORDER_RGB, "rgba64"}, {64, PX_ORDER_BGR, "bgra64"},
};

// Owns one BitmapRecord for the length of a scope. The destructor returns the pixels and the
// region before the fixture's TearDown counts live blocks, so a test that leaves early through an
// ASSERT does not report these as leaked.
class Bitmap {
 public:
  // The record is zeroed first because the destructor frees it whatever the creation answered. A
  // refused creation is only remembered in status_, since gtest's ASSERT macros cannot be used in
  // a constructor; tests that depend on the bitmap check status() themselves.
  Bitmap(int32_t w, int32_t h, int32_t bpp, int32_t order = PX_ORDER_BGR, int32_t vp = 1) {
    std::memset(&r_, 0, sizeof r_);
    status_ = PxBitmapCreate(&r_, w, h, bpp, order, vp);
  }
  ~Bitmap() { PxBitmapFree(&r_); }
  // A copied wrapper would hold the same Pixels and Region pointers, and both destructors would
  // free them.
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  BitmapRecord* get() { return &r_; }
  // Gives direct access to the fields, which some tests change by hand to build records the API
  // would not produce. They put the old value back before the destructor runs.
  BitmapRecord* operator->() { return &r_; }
  int32_t status() const { return status_; }

 private:
  BitmapRecord r_;
  int32_t status_;
};

// Takes the pixels as they lie in memory: whole lines with their padding, counted by StoredHeight
// and not by Height. The result therefore does not depend on the current view, so it can be
// compared before and after a change of orientation. Pixels must not be null.
std::vector<uint8_t> StoredBytes(const BitmapRecord* b) {
  return std::vector<uint8_t>(b->Pixels, b->Pixels + static_cast<size_t>(b->BytesPerLine) * b->StoredHeight);
}

// Covers the pointer fields as well, so two equal results also mean that Pixels and Region still
// point at the same blocks, not just at equal content.
std::vector<uint8_t> RecordBytes(const BitmapRecord* b) {
  const auto* p = reinterpret_cast<const uint8_t*>(b);
  return std::vector<uint8_t>(p, p + sizeof(BitmapRecord));
}

// Arbitrary stored content, padding included; 12-bit samples stay levels of that depth.
void Scramble(BitmapRecord* b, uint32_t seed) {
  // A linear congruential generator in wrapping 32-bit arithmetic: the same seed gives the same
  // bytes on each run. The low bits of such a generator repeat after short periods, so each byte
  // is taken from bits 23 to 30.
  uint32_t x = seed * 2654435761u + 1;
  const size_t n = static_cast<size_t>(b->BytesPerLine) * b->StoredHeight;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    b->Pixels[i] = static_cast<uint8_t>(x >> 23);
  }
  // A 12-bit sample fills two bytes with the high one at the odd offset, so masking odd bytes
  // keeps levels at or below 0x0FFF. Larger levels would be stored as 4095 by PxBitmapSetRow (see
  // HostRowsAndChecks) and break the round trips that compare bytes.
  if (b->BitsPerPixel == 12)
    for (size_t i = 1; i < n; i += 2) b->Pixels[i] &= 0x0F;
}

// Lays 16-bit samples out in the machine's own byte order, the way the host rows hold them. On a
// little-endian machine U16({0xABC}) gives the bytes BC 0A.
std::vector<uint8_t> U16(std::initializer_list<uint16_t> v) {
  std::vector<uint8_t> out(v.size() * 2);
  size_t i = 0;
  for (uint16_t s : v) std::memcpy(&out[2 * i++], &s, 2);
  return out;
}

// Widens the samples of the first pixel in a working row to 32 bits, so 8-bit and 16-bit formats
// can share one expected-value type. Any depth other than 8 is read as 16. The memcpy avoids
// reading a uint16_t through a byte pointer that may not be aligned for it.
std::vector<uint32_t> Working(const void* buffer, int32_t channels, int32_t bits) {
  std::vector<uint32_t> out;
  for (int32_t c = 0; c < channels; ++c) {
    if (bits == 8) {
      out.push_back(static_cast<const uint8_t*>(buffer)[c]);
    } else {
      uint16_t s;
      std::memcpy(&s, static_cast<const uint8_t*>(buffer) + 2 * c, 2);
      out.push_back(s);
    }
  }
  return out;
}

// The reverse of Working: stores samples from the start of the buffer and leaves the bytes after
// them as they were. Samples are cut to the target width without clamping, so the caller passes
// values that fit and a buffer with room for them.
void SetWorking(void* buffer, int32_t bits, const std::vector<uint32_t>& samples) {
  for (size_t c = 0; c < samples.size(); ++c) {
    if (bits == 8) {
      static_cast<uint8_t*>(buffer)[c] = static_cast<uint8_t>(samples[c]);
    } else {
      const auto s = static_cast<uint16_t>(samples[c]);
      std::memcpy(static_cast<uint8_t*>(buffer) + 2 * c, &s, 2);
    }
  }
}

// Reads the whole row y in the current view and cuts out pixel x. The pixel size comes from the
// row itself: a 48-bit row of 5 pixels has 30 bytes, so n is 6 and pixel 2 is bytes 12 to 17. The
// width must not be zero and x must lie inside the view. EXPECT is used because ASSERT needs a
// function returning void.
std::vector<uint8_t> HostPixel(BitmapRecord* b, int32_t x, int32_t y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b)));
  EXPECT_EQ(PxBitmapGetRow(b, y, row.data()), STATUS_OK);
  const size_t n = row.size() / static_cast<size_t>(b->Width);
  return std::vector<uint8_t>(row.begin() + static_cast<ptrdiff_t>(x * n), row.begin() + static_cast<ptrdiff_t>((x + 1) * n));
}

// Records each percentage the host callback receives; answers `answer` at call `stopAt`.
struct Recorder {
  std::vector<int32_t> seen;
  // Calls are counted from 1, so the default 0 matches no call and each percentage is answered
  // with 1, which lets the pass go on. A set value matches once: later calls get 1 again.
  int stopAt = 0;
  int32_t answer = 2;
  static int32_t PXFX_CALL Callback(int32_t percent, void* userData) {
    auto* self = static_cast<Recorder*>(userData);
    self->seen.push_back(percent);
    return static_cast<int>(self->seen.size()) == self->stopAt ? self->answer : 1;
  }
  // The library keeps a pointer to this object as user data, so a Recorder must stay where it is
  // for as long as a report can still be made.
  void Install() { SwapStatusCallback(&Recorder::Callback, this, nullptr, nullptr); }
};

// Every case leaves no tracked block behind, no callback installed and no failure pending.
class Platform : public ::testing::Test {
 protected:
  // The callback, the pending failure and the limit are shared by the whole process, so they are
  // reset before the test. The live count is taken as a baseline, which keeps the leak check
  // correct even if blocks were already live when the test began.
  void SetUp() override {
    SwapStatusCallback(nullptr, nullptr, nullptr, nullptr);
    TrackedFailAllocation(0);
    TrackedSetLimit(0);
    liveBefore_ = TrackedLiveCount();
  }
  // Runs after the test body has returned, when its local Bitmap objects have already freed their
  // blocks. What is still above the baseline here was left behind by the test or by the library.
  void TearDown() override {
    SwapStatusCallback(nullptr, nullptr, nullptr, nullptr);
    TrackedFailAllocation(0);
    TrackedSetLimit(0);
    EXPECT_EQ(TrackedLiveCount(), liveBefore_) << "tracked blocks leaked";
  }
  size_t liveBefore_ = 0;
};

// Picture position shown at column c, row r of a view in orientation p (picture pw x ph).
POINT PictureOf(int32_t p, int32_t pw, int32_t ph, int32_t c, int32_t r) {
  // Orientations 1 to 4 keep the axes and 5 to 8 exchange them, so for the latter a view is ph
  // wide and pw high. With a 5 x 3 picture, column 2 of row 1 in orientation 6 shows picture
  // position (5 - 1 - 1, 2) = (3, 2). The default branch is orientation 8; callers pass 1 to 8.
  // The table is written out here so the library is checked against something independent of it.
  switch (p) {
    case 1: return {c, r};
    case 2: return {pw - 1 - c, r};
    case 3: return {pw - 1 - c, ph - 1 - r};
    case 4: return {c, ph - 1 - r};
    case 5: return {r, c};
    case 6: return {pw - 1 - r, c};
    case 7: return {pw - 1 - r, ph - 1 - c};
    default: return {r, ph - 1 - c};
  }
}

// ---- formats and working rows ------------------------------------------------------------------

TEST_F(Platform, EveryFormatRoundTripsThroughHostAndWorkingRows) {
  for (const Fmt& f : kFormats) {
    // View 1 keeps the stored rows as they are, while 6 exchanges the axes. Together with the
    // later switch to view 3, both stored layouts are read in a view that differs from their own.
    for (int32_t vp : {1, 6}) {
      SCOPED_TRACE(std::string(f.name) + " vp " + std::to_string(vp));
      Bitmap b(5, 3, f.bpp, f.order, vp);
      ASSERT_EQ(b.status(), STATUS_OK);
      Scramble(b.get(), static_cast<uint32_t>(f.bpp + vp));
      const auto before = StoredBytes(b.get());
      // Host rows under another view than the stored one, to go through the stepping path too.
      for (int32_t view : {vp, 3}) {
        ASSERT_EQ(PxSetViewPerspective(b.get(), view), STATUS_OK);
        // Sized after the view change, because the row length follows the view: the 5 x 3 bitmap
        // stored under 6 becomes 3 wide and 5 high under view 3.
        std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
        for (int32_t y = 0; y < b->Height; ++y) {
          ASSERT_EQ(PxBitmapGetRow(b.get(), y, row.data()), STATUS_OK);
          ASSERT_EQ(PxBitmapSetRow(b.get(), y, row.data()), STATUS_OK);
        }
        // Each row was written back exactly as read, so a difference means a conversion lost bits,
        // a row landed in the wrong place or the line padding was touched.
        EXPECT_EQ(StoredBytes(b.get()), before);
        RowAccess* ctx = nullptr;
        // Flags 2 give the working form that belongs to the bitmap's own format. The row buffer
        // comes from the tracked allocator and is separate from the access, so both must be given
        // back: the buffer with FreeTracked, the access with CloseRowAccess.
        ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
        void* buffer = AllocRowBuffer(ctx);
        ASSERT_NE(buffer, nullptr);
        for (int32_t y = 0; y < b->Height; ++y) {
          ASSERT_EQ(ReadRow(ctx, buffer, y, 0, 0), STATUS_OK);
          ASSERT_EQ(WriteRow(ctx, buffer, y, 0, 0), STATUS_OK);
        }
        FreeTracked(buffer, __LINE__, "test");
        CloseRowAccess(ctx);
        EXPECT_EQ(StoredBytes(b.get()), before);
      }
    }
  }
}

// One pixel in host format, the working pixel it reads as, a working pixel written back and the
// host bytes that gives: sample order, depth scaling and the untouched alpha.
TEST_F(Platform, WorkingPixelsOfEachFormat) {
  struct Case {
    const char* name;
    int32_t bpp, order;
    std::vector<uint8_t> host;
    int32_t channels, bits;
    std::vector<uint32_t> working;
    std::vector<uint32_t> written;
    std::vector<uint8_t> hostAfter;
  };
  // Working pixels run B, G, R whatever the host order is, so rgb24 {1, 2, 3} reads as {3, 2, 1}
  // and bgr24 reads unchanged. A 12-bit level is shifted up by 4 to fill 16 bits, 0xABC to 0xABC0,
  // and shifted down on the way back, so 0x123F loses its low four bits and becomes 0x123. The
  // alpha sample has no place in the three working channels and must survive the write.
  const std::vector<Case> cases = {
      {"gray8", 8, PX_ORDER_RGB, {0x7B}, 1, 8, {0x7B}, {0x10}, {0x10}},
      {"gray12", 12, PX_ORDER_GRAY, U16({0xABC}), 1, 16, {0xABC0}, {0x123F}, U16({0x123})},
      {"gray16", 16, PX_ORDER_GRAY, U16({0x1234}), 1, 16, {0x1234}, {0xFEDC}, U16({0xFEDC})},
      {"rgb24", 24, PX_ORDER_RGB, {1, 2, 3}, 3, 8, {3, 2, 1}, {10, 20, 30}, {30, 20, 10}},
      {"bgr24", 24, PX_ORDER_BGR, {1, 2, 3}, 3, 8, {1, 2, 3}, {10, 20, 30}, {10, 20, 30}},
      {"rgba32", 32, PX_ORDER_RGB, {1, 2, 3, 9}, 3, 8, {3, 2, 1}, {10, 20, 30}, {30, 20, 10, 9}},
      {"bgra32", 32, PX_ORDER_BGR, {1, 2, 3, 9}, 3, 8, {1, 2, 3}, {10, 20, 30}, {10, 20, 30, 9}},
      {"rgb48", 48, PX_ORDER_RGB, U16({0x1111, 0x2222, 0x3333}), 3, 16, {0x3333, 0x2222, 0x1111},
       {0xA000, 0xB000, 0xC000}, U16({0xC000, 0xB000, 0xA000})},
      {"bgra64", 64, PX_ORDER_BGR, U16({0x1111, 0x2222, 0x3333, 0x4444}), 3, 16, {0x1111, 0x2222, 0x3333},
       {0xA000, 0xB000, 0xC000}, U16({0xA000, 0xB000, 0xC000, 0x4444})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(1, 1, c.bpp, c.order);
    ASSERT_EQ(b.status(), STATUS_OK);
    ASSERT_EQ(PxBitmapRowBytes(b.get()), static_cast<int32_t>(c.host.size()));
    ASSERT_EQ(PxBitmapSetRow(b.get(), 0, c.host.data()), STATUS_OK);
    RowAccess* ctx = nullptr;
    ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
    EXPECT_EQ(RowChannels(ctx), c.channels);
    EXPECT_EQ(RowBitsPerChannel(ctx), c.bits);
    // RowBytes counts the pixels of the row alone; the slack that AllocRowBuffer adds is not part
    // of it.
    EXPECT_EQ(RowBytes(ctx), c.channels * c.bits / 8);
    uint8_t buffer[16] = {};
    ASSERT_EQ(ReadRow(ctx, buffer, 0, 0, 0), STATUS_OK);
    EXPECT_EQ(Working(buffer, c.channels, c.bits), c.working);
    SetWorking(buffer, c.bits, c.written);
    ASSERT_EQ(WriteRow(ctx, buffer, 0, 0, 0), STATUS_OK);
    CloseRowAccess(ctx);
    EXPECT_EQ(HostPixel(b.get(), 0, 0), c.hostAfter);
  }
}

// The gray access flags: the level read from each format, and a gray write reaching every
// colour channel (alpha kept).
TEST_F(Platform, GrayAccessFlags) {
  // R 200, G 100, B 50 is gray (400 + 500 + 50 + 4) >> 3 = 119 at 8 bits.
  struct Case {
    const char* name;
    int32_t bpp, order;
    std::vector<uint8_t> host;
    // Flag 16 asks for one 8-bit gray channel and 256 for one 16-bit gray channel, alone or added
    // to 2. With 130, which is 2 + 128, the 24-bit bitmap still gives three colour channels.
    uint32_t flags;
    int32_t channels, bits;
    std::vector<uint32_t> read;
    uint32_t write;
    std::vector<uint8_t> hostAfter;
  };
  // Where the gray is rounded matters. A 24-bit pixel is weighed at 8 bits and then widened, 119 *
  // 257 = 30583, while the same colour at 48 bits is weighed at 16 bits: (102800 + 128500 + 12850
  // + 4) >> 3 = 30519. Going down keeps the high byte, so 30519 reads as 119 and a written 40000
  // is stored as 156. Going up multiplies by 257, so 77 becomes 19789, and a 12-bit sample keeps
  // its top bits: 19789 >> 4 = 1236.
  const std::vector<Case> cases = {
      {"24 +16", 24, PX_ORDER_RGB, {200, 100, 50}, 18, 1, 8, {119}, 77, {77, 77, 77}},
      {"24 16 alone", 24, PX_ORDER_RGB, {200, 100, 50}, 16, 1, 8, {119}, 77, {77, 77, 77}},
      {"24 +256", 24, PX_ORDER_RGB, {200, 100, 50}, 258, 1, 16, {119 * 257}, 40000, {156, 156, 156}},
      {"32 +16 keeps alpha", 32, PX_ORDER_BGR, {50, 100, 200, 7}, 18, 1, 8, {119}, 77, {77, 77, 77, 7}},
      {"24 +128", 24, PX_ORDER_BGR, {50, 100, 200}, 130, 3, 8, {50, 100, 200}, 0, {}},
      {"48 +16", 48, PX_ORDER_RGB, U16({51400, 25700, 12850}), 18, 1, 8, {30519 >> 8}, 77,
       U16({77 * 257, 77 * 257, 77 * 257})},
      {"48 256 alone", 48, PX_ORDER_RGB, U16({51400, 25700, 12850}), 256, 1, 16, {30519}, 40000,
       U16({40000, 40000, 40000})},
      {"64 +256 keeps alpha", 64, PX_ORDER_RGB, U16({51400, 25700, 12850, 999}), 258, 1, 16, {30519}, 40000,
       U16({40000, 40000, 40000, 999})},
      {"gray8 +256", 8, PX_ORDER_RGB, {119}, 258, 1, 16, {119 * 257}, 40000, {156}},
      {"gray12 +16", 12, PX_ORDER_GRAY, U16({1907}), 18, 1, 8, {(1907 * 16) >> 8}, 77, U16({(77 * 257) >> 4})},
      {"gray12 +256", 12, PX_ORDER_GRAY, U16({1907}), 258, 1, 16, {1907 * 16}, 40000, U16({40000 >> 4})},
      {"gray16 +16", 16, PX_ORDER_GRAY, U16({30519}), 18, 1, 8, {119}, 77, U16({77 * 257})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(1, 1, c.bpp, c.order);
    ASSERT_EQ(PxBitmapSetRow(b.get(), 0, c.host.data()), STATUS_OK);
    RowAccess* ctx = nullptr;
    ASSERT_EQ(OpenRowAccess(b.get(), &ctx, c.flags), STATUS_OK);
    EXPECT_EQ(RowChannels(ctx), c.channels);
    EXPECT_EQ(RowBitsPerChannel(ctx), c.bits);
    uint8_t buffer[16] = {};
    ASSERT_EQ(ReadRow(ctx, buffer, 0, 0, 0), STATUS_OK);
    EXPECT_EQ(Working(buffer, c.channels, c.bits), c.read);
    // An empty hostAfter marks a case that only checks reading.
    if (!c.hostAfter.empty()) {
      SetWorking(buffer, c.bits, {c.write});
      ASSERT_EQ(WriteRow(ctx, buffer, 0, 0, 0), STATUS_OK);
      EXPECT_EQ(HostPixel(b.get(), 0, 0), c.hostAfter);
    }
    CloseRowAccess(ctx);
  }
}

// The buffer's real size is not visible through the row API, so the test looks the block up in the
// allocator's list. For 7 pixels of rgb24 it expects 21 + 4 * 3 = 33 bytes, and for gray12, whose
// working samples are 16 bits, 14 + 4 * 2 = 22.
TEST_F(Platform, RowBufferHasFourPixelsOfSlackAndIsCleared) {
  for (const Fmt& f : kFormats) {
    SCOPED_TRACE(f.name);
    Bitmap b(7, 2, f.bpp, f.order);
    RowAccess* ctx = nullptr;
    ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
    // This is the size of a working pixel, not of a host pixel: rgba32 counts 3 bytes here because
    // alpha is left out.
    const size_t pixel = static_cast<size_t>(RowChannels(ctx) * RowBitsPerChannel(ctx) / 8);
    auto* buffer = static_cast<uint8_t*>(AllocRowBuffer(ctx));
    ASSERT_NE(buffer, nullptr);
    bool found = false;
    for (const auto& block : TrackedLiveBlocks()) {
      if (block.block != buffer) continue;
      found = true;
      // The size and the zeroes are checked only when the block is found, so the found flag keeps
      // a buffer that was not tracked from passing unnoticed.
      EXPECT_EQ(block.size, static_cast<size_t>(RowBytes(ctx)) + 4 * pixel);
      EXPECT_STREQ(block.file, "platform/imageutil");
      for (size_t i = 0; i < block.size; ++i) ASSERT_EQ(buffer[i], 0) << i;
    }
    EXPECT_TRUE(found);
    FreeTracked(buffer, __LINE__, "test");
    CloseRowAccess(ctx);
  }
}

TEST_F(Platform, RowsOutsideTheViewAreRefusedUntouched) {
  Bitmap b(3, 4, 24, PX_ORDER_BGR, 1);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 5), STATUS_OK);  // now 4 wide, 3 high
  Scramble(b.get(), 3);
  const auto before = StoredBytes(b.get());
  RowAccess* ctx = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  Recorder rec;
  rec.Install();
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  uint8_t buffer[64];
  std::memset(buffer, 0xCD, sizeof buffer);
  // Row 3 is the telling value: the bitmap has four stored rows but view 5 is only three high, so
  // a check against the stored height would let it through. The smallest int32_t catches a bounds
  // test that does arithmetic on y before comparing it.
  for (int32_t y : {-1, 3, std::numeric_limits<int32_t>::min()}) {
    EXPECT_EQ(ReadRow(ctx, buffer, y, 0, 0), STATUS_OUT_OF_RANGE);
    EXPECT_EQ(WriteRow(ctx, buffer, y, 0, 0), STATUS_OUT_OF_RANGE);
  }
  for (uint8_t v : buffer) ASSERT_EQ(v, 0xCD);
  EXPECT_EQ(StoredBytes(b.get()), before);
  EXPECT_TRUE(rec.seen.empty()) << "a refused row counted as progress";
  // A full row of this view takes 12 bytes. Three are enough here only because a refused call must
  // not touch the buffer.
  uint8_t row[3] = {};
  EXPECT_EQ(PxBitmapGetRow(b.get(), 3, row), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(PxBitmapSetRow(b.get(), -1, row), STATUS_OUT_OF_RANGE);
  CloseRowAccess(ctx);
}

// Neither access may keep pixels of its own. A colour access writes 200 to each channel, which the
// gray access reads as (400 + 1000 + 200 + 4) >> 3 = 200. The gray access then sets pixel 2 to 9,
// and the colour access finds that in bytes 6 to 8 of its row.
TEST_F(Platform, TwoAccessesSeeEachOthersWrites) {
  Bitmap b(4, 2, 24);
  RowAccess* a = nullptr;
  RowAccess* c = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &a, 2), STATUS_OK);
  ASSERT_EQ(OpenRowAccess(b.get(), &c, 18), STATUS_OK);
  // The second term in these array sizes is the slack of four working pixels that AllocRowBuffer
  // would also provide: 4 * 3 bytes for colour and 4 * 1 for gray.
  uint8_t row[12 + 12] = {};
  std::memset(row, 200, 12);
  ASSERT_EQ(WriteRow(a, row, 1, 0, 0), STATUS_OK);
  uint8_t gray[4 + 4] = {};
  ASSERT_EQ(ReadRow(c, gray, 1, 0, 0), STATUS_OK);
  EXPECT_EQ(gray[3], 200);
  gray[2] = 9;
  ASSERT_EQ(WriteRow(c, gray, 1, 0, 0), STATUS_OK);
  ASSERT_EQ(ReadRow(a, row, 1, 0, 0), STATUS_OK);
  EXPECT_EQ(row[6], 9);
  EXPECT_EQ(row[8], 9);
  CloseRowAccess(a);
  CloseRowAccess(c);
}

TEST_F(Platform, OpenRowAccessRefusals) {
  // Starts as some address that is not null, so finding null afterwards shows that the refused
  // open cleared the output.
  RowAccess* ctx = reinterpret_cast<RowAccess*>(&ctx);
  EXPECT_EQ(OpenRowAccess(nullptr, &ctx, 2), STATUS_BAD_BITMAP);
  EXPECT_EQ(ctx, nullptr);
  BitmapRecord empty;
  // InitBitmap fills in the geometry but leaves Pixels null, so there is nothing for an access to
  // read.
  ASSERT_EQ(InitBitmap(&empty, 176, 4, 4, 24), STATUS_OK);
  EXPECT_EQ(OpenRowAccess(&empty, &ctx, 2), STATUS_BAD_BITMAP);
  Bitmap b(2, 2, 24);
  const int32_t bpp = b->BitsPerPixel;
  for (int32_t odd : {0, 7, 15, 33}) {
    // The depth is changed in the record after creation, so it is the check in OpenRowAccess that
    // is being tested and not the one in PxBitmapCreate.
    b->BitsPerPixel = odd;
    EXPECT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_UNSUPPORTED_FORMAT) << odd;
  }
  b->BitsPerPixel = bpp;
  b->ColorOrder = PX_ORDER_GRAY;  // grey samples at a colour depth
  EXPECT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_UNSUPPORTED_FORMAT);
  b->ColorOrder = PX_ORDER_BGR;
  // Freed under an open access: the next row operation notices instead of reading freed memory.
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  // The assignment only shares b's pointers; CopyBitmap then gives saved pixels of its own, which
  // outlive the free of b. Copying back may place the pixels at a new address, and the same ctx
  // must still work, so a row operation has to take the record as it stands at the time of the
  // call.
  BitmapRecord saved = *b.get();
  ASSERT_EQ(CopyBitmap(&saved, b.get(), 176), STATUS_OK);
  FreeBitmap(b.get());
  uint8_t row[32] = {};
  EXPECT_EQ(ReadRow(ctx, row, 0, 0, 0), STATUS_BAD_BITMAP);
  ASSERT_EQ(CopyBitmap(b.get(), &saved, 176), STATUS_OK);
  EXPECT_EQ(ReadRow(ctx, row, 0, 0, 0), STATUS_OK);
  FreeBitmap(&saved);
  // A record whose view no longer fits its stored rows is refused rather than read past them.
  b->Height += 1;
  EXPECT_EQ(ReadRow(ctx, row, 0, 0, 0), STATUS_BAD_BITMAP);
  EXPECT_EQ(WriteRow(ctx, row, 0, 0, 0), STATUS_BAD_BITMAP);
  EXPECT_EQ(PxBitmapGetRow(b.get(), 0, row), STATUS_BAD_BITMAP);
  // The height goes back before the bitmap is used or freed again, so the record describes its
  // stored rows once more.
  b->Height -= 1;
  CloseRowAccess(ctx);
  CloseRowAccess(nullptr);
}

// ---- orientation -------------------------------------------------------------------------------

// Forcing any orientation and restoring the caller's gives back every byte of the record and of
// the pixels, from any stored layout and any caller orientation, region included.
TEST_F(Platform, EveryOrientationRoundTripsByteForByte) {
  // Covers 11 formats, 8 stored layouts, 8 caller views and 8 forced views, 5632 round trips in
  // all. The sizes 5 and 3 differ so that a missed or doubled exchange of the axes shows in Width
  // and Height.
  for (const Fmt& f : kFormats) {
    for (int32_t stored = 1; stored <= 8; ++stored) {
      Bitmap b(5, 3, f.bpp, f.order, stored);
      ASSERT_EQ(b.status(), STATUS_OK);
      Scramble(b.get(), static_cast<uint32_t>(stored));
      // The rectangle touches the top edge but not the left, right or bottom one, so a region that
      // was flipped by mistake would not land on itself.
      RECT r{1, 0, 4, 2};
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
      for (int32_t caller = 1; caller <= 8; ++caller) {
        ASSERT_EQ(PxSetViewPerspective(b.get(), caller), STATUS_OK);
        const auto record = RecordBytes(b.get());
        const auto pixels = StoredBytes(b.get());
        const uint8_t* mask = b->Region->mask;
        const std::vector<uint8_t> region(mask, mask + 15);
        for (int32_t forced = 1; forced <= 8; ++forced) {
          SCOPED_TRACE(std::string(f.name) + " stored " + std::to_string(stored) + " caller " +
                       std::to_string(caller) + " forced " + std::to_string(forced));
          // A null destination changes the record in place. The matching call below passes 0 as
          // the size and must work too, so the size is not checked on this path.
          ASSERT_EQ(ChangeViewPerspective(nullptr, b.get(), 176, forced, 0), STATUS_OK);
          // The bitmap was created 5 x 3 in its stored orientation, so the sides are exchanged
          // when exactly one of the two orientations is 5 or higher. Stored 6 with forced 2 is 3
          // wide, stored 6 with forced 7 stays 5 wide. The caller's view plays no part.
          const bool transposed = (forced >= 5) != (stored >= 5);
          EXPECT_EQ(b->Width, transposed ? 3 : 5);
          EXPECT_EQ(b->Height, transposed ? 5 : 3);
          ASSERT_EQ(ChangeViewPerspective(nullptr, b.get(), 0, caller, 0), STATUS_OK);
          // This comparison includes the Region pointer, so it comes before the mask is read again
          // through the address saved earlier.
          ASSERT_EQ(RecordBytes(b.get()), record);
          ASSERT_EQ(StoredBytes(b.get()), pixels);
          ASSERT_EQ(std::vector<uint8_t>(mask, mask + 15), region);
        }
      }
    }
  }
}

// Whatever layout the pixels are stored in, each view shows the picture in its orientation.
TEST_F(Platform, EachViewShowsThePictureInItsOrientation) {
  constexpr int32_t PW = 5, PH = 3;
  for (int32_t stored = 1; stored <= 8; ++stored) {
    const bool t = stored >= 5;
    // The sides are exchanged for the stored layouts 5 to 8, so that view 1 is 5 x 3 in each round
    // and the same picture can be written through it.
    Bitmap b(t ? PH : PW, t ? PW : PH, 24, PX_ORDER_RGB, stored);
    ASSERT_EQ(PxSetViewPerspective(b.get(), 1), STATUS_OK);
    ASSERT_EQ(b->Width, PW);
    for (int32_t y = 0; y < PH; ++y) {
      uint8_t row[PW * 3];
      for (int32_t x = 0; x < PW; ++x) {
        // Each pixel carries its own picture position, x in red and y in green, with a constant
        // blue. A pixel read in any view then tells where it came from.
        row[3 * x] = static_cast<uint8_t>(x);
        row[3 * x + 1] = static_cast<uint8_t>(y);
        row[3 * x + 2] = 0x5A;
      }
      ASSERT_EQ(PxBitmapSetRow(b.get(), y, row), STATUS_OK);
    }
    for (int32_t view = 1; view <= 8; ++view) {
      SCOPED_TRACE("stored " + std::to_string(stored) + " view " + std::to_string(view));
      ASSERT_EQ(PxSetViewPerspective(b.get(), view), STATUS_OK);
      ASSERT_EQ(b->Width, view >= 5 ? PH : PW);
      ASSERT_EQ(b->Height, view >= 5 ? PW : PH);
      RowAccess* ctx = nullptr;
      ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
      for (int32_t r = 0; r < b->Height; ++r) {
        uint8_t row[PW * 3 + 12];
        ASSERT_EQ(ReadRow(ctx, row, r, 0, 0), STATUS_OK);  // working order B, G, R
        for (int32_t c = 0; c < b->Width; ++c) {
          const POINT p = PictureOf(view, PW, PH, c, r);
          // Red is the third working channel, so offset 2 holds the picture's x and offset 1 its
          // y.
          ASSERT_EQ(row[3 * c + 2], p.x) << c << "," << r;
          ASSERT_EQ(row[3 * c + 1], p.y) << c << "," << r;
        }
      }
      CloseRowAccess(ctx);
    }
  }
}

TEST_F(Platform, TransposedRowsAreThePicturesColumns) {
  Bitmap b(3, 2, 8, PX_ORDER_RGB, 1);
  const uint8_t top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
  PxBitmapSetRow(b.get(), 0, top);
  PxBitmapSetRow(b.get(), 1, bottom);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 5), STATUS_OK);
  EXPECT_EQ(b->Width, 2);
  EXPECT_EQ(b->Height, 3);
  for (int32_t y = 0; y < 3; ++y) {
    uint8_t column[2];
    ASSERT_EQ(PxBitmapGetRow(b.get(), y, column), STATUS_OK);
    // Rows of view 5 are the picture's columns from left to right, read from the top down: row 0
    // is {1, 4}, row 1 is {2, 5} and row 2 is {3, 6}.
    EXPECT_EQ(column[0], top[y]);
    EXPECT_EQ(column[1], bottom[y]);
  }
  // 8 runs the same columns the other way along each row.
  ASSERT_EQ(PxSetViewPerspective(b.get(), 8), STATUS_OK);
  uint8_t column[2];
  ASSERT_EQ(PxBitmapGetRow(b.get(), 0, column), STATUS_OK);
  EXPECT_EQ(column[0], 4);
  EXPECT_EQ(column[1], 1);
}

// Hosts choose among the eight orientations. A record whose field holds any other value (set by
// hand) presents its rows as 1 does, and gets that value back byte for byte when an effect
// forces its orientation and restores it.
TEST_F(Platform, OrientationsOutsideTheEight) {
  Bitmap b(4, 2, 24, PX_ORDER_BGR, 6);
  const auto record = RecordBytes(b.get());
  for (int32_t p : {0, 9, -1, 1000}) {
    // A refused change must leave the whole record as it was, which the byte comparison checks,
    // pointers and sizes included.
    EXPECT_EQ(PxSetViewPerspective(b.get(), p), STATUS_BAD_PARAMETER);
    EXPECT_EQ(RecordBytes(b.get()), record);
  }
  EXPECT_EQ(PxSetViewPerspective(nullptr, 1), STATUS_NULL_BITMAP);

  Scramble(b.get(), 11);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 1), STATUS_OK);
  // Holds the pixels of view 1 row by row. The bitmap was made 4 x 2 under 6, so view 1 is 2 wide
  // and 4 high and the list has 8 entries.
  std::vector<std::vector<uint8_t>> upright;
  for (int32_t y = 0; y < b->Height; ++y)
    for (int32_t x = 0; x < b->Width; ++x) upright.push_back(HostPixel(b.get(), x, y));
  for (int32_t p : {0, 9, -1, 1000}) {
    SCOPED_TRACE(p);
    // Only the field changes; Width and Height keep the 2 x 4 of view 1, which is what a record
    // with such a value is expected to present.
    b->ViewPerspective = p;
    const auto caller = RecordBytes(b.get());
    size_t i = 0;
    for (int32_t y = 0; y < b->Height; ++y)
      for (int32_t x = 0; x < b->Width; ++x) ASSERT_EQ(HostPixel(b.get(), x, y), upright[i++]);
    for (int32_t forced : {1, 5, 8}) {
      ASSERT_EQ(ChangeViewPerspective(nullptr, b.get(), 176, forced, 0), STATUS_OK);
      EXPECT_EQ(b->Width, forced >= 5 ? 4 : 2);
      // ChangeViewPerspective has to accept the odd value that PxSetViewPerspective refuses,
      // because restoring the caller's record passes it back in.
      ASSERT_EQ(ChangeViewPerspective(nullptr, b.get(), 176, p, 0), STATUS_OK);
      EXPECT_EQ(RecordBytes(b.get()), caller);
    }
    BitmapRecord copy;
    ASSERT_EQ(ChangeViewPerspective(&copy, b.get(), b->StructSize, p, 7), STATUS_OK);
    EXPECT_EQ(copy.ViewPerspective, p);
    EXPECT_EQ(copy.Width, 2);
    // Column 1 of row 3 is the last pixel of the 2 x 4 view, so it must equal the last entry of
    // the list.
    EXPECT_EQ(HostPixel(&copy, 1, 3), upright.back());
    FreeBitmap(&copy);
  }
  b->ViewPerspective = 1;
}

TEST_F(Platform, CopyingOrientationIsIndependentAndPresentedAsAsked) {
  Bitmap b(4, 2, 32, PX_ORDER_RGB, 1);
  Scramble(b.get(), 9);
  RECT r{0, 0, 1, 2};
  PxSetRegionRect(b.get(), &r);
  BitmapRecord copy;
  ASSERT_EQ(ChangeViewPerspective(&copy, b.get(), b->StructSize, 5, 7), STATUS_OK);
  EXPECT_TRUE(copy.Flags & PX_BITMAP_ALLOCATED);
  EXPECT_NE(copy.Pixels, b->Pixels);
  EXPECT_NE(copy.Region, b->Region);
  EXPECT_EQ(copy.ViewPerspective, 5);
  EXPECT_EQ(copy.Width, 2);
  EXPECT_EQ(copy.Height, 4);
  // The region is the left column of the picture, one wide and two high. Orientation 5 turns
  // columns into rows, so the copy must report the top row, two wide and one high.
  RECT bounds;
  GetRegionBounds(&copy, nullptr, &bounds);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.right, 2);
  EXPECT_EQ(bounds.bottom, 1);
  // A new orientation changes how the rows are presented, not how they are stored, so the copied
  // pixel block is byte for byte the same as the source's.
  EXPECT_EQ(StoredBytes(&copy), StoredBytes(b.get()));
  copy.Pixels[0] ^= 0xFF;
  EXPECT_NE(copy.Pixels[0], b->Pixels[0]);
  EXPECT_EQ(b->ViewPerspective, 1);
  FreeBitmap(&copy);
}

// ---- regions -----------------------------------------------------------------------------------

// A region set in one view: every other view sees the same picture pixels inside, and bounds
// that are those pixels' bounding box.
TEST_F(Platform, RegionsFollowTheOrientation) {
  constexpr int32_t PW = 6, PH = 4;
  for (int32_t setIn : {1, 2, 5, 6, 7}) {
    Bitmap b(PW, PH, 8, PX_ORDER_RGB, 1);
    ASSERT_EQ(PxSetViewPerspective(b.get(), setIn), STATUS_OK);
    const RECT rect{1, 0, 3, 2};
    ASSERT_EQ(PxSetRegionRect(b.get(), &rect), STATUS_OK);
    // Marks the rectangle's four pixels in picture coordinates, which do not change with the view.
    // Set in view 6, for example, the rectangle covers (5, 1), (5, 2), (4, 1) and (4, 2).
    bool picture[PW][PH] = {};
    for (int32_t r = rect.top; r < rect.bottom; ++r)
      for (int32_t c = rect.left; c < rect.right; ++c) {
        const POINT p = PictureOf(setIn, PW, PH, c, r);
        picture[p.x][p.y] = true;
      }
    for (int32_t view = 1; view <= 8; ++view) {
      SCOPED_TRACE("set in " + std::to_string(setIn) + " view " + std::to_string(view));
      ASSERT_EQ(PxSetViewPerspective(b.get(), view), STATUS_OK);
      // Starts inside out, with left and top at the far edges and right and bottom at 0, so the
      // first pixel found sets all four sides. The rectangle lies within each view used to set it,
      // so at least one pixel is always found.
      RECT expected{b->Width, b->Height, 0, 0};
      for (int32_t r = 0; r < b->Height; ++r)
        for (int32_t c = 0; c < b->Width; ++c) {
          const POINT p = PictureOf(view, PW, PH, c, r);
          ASSERT_EQ(RegionContains(b.get(), c, r), picture[p.x][p.y]) << c << "," << r;
          if (picture[p.x][p.y]) {
            expected.left = std::min(expected.left, c);
            expected.top = std::min(expected.top, r);
            expected.right = std::max(expected.right, c + 1);
            expected.bottom = std::max(expected.bottom, r + 1);
          }
        }
      RECT bounds{};
      GetRegionBounds(b.get(), nullptr, &bounds);
      EXPECT_EQ(bounds.left, expected.left);
      EXPECT_EQ(bounds.top, expected.top);
      EXPECT_EQ(bounds.right, expected.right);
      EXPECT_EQ(bounds.bottom, expected.bottom);
    }
  }
}

TEST_F(Platform, RegionBuilders) {
  struct Case {
    const char* name;
    std::function<int32_t(BitmapRecord*)> set;
    RECT bounds;
    // Number of pixels of the 8 x 4 view that the region contains.
    int inside;
  };
  // Mask in view coordinates: a diagonal and one stray pixel.
  static const uint8_t mask[4 * 8] = {1, 0, 0, 0, 0, 0, 0, 0,  //
                                      0, 1, 0, 0, 0, 0, 0, 0,  //
                                      0, 0, 1, 0, 0, 0, 0, 7,  //
                                      0, 0, 0, 0, 0, 0, 0, 0};
  // A pixel belongs to an ellipse when its centre does. In the 4 x 4 case the corner centre lies
  // 1.5 from the middle both ways, and 2.25 + 2.25 is more than 2 squared. Clipped at x = 0,
  // column 0 keeps four pixels and column 1 only the middle two, 6 in all. A region without pixels
  // has bounds of all zeroes. The mask is static so that the lambda can use it without a capture.
  const std::vector<Case> cases = {
      {"rect", [](BitmapRecord* b) { RECT r{2, 1, 5, 3}; return PxSetRegionRect(b, &r); }, {2, 1, 5, 3}, 6},
      {"rect clipped", [](BitmapRecord* b) { RECT r{-3, -3, 2, 100}; return PxSetRegionRect(b, &r); }, {0, 0, 2, 4}, 8},
      {"rect outside", [](BitmapRecord* b) { RECT r{20, 0, 30, 4}; return PxSetRegionRect(b, &r); }, {0, 0, 0, 0}, 0},
      {"rect inverted", [](BitmapRecord* b) { RECT r{5, 3, 2, 1}; return PxSetRegionRect(b, &r); }, {0, 0, 0, 0}, 0},
      // Centres inside the ellipse inscribed in 4 x 4: all but the four corners.
      {"ellipse", [](BitmapRecord* b) { RECT r{0, 0, 4, 4}; return PxSetRegionEllipse(b, &r); }, {0, 0, 4, 4}, 12},
      // Clipping keeps the ellipse of the whole rectangle, not of its visible part.
      {"ellipse clipped", [](BitmapRecord* b) { RECT r{-2, 0, 2, 4}; return PxSetRegionEllipse(b, &r); }, {0, 0, 2, 4}, 6},
      {"ellipse flat", [](BitmapRecord* b) { RECT r{0, 2, 8, 2}; return PxSetRegionEllipse(b, &r); }, {0, 0, 0, 0}, 0},
      {"mask", [](BitmapRecord* b) { return PxSetRegionMask(b, mask, 8); }, {0, 0, 8, 3}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(8, 4, 24);
    RECT old{0, 0, 8, 4};
    ASSERT_EQ(PxSetRegionRect(b.get(), &old), STATUS_OK);  // replaced by the new one
    ASSERT_EQ(c.set(b.get()), STATUS_OK);
    // This also holds for the cases that contain no pixel: an empty region is still a region,
    // which is different from having none and so affecting the whole view.
    EXPECT_TRUE(BitmapHasRegion(b.get()));
    RECT bounds{-1, -1, -1, -1}, effect{-1, -1, -1, -1};
    GetRegionBounds(b.get(), nullptr, &bounds);
    GetEffectBounds(b.get(), nullptr, &effect);
    EXPECT_EQ(bounds.left, c.bounds.left);
    EXPECT_EQ(bounds.top, c.bounds.top);
    EXPECT_EQ(bounds.right, c.bounds.right);
    EXPECT_EQ(bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(std::memcmp(&bounds, &effect, sizeof bounds), 0);
    int inside = 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) inside += RegionContains(b.get(), x, y);
    EXPECT_EQ(inside, c.inside);
    EXPECT_FALSE(RegionContains(b.get(), -1, 0));
    EXPECT_FALSE(RegionContains(b.get(), 8, 0));
  }
  Bitmap b(8, 4, 24);
  EXPECT_EQ(PxSetRegionMask(b.get(), nullptr, 8), STATUS_BAD_PARAMETER);
  // The view is 8 wide, so a mask stride of 7 cannot hold one of its rows.
  EXPECT_EQ(PxSetRegionMask(b.get(), mask, 7), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxSetRegionRect(b.get(), nullptr), STATUS_BAD_PARAMETER);
  EXPECT_FALSE(BitmapHasRegion(b.get()));
}

TEST_F(Platform, NoRegionMeansTheWholeView) {
  Bitmap b(5, 2, 16, PX_ORDER_GRAY, 1);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
  RECT bounds{}, effect{};
  GetRegionBounds(b.get(), nullptr, &bounds);
  GetEffectBounds(b.get(), nullptr, &effect);
  EXPECT_FALSE(BitmapHasRegion(b.get()));
  // Seen in orientation 6 the 5 x 2 bitmap is 2 wide and 5 high, so the default bounds must follow
  // the view and not the stored size.
  for (const RECT& r : {bounds, effect}) {
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 5);
  }
  EXPECT_TRUE(RegionContains(b.get(), 1, 4));
  RECT r{0, 0, 1, 1};
  PxSetRegionRect(b.get(), &r);
  PxRemoveRegion(b.get());
  EXPECT_FALSE(BitmapHasRegion(b.get()));
}

// Which starters mask their writes by the region: a row of 255 written over every row of a
// zeroed 6 x 4 gray bitmap whose region is the 2 x 2 square at (2, 1).
TEST_F(Platform, WhichWritesTheRegionMasks) {
  struct Case {
    const char* name;
    // Starts a pass on an open access. It is empty for the case without a pass, and an empty
    // std::function tests as false below.
    std::function<int32_t(RowAccess*)> begin;
    bool masked;
  };
  const RECT small{0, 0, 1, 1};  // a progress device: it never limits the writes
  const std::vector<Case> cases = {
      {"no pass", nullptr, false},
      {"BeginPass", [](RowAccess* c) { return BeginPass(c); }, true},
      {"BeginPassRange", [](RowAccess* c) { return BeginPassRange(c, 0, 50); }, true},
      {"BeginRegionPass", [](RowAccess* c) { return BeginRegionPass(c); }, true},
      {"BeginRegionPassRange", [](RowAccess* c) { return BeginRegionPassRange(c, 51, 100); }, true},
      {"BeginRowRangePass", [&](RowAccess* c) { return BeginRowRangePass(c, 0, 100, &small); }, true},
      {"BeginRectPass", [&](RowAccess* c) { return BeginRectPass(c, &small); }, true},
  };
  for (const Case& c : cases) {
    for (int32_t view : {1, 5, 7}) {
      SCOPED_TRACE(std::string(c.name) + " view " + std::to_string(view));
      Bitmap b(6, 4, 8, PX_ORDER_RGB, 1);
      RECT region{2, 1, 4, 3};
      ASSERT_EQ(PxSetRegionRect(b.get(), &region), STATUS_OK);
      ASSERT_EQ(PxSetViewPerspective(b.get(), view), STATUS_OK);
      RowAccess* ctx = nullptr;
      ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
      if (c.begin) {
        ASSERT_EQ(c.begin(ctx), STATUS_OK);
      }
      uint8_t row[16];
      std::memset(row, 255, sizeof row);
      // Writes each row of the current view, also the rows outside the region. What reaches the
      // bitmap then depends only on the masking.
      for (int32_t y = 0; y < b->Height; ++y) ASSERT_EQ(WriteRow(ctx, row, y, 0, 0), STATUS_OK);
      CloseRowAccess(ctx);
      // The region was set in view 1, so the result is read back in that view and can be compared
      // with the rectangle's own coordinates.
      ASSERT_EQ(PxSetViewPerspective(b.get(), 1), STATUS_OK);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
          const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
          ASSERT_EQ(HostPixel(b.get(), x, y)[0], !c.masked || inside ? 255 : 0) << x << "," << y;
        }
    }
  }
}

TEST_F(Platform, RegionPassKeepsNeighboursAndAlpha) {
  Bitmap b(3, 1, 64, PX_ORDER_RGB, 1);
  // Three pixels of R, G, B and alpha, with 11, 12 and 13 as the alpha values so that each can be
  // told apart. After the write only the colours of the middle pixel may differ.
  const auto host = U16({1, 2, 3, 11, 4, 5, 6, 12, 7, 8, 9, 13});
  PxBitmapSetRow(b.get(), 0, host.data());
  RECT region{1, 0, 2, 1};
  PxSetRegionRect(b.get(), &region);
  RowAccess* ctx = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  ASSERT_EQ(BeginRegionPass(ctx), STATUS_OK);
  // Three working pixels of 6 bytes each, plus the slack of four more.
  uint8_t row[18 + 24];
  std::memset(row, 0xEE, sizeof row);
  ASSERT_EQ(WriteRow(ctx, row, 0, 0, 0), STATUS_OK);
  CloseRowAccess(ctx);
  EXPECT_EQ(HostPixel(b.get(), 0, 0), U16({1, 2, 3, 11}));
  EXPECT_EQ(HostPixel(b.get(), 1, 0), U16({0xEEEE, 0xEEEE, 0xEEEE, 12}));
  EXPECT_EQ(HostPixel(b.get(), 2, 0), U16({7, 8, 9, 13}));
}

// ---- passes and progress -----------------------------------------------------------------------

TEST_F(Platform, ProgressSequences) {
  struct Case {
    const char* name;
    int32_t height;
    // It also decides the number of steps in a region pass: one per row of the region's bounds,
    // two for rows 3 and 4.
    RECT region;  // empty: no region
    std::function<int32_t(RowAccess*)> begin;
    int steps;
    uint32_t k;  // 0: one WriteRow per step, else AdvancePassProgress(k)
    std::vector<int32_t> expected;
  };
  const RECT none{0, 0, 0, 0};
  // Each step adds the quotient and collects the rest. For 60 rows that is 1 plus a rest of 40:
  // the rests reach 80 at step 2 and 60 at step 3, each giving one percent more, hence 1, 3, 5, 6.
  // A range counts from its start, so 51 to 100 over 7 rows adds 49 / 7 = 7 each time. The
  // rectangle passes count its height alone: {0, 10, 0, 15} is 5 steps in spite of its zero width,
  // and 8 of 30 is 26 percent.
  const std::vector<Case> cases = {
      {"4 rows", 4, none, BeginPass, 4, 0, {25, 50, 75, 100}},
      {"3 rows", 3, none, BeginPass, 3, 0, {33, 66, 100}},
      {"7 rows from 51", 7, none, [](RowAccess* c) { return BeginPassRange(c, 51, 100); }, 7, 0,
       {58, 65, 72, 79, 86, 93, 100}},
      // 100 / 60 = 1 rest 40: one percent per row and an extra one whenever the rests add up.
      {"60 rows", 60, none, BeginPass, 4, 0, {1, 3, 5, 6}},
      // 100 / 150 = 0 rest 100: the callback only hears when the percent steps.
      {"150 rows", 150, none, BeginPass, 6, 0, {1, 2, 3, 4}},
      {"region of 2 rows", 6, {0, 3, 2, 5}, BeginRegionPass, 2, 0, {50, 100}},
      {"no region, region pass", 2, none, BeginRegionPass, 2, 0, {50, 100}},
      {"region range", 6, {0, 1, 2, 5}, [](RowAccess* c) { return BeginRegionPassRange(c, 0, 50); }, 4, 0,
       {12, 25, 37, 50}},
      {"row range by 25", 2, none, [](RowAccess* c) { RECT r{0, 0, 1, 100}; return BeginRowRangePass(c, 0, 100, &r); },
       4, 25, {25, 50, 75, 100}},
      {"row range by 1 of 5", 2, none, [](RowAccess* c) { RECT r{0, 10, 0, 15}; return BeginRowRangePass(c, 0, 100, &r); },
       5, 1, {20, 40, 60, 80, 100}},
      {"rect of 10 per row", 2, none, [](RowAccess* c) { RECT r{0, 0, 3, 30}; return BeginRectPass(c, &r); }, 3, 8,
       {26, 53, 80}},
      // Writing past the pass's steps keeps counting; the host sees percentages above 100.
      {"past the end", 2, none, BeginPass, 3, 0, {50, 100, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(2, c.height, 8);
    if (c.region.right > c.region.left) {
      RECT r = c.region;
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    Recorder rec;
    rec.Install();
    RowAccess* ctx = nullptr;
    ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
    ASSERT_EQ(c.begin(ctx), STATUS_OK);
    uint8_t row[2 + 4] = {};
    for (int i = 0; i < c.steps; ++i) {
      // The row index wraps at the height, so the case that runs past the end still writes valid
      // rows; progress counts the writes and does not look at which row they went to.
      const int32_t answer = c.k ? AdvancePassProgress(ctx, c.k) : WriteRow(ctx, row, i % c.height, 0, 0);
      ASSERT_EQ(answer, STATUS_OK);
    }
    EXPECT_EQ(rec.seen, c.expected);
    CloseRowAccess(ctx);
  }
}

TEST_F(Platform, ThreeHundredRowsStepOncePerThreeRows) {
  Bitmap b(1, 300, 8);
  Recorder rec;
  rec.Install();
  RowAccess* ctx = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  uint8_t row[1 + 4] = {};
  // Holds the number of rows written when the callback was heard. 100 / 300 is 0 with a rest of
  // 100, so three rows make up one percent and the calls are expected after rows 3, 6, 9 and so on
  // up to 300.
  std::vector<int32_t> calledAfter;
  for (int32_t y = 0; y < 300; ++y) {
    const size_t before = rec.seen.size();
    ASSERT_EQ(WriteRow(ctx, row, y, 0, 0), STATUS_OK);
    if (rec.seen.size() != before) calledAfter.push_back(y + 1);
  }
  ASSERT_EQ(rec.seen.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(rec.seen[static_cast<size_t>(i)], i + 1);
    EXPECT_EQ(calledAfter[static_cast<size_t>(i)], 3 * (i + 1));
  }
  CloseRowAccess(ctx);
}

TEST_F(Platform, StopAnswerComesBackFromTheWriteThatHeardIt) {
  Bitmap b(2, 4, 8);
  Recorder rec;
  rec.stopAt = 2;
  rec.Install();
  RowAccess* ctx = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  uint8_t row[2 + 4] = {9, 9};
  EXPECT_EQ(WriteRow(ctx, row, 0, 0, 0), STATUS_OK);
  // The second row brings the callback's second call. Its answer 2 comes back unchanged as the
  // status of the write, and that is how an effect learns that it has to stop.
  EXPECT_EQ(WriteRow(ctx, row, 1, 0, 0), 2);
  EXPECT_EQ(HostPixel(b.get(), 1, 1)[0], 9) << "the row that heard the stop is still written";
  // The advance gives the callback's last word, and a callback-less pass its last status.
  rec.answer = 5;
  rec.stopAt = 3;
  // The earlier stop did not close the pass: this third step calls the callback again, and its new
  // answer 5 is passed on in the same way.
  EXPECT_EQ(AdvancePassProgress(ctx, 1), 5);
  CloseRowAccess(ctx);
}

TEST_F(Platform, PassesWithoutStepsOrCallbackOrStart) {
  Bitmap b(3, 4, 24);
  uint8_t row[9 + 12] = {};
  RowAccess* ctx = nullptr;
  ASSERT_EQ(OpenRowAccess(b.get(), &ctx, 2), STATUS_OK);
  Recorder rec;
  rec.Install();
  // No pass started: writes are plain, counted nowhere.
  EXPECT_EQ(WriteRow(ctx, row, 0, 0, 0), STATUS_OK);
  EXPECT_EQ(AdvancePassProgress(ctx, 5), STATUS_OK);
  // Zero-step passes run without ever calling the callback.
  const RECT flat{0, 3, 1, 3}, upside{0, 5, 1, 2};
  for (const RECT* r : {&flat, &upside}) {
    ASSERT_EQ(BeginRowRangePass(ctx, 0, 100, r), STATUS_OK);
    EXPECT_EQ(WriteRow(ctx, row, 1, 0, 0), STATUS_OK);
    EXPECT_EQ(AdvancePassProgress(ctx, 1000), STATUS_OK);
  }
  RECT outside{10, 10, 12, 12};
  ASSERT_EQ(PxSetRegionRect(b.get(), &outside), STATUS_OK);  // a region with no pixel
  ASSERT_EQ(BeginRegionPass(ctx), STATUS_OK);
  std::memset(row, 0x55, 9);
  EXPECT_EQ(WriteRow(ctx, row, 2, 0, 0), STATUS_OK);
  // The earlier writes put only zeroes into the bitmap. A zero here, after a row of 0x55, shows
  // that a region without pixels blocks the whole write.
  EXPECT_EQ(HostPixel(b.get(), 0, 2)[0], 0);
  EXPECT_TRUE(rec.seen.empty());
  // A restart begins the count again.
  PxRemoveRegion(b.get());
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  WriteRow(ctx, row, 0, 0, 0);
  WriteRow(ctx, row, 1, 0, 0);
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  WriteRow(ctx, row, 0, 0, 0);
  EXPECT_EQ(rec.seen, (std::vector<int32_t>{25, 50, 25}));
  // Without a callback at the start of the pass, writes answer 1 even if one is installed later.
  SwapStatusCallback(nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(BeginPass(ctx), STATUS_OK);
  // Set to answer the very next call with a stop. The write still returning STATUS_OK and the
  // count staying at 3 show that the pass uses the callback it found at its start.
  rec.stopAt = static_cast<int>(rec.seen.size()) + 1;
  rec.Install();
  EXPECT_EQ(WriteRow(ctx, row, 0, 0, 0), STATUS_OK);
  EXPECT_EQ(rec.seen.size(), 3u);
  CloseRowAccess(ctx);
}

TEST_F(Platform, CompleteUnchangedAndProgressRecords) {
  EXPECT_EQ(CompleteUnchanged(), STATUS_OK);
  Recorder rec;
  rec.stopAt = 1;
  rec.answer = 7;
  rec.Install();
  // Reports 100 percent once and hands back the host's answer, so a host can still stop an effect
  // that had nothing to change.
  EXPECT_EQ(CompleteUnchanged(), 7);
  EXPECT_EQ(rec.seen, std::vector<int32_t>{100});

  // The record is opaque storage supplied by the caller, with the size given by the library. The
  // byte array needs explicit alignment because it would otherwise have none to speak of.
  alignas(8) uint8_t record[kProgressRecordBytes];
  Recorder progress;
  progress.stopAt = 3;
  progress.Install();
  ASSERT_EQ(BeginProgress(record), STATUS_OK);
  // A repeated percentage reaches the host as well (one effect reports the same value after
  // every row and must hear a stop there); skipping repeats is the effects' own business.
  EXPECT_EQ(ReportPercent(record, 10), STATUS_OK);
  EXPECT_EQ(ReportPercent(record, 10), STATUS_OK);
  EXPECT_EQ(ReportPercent(record, 20), 2);
  EXPECT_EQ(progress.seen, (std::vector<int32_t>{10, 10, 20}));
  // Each report goes to the callback installed when it is made: an effect that clears the
  // callback around its library calls puts it back for each report, even when the record was
  // prepared while it was cleared.
  SwapStatusCallback(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ReportPercent(record, 30), STATUS_OK);
  EXPECT_EQ(progress.seen.size(), 3u);
  ASSERT_EQ(BeginProgress(record), STATUS_OK);
  Recorder later;
  later.stopAt = 2;
  later.answer = 6;
  later.Install();
  EXPECT_EQ(ReportPercent(record, 40), STATUS_OK);
  // Two reports after it was installed, the later recorder answers with 6, and the earlier one
  // hears nothing more although its own reports used the same record.
  EXPECT_EQ(ReportPercent(record, 50), 6);
  EXPECT_EQ(later.seen, (std::vector<int32_t>{40, 50}));
  EXPECT_EQ(progress.seen.size(), 3u);
  EXPECT_EQ(BeginProgress(nullptr), STATUS_BAD_PARAMETER);
  EXPECT_EQ(ReportPercent(nullptr, 1), STATUS_BAD_PARAMETER);
}

// ---- tracked memory ----------------------------------------------------------------------------

TEST_F(Platform, FaultInjectionFailsExactlyTheKthAllocation) {
  TrackedFailAllocation(3);
  EXPECT_TRUE(TrackedFailurePending());
  void* a = AllocTracked(1, 8, __LINE__, "test");
  // Both allocation functions count towards the same failure, so the third call fails even though
  // one of the first two went through the other function.
  void* b = AllocTrackedBlock(8, 1, __LINE__, "test");
  EXPECT_TRUE(TrackedFailurePending());
  void* c = AllocTracked(1, 8, __LINE__, "test");
  EXPECT_FALSE(TrackedFailurePending());
  void* d = AllocTracked(1, 8, __LINE__, "test");
  void* e = AllocTracked(1, 8, __LINE__, "test");
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  EXPECT_NE(e, nullptr) << "only one allocation fails";
  for (void* p : {a, b, d, e}) FreeTracked(p, __LINE__, "test");
  // Setting 0 cancels a failure that has not happened yet, which SetUp and TearDown rely on.
  TrackedFailAllocation(1);
  TrackedFailAllocation(0);
  EXPECT_FALSE(TrackedFailurePending());
  void* f = AllocTracked(1, 1, __LINE__, "test");
  EXPECT_NE(f, nullptr);
  FreeTracked(f, __LINE__, "test");
}

TEST_F(Platform, AllocatorEdges) {
  const size_t live = TrackedLiveCount(), bytes = TrackedLiveBytes();
  const size_t big = std::numeric_limits<size_t>::max();
  // Both products with big / 2 + 1 wrap to 0, and with a 64-bit size_t so does 65536 to the fourth
  // power. Without an overflow check these would look like requests for zero bytes, which are
  // valid and would return a far too small block.
  EXPECT_EQ(AllocTracked(big / 2 + 1, 2, __LINE__, "test"), nullptr);
  EXPECT_EQ(AllocTracked(2, big / 2 + 1, __LINE__, "test"), nullptr);
  EXPECT_EQ(AllocTrackedBlock(big, 3, __LINE__, "test"), nullptr);
  EXPECT_EQ(AllocTracked(65536, 65536 * size_t{65536} * 65536, __LINE__, "test"), nullptr);
  EXPECT_EQ(TrackedLiveCount(), live);
  // Zero bytes: distinct valid blocks, tracked at size 0.
  void* z1 = AllocTracked(0, 16, 42, "zero");
  void* z2 = AllocTracked(16, 0, 43, "zero");
  ASSERT_NE(z1, nullptr);
  ASSERT_NE(z2, nullptr);
  EXPECT_NE(z1, z2);
  EXPECT_EQ(TrackedLiveCount(), live + 2);
  EXPECT_EQ(TrackedLiveBytes(), bytes);
  bool named = false;
  // Finds the block by address to check that the line and file name given at allocation were
  // stored with it.
  for (const auto& blk : TrackedLiveBlocks())
    if (blk.block == z1) named = blk.size == 0 && blk.line == 42 && std::string(blk.file) == "zero";
  EXPECT_TRUE(named);
  FreeTracked(z1, __LINE__, "test");
  FreeTracked(z2, __LINE__, "test");
  // Null and foreign pointers are ignored.
  int local = 0;
  FreeTracked(nullptr, __LINE__, "test");
  FreeTracked(&local, __LINE__, "test");
  EXPECT_EQ(TrackedLiveCount(), live);
}

TEST_F(Platform, LimitAndPeak) {
  const size_t base = TrackedLiveBytes();
  TrackedResetPeak();
  // The limit is on the total of live bytes, so it is set relative to what is already allocated.
  // After 60 bytes a request for 50 would reach 110 and is refused, while 40 reaches exactly 100
  // and is allowed.
  TrackedSetLimit(base + 100);
  void* a = AllocTracked(60, 1, __LINE__, "test");
  void* b = AllocTracked(50, 1, __LINE__, "test");
  void* c = AllocTracked(40, 1, __LINE__, "test");
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(PxLiveAllocationBytes(), base + 100);
  FreeTracked(a, __LINE__, "test");
  EXPECT_EQ(PxPeakAllocationBytes(), base + 100);
  PxResetPeakAllocationBytes();
  // After a is freed, 40 bytes are live. A reset brings the peak down to the present total and not
  // to zero.
  EXPECT_EQ(PxPeakAllocationBytes(), base + 40);
  // Zero removes the limit, so the 1000 bytes below succeed. The host functions work on the same
  // counters and limit as the tracked ones.
  PxSetAllocationLimit(0);
  void* d = AllocTracked(1000, 1, __LINE__, "test");
  EXPECT_NE(d, nullptr);
  EXPECT_EQ(PxLiveAllocationCount(), TrackedLiveCount());
  FreeTracked(c, __LINE__, "test");
  FreeTracked(d, __LINE__, "test");
}

// Every allocation of each platform operation can be failed; each failure is reported, leaves
// nothing allocated and leaves the records safe to free.
TEST_F(Platform, EveryPlatformAllocationCanFail) {
  struct Case {
    const char* name;
    // The exact number of allocations the operation makes on the source used here. The copies
    // count 2 because that source has a region as well as pixels.
    unsigned allocations;
    std::function<int32_t(BitmapRecord* source, BitmapRecord* scratch)> run;
  };
  const std::vector<Case> cases = {
      {"CreateBitmap", 1, [](BitmapRecord*, BitmapRecord* s) { return PxBitmapCreate(s, 3, 3, 48, 0, 6); }},
      {"AllocBitmapData", 1, [](BitmapRecord*, BitmapRecord* s) {
         InitBitmap(s, 176, 4, 4, 24);
         return AllocBitmapData(s, 1);
       }},
      {"CopyBitmap", 2, [](BitmapRecord* src, BitmapRecord* s) { return CopyBitmap(s, src, 176); }},
      {"copying ChangeViewPerspective", 2,
       [](BitmapRecord* src, BitmapRecord* s) { return ChangeViewPerspective(s, src, 176, 8, 7); }},
      {"SetRegionFromRect", 1, [](BitmapRecord* src, BitmapRecord*) { RECT r{0, 0, 1, 1}; return PxSetRegionRect(src, &r); }},
      {"SetRegionFromEllipse", 1, [](BitmapRecord* src, BitmapRecord*) { RECT r{0, 0, 3, 3}; return PxSetRegionEllipse(src, &r); }},
      {"OpenRowAccess and AllocRowBuffer", 2, [](BitmapRecord* src, BitmapRecord*) {
         RowAccess* ctx = nullptr;
         const int32_t status = OpenRowAccess(src, &ctx, 2);
         if (status != STATUS_OK) {
           EXPECT_EQ(ctx, nullptr);
           return status;
         }
         void* row = AllocRowBuffer(ctx);
         // Runs for a failed allocation too, as FreeTracked ignores null, so both outcomes share
         // one clean-up path.
         FreeTracked(row, __LINE__, "test");
         CloseRowAccess(ctx);
         return row ? STATUS_OK : STATUS_NO_MEMORY;
       }},
  };
  for (const Case& c : cases) {
    // The extra round past the last allocation must succeed with the failure still pending. It
    // shows that the count in the table is complete and that no allocation was left out.
    for (unsigned k = 1; k <= c.allocations + 1; ++k) {
      SCOPED_TRACE(std::string(c.name) + " k " + std::to_string(k));
      Bitmap source(4, 3, 24);
      RECT r{1, 1, 3, 2};
      PxSetRegionRect(source.get(), &r);
      const PxRegion* region = source->Region;
      BitmapRecord scratch;
      std::memset(&scratch, 0xA5, sizeof scratch);  // a record from AllocTracked holds garbage
      const size_t live = TrackedLiveCount();
      // Armed only after the source and its region are built, so their allocations are not
      // counted.
      TrackedFailAllocation(k);
      const int32_t status = c.run(source.get(), &scratch);
      if (k <= c.allocations) {
        EXPECT_EQ(status, STATUS_NO_MEMORY);
        EXPECT_FALSE(TrackedFailurePending());
        EXPECT_EQ(TrackedLiveCount(), live);
        EXPECT_EQ(source->Region, region) << "a failed rebuild keeps the old region";
        // Some operations do not touch scratch, and it then still holds the 0xA5 filling. A
        // StructSize of 176 shows that the operation has set the record up and that its flags can
        // be read.
        if (scratch.StructSize == 176) {
          EXPECT_FALSE(scratch.Flags & PX_BITMAP_ALLOCATED);
        }
      } else {
        EXPECT_EQ(status, STATUS_OK);
        EXPECT_TRUE(TrackedFailurePending()) << "the operation allocated more than expected";
        // A failure still pending would otherwise hit the construction of the next round's source.
        TrackedFailAllocation(0);
      }
      if (scratch.StructSize == 176 && (scratch.Flags & PX_BITMAP_ALLOCATED)) FreeBitmap(&scratch);
    }
  }
}

// ---- kernel bitmap operations ------------------------------------------------------------------

TEST_F(Platform, CreationRefusals) {
  struct Case {
    int32_t w, h, bpp, order, vp, expected;
  };
  // The orders are 0 for RGB, 1 for BGR and 2 for gray. Gray order goes with 12 and 16 bits only,
  // so 8 bits with 2 and 12 bits with 0 are both refused. A width or height of zero is allowed.
  const std::vector<Case> cases = {
      {-1, 4, 24, 1, 1, STATUS_BAD_PARAMETER}, {4, -1, 24, 1, 1, STATUS_BAD_PARAMETER},
      {4, 4, 7, 1, 1, STATUS_BAD_PARAMETER},   {4, 4, 1, 1, 1, STATUS_BAD_PARAMETER},
      {4, 4, 16, 1, 1, STATUS_BAD_PARAMETER},  {4, 4, 12, 0, 1, STATUS_BAD_PARAMETER},
      {4, 4, 8, 2, 1, STATUS_BAD_PARAMETER},   {4, 4, 32, 2, 1, STATUS_BAD_PARAMETER},
      {4, 4, 48, 3, 1, STATUS_BAD_PARAMETER},  {4, 4, 24, 1, 0, STATUS_BAD_PARAMETER},
      {4, 4, 24, 1, 9, STATUS_BAD_PARAMETER},  {0, 4, 24, 1, 1, STATUS_OK},
      {4, 0, 64, 0, 5, STATUS_OK},             {0, 0, 16, 2, 8, STATUS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " bpp " + std::to_string(c.bpp) +
                 " order " + std::to_string(c.order) + " vp " + std::to_string(c.vp));
    // Zeroed because it is freed at the end of the round whether or not the creation succeeded.
    BitmapRecord b{};
    EXPECT_EQ(PxBitmapCreate(&b, c.w, c.h, c.bpp, c.order, c.vp), c.expected);
    if (c.expected == STATUS_OK) {
      EXPECT_TRUE(b.Flags & PX_BITMAP_ALLOCATED);
      EXPECT_NE(b.Pixels, nullptr) << "an empty bitmap still owns a valid block";
      EXPECT_EQ(b.Width, c.w);
      EXPECT_EQ(b.Height, c.h);
      RowAccess* ctx = nullptr;
      ASSERT_EQ(OpenRowAccess(&b, &ctx, 2), STATUS_OK);
      uint8_t row[64];
      // A bitmap 0 wide and 4 high does have a row 0, which reads successfully with nothing in it.
      // With a height of 0 there is no such row.
      EXPECT_EQ(ReadRow(ctx, row, 0, 0, 0), c.h ? STATUS_OK : STATUS_OUT_OF_RANGE);
      CloseRowAccess(ctx);
    }
    PxBitmapFree(&b);
  }
  EXPECT_EQ(PxBitmapCreate(nullptr, 1, 1, 24, 1, 1), STATUS_NULL_BITMAP);
  BitmapRecord b{};
  EXPECT_EQ(CreateBitmap(&b, 175, 1, 1, 1, 24, 1, nullptr, 1, 0, 0), STATUS_BAD_STRUCT_SIZE);
}

TEST_F(Platform, InitBitmapAndRecordLayout) {
  struct Case {
    int32_t w, h, bpp, order, stride;
  };
  // Lines are rounded up to a multiple of 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16, 5
  // of 48 bits are 30 and take 32. A 12-bit sample occupies two bytes, so 10 becomes 12. Depth 0
  // can be set up but AllocBitmapData then refuses it.
  const std::vector<Case> cases = {
      {5, 3, 8, 0, 8}, {5, 3, 12, 2, 12}, {5, 3, 16, 2, 12}, {5, 3, 24, 1, 16},
      {5, 3, 32, 1, 20}, {5, 3, 48, 1, 32}, {5, 3, 64, 1, 40}, {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    BitmapRecord b;
    // The filling makes sure that the values checked below were set by InitBitmap and were not
    // there by chance.
    std::memset(&b, 0xA5, sizeof b);
    ASSERT_EQ(InitBitmap(&b, 176, c.w, c.h, c.bpp), STATUS_OK);
    EXPECT_EQ(b.StructSize, 176u);
    EXPECT_EQ(b.Width, c.w);
    EXPECT_EQ(b.Height, c.h);
    EXPECT_EQ(b.BitsPerPixel, c.bpp);
    EXPECT_EQ(b.Flags, 0u);
    EXPECT_EQ(b.ViewPerspective, 1);
    EXPECT_EQ(b.StoredPerspective, 1);
    EXPECT_EQ(b.ColorOrder, c.order);
    EXPECT_EQ(b.BytesPerLine, c.stride);
    EXPECT_EQ(b.Pixels, nullptr);
    EXPECT_EQ(b.Region, nullptr);
    EXPECT_EQ(b.Palette, nullptr);
    if (c.bpp != 0) {
      ASSERT_EQ(AllocBitmapData(&b, 1), STATUS_OK);
      EXPECT_EQ(b.Flags & PX_BITMAP_ALLOCATED, PX_BITMAP_ALLOCATED);
      for (int32_t i = 0; i < c.stride * c.h; ++i) ASSERT_EQ(b.Pixels[i], 0);
      ASSERT_EQ(AllocBitmapData(&b, 1), STATUS_OK);  // again: the first block is not orphaned
      FreeBitmap(&b);
      EXPECT_EQ(b.Flags & PX_BITMAP_ALLOCATED, 0u);
      EXPECT_EQ(b.Pixels, nullptr);
    } else {
      EXPECT_EQ(AllocBitmapData(&b, 1), STATUS_BAD_PARAMETER);
    }
  }
  BitmapRecord b;
  EXPECT_EQ(InitBitmap(&b, 176, -1, 1, 24), STATUS_BAD_PARAMETER);
  EXPECT_EQ(InitBitmap(&b, 176, 1, 1, 20), STATUS_BAD_PARAMETER);
  EXPECT_EQ(InitBitmap(&b, 177, 1, 1, 24), STATUS_BAD_STRUCT_SIZE);
  EXPECT_EQ(InitBitmap(nullptr, 176, 1, 1, 24), STATUS_NULL_BITMAP);
  EXPECT_EQ(IsGrayscaleBitmap(nullptr), 0);
}

TEST_F(Platform, FillBitmapConvertsTheColourToEachFormat) {
  // R 0x99, G 0x66, B 0x33: gray (306 + 510 + 51 + 4) >> 3 = 108.
  const COLORREF color = 0x00336699;
  struct Case {
    const char* name;
    int32_t bpp, order;
    std::vector<uint8_t> pixel;
    int32_t gray;
  };
  // The 8-bit levels are widened by 257: 0x99 becomes 0x9999 and gray 108 becomes 27756, which
  // gives 27756 >> 4 = 1734 at 12 bits. Formats with alpha are filled fully opaque.
  const std::vector<Case> cases = {
      {"gray8", 8, 0, {108}, 1},
      {"gray12", 12, 2, U16({(108 * 257) >> 4}), 1},
      {"gray16", 16, 2, U16({108 * 257}), 1},
      {"rgb24", 24, 0, {0x99, 0x66, 0x33}, 0},
      {"bgr24", 24, 1, {0x33, 0x66, 0x99}, 0},
      {"rgba32", 32, 0, {0x99, 0x66, 0x33, 255}, 0},
      {"rgb48", 48, 0, U16({0x9999, 0x6666, 0x3333}), 0},
      {"bgra64", 64, 1, U16({0x3333, 0x6666, 0x9999, 65535}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(3, 2, c.bpp, c.order, 7);
    RECT r{0, 0, 1, 1};
    PxSetRegionRect(b.get(), &r);  // ignored by a fill
    ASSERT_EQ(FillBitmap(b.get(), color), STATUS_OK);
    for (int32_t y = 0; y < b->Height; ++y)
      for (int32_t x = 0; x < b->Width; ++x) ASSERT_EQ(HostPixel(b.get(), x, y), c.pixel);
    EXPECT_EQ(IsGrayscaleBitmap(b.get()), c.gray);
  }
  BitmapRecord empty;
  InitBitmap(&empty, 176, 2, 2, 24);
  EXPECT_EQ(FillBitmap(&empty, 0), STATUS_BAD_BITMAP);
  EXPECT_EQ(FillBitmap(nullptr, 0), STATUS_NULL_BITMAP);
}

TEST_F(Platform, CopyBitmapIsIndependentAndCarriesTheRegion) {
  Bitmap b(5, 4, 12, PX_ORDER_GRAY, 3);
  Scramble(b.get(), 5);
  RECT r{1, 1, 4, 3};
  PxSetRegionRect(b.get(), &r);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
  BitmapRecord copy;
  // The destination starts as garbage, so CopyBitmap may not read or free what it finds in it.
  std::memset(&copy, 0xA5, sizeof copy);
  ASSERT_EQ(CopyBitmap(&copy, b.get(), 176), STATUS_OK);
  EXPECT_NE(copy.Pixels, b->Pixels);
  EXPECT_NE(copy.Region, b->Region);
  EXPECT_EQ(StoredBytes(&copy), StoredBytes(b.get()));
  EXPECT_EQ(copy.ViewPerspective, 6);
  EXPECT_EQ(copy.Width, b->Width);
  RECT a{}, c{};
  GetRegionBounds(b.get(), nullptr, &a);
  GetRegionBounds(&copy, nullptr, &c);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
  // Removing the copy's region and then changing one of its pixels must leave the source as it
  // was, which shows that both blocks are the copy's own.
  RemoveRegion(&copy);
  EXPECT_TRUE(BitmapHasRegion(b.get()));
  copy.Pixels[0] ^= 1;
  EXPECT_NE(copy.Pixels[0], b->Pixels[0]);
  FreeBitmap(&copy);
  EXPECT_EQ(copy.Pixels, nullptr);
  EXPECT_EQ(copy.Region, nullptr);
  EXPECT_EQ(copy.Flags & PX_BITMAP_ALLOCATED, 0u);
  // Copy over itself: nothing to do, nothing orphaned.
  EXPECT_EQ(CopyBitmap(b.get(), b.get(), 176), STATUS_OK);
  BitmapRecord empty;
  InitBitmap(&empty, 176, 2, 2, 24);
  std::memset(&copy, 0xA5, sizeof copy);
  EXPECT_EQ(CopyBitmap(&copy, &empty, 176), STATUS_BAD_BITMAP);
  // The allocated flag must be clear after a refused copy into a record full of garbage, since
  // that flag tells whether the record owns pixels to free.
  EXPECT_EQ(copy.Flags & PX_BITMAP_ALLOCATED, 0u);
  EXPECT_EQ(CopyBitmap(&copy, nullptr, 176), STATUS_NULL_BITMAP);
  EXPECT_EQ(copy.Flags & PX_BITMAP_ALLOCATED, 0u);
  EXPECT_EQ(NotifyBitmapChanged(b.get()), STATUS_OK);
  EXPECT_EQ(FreeBitmap(nullptr), STATUS_NULL_BITMAP);
}

TEST_F(Platform, StatusCallbackSwap) {
  Recorder a, b;
  // Both outputs start as something other than null, so reading null afterwards shows that they
  // were written and that no callback was installed before.
  PxStatusCallback old = &Recorder::Callback;
  void* oldData = &old;
  SwapStatusCallback(&Recorder::Callback, &a, &old, &oldData);
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(oldData, nullptr);
  // Sets the same callback that SwapStatusCallback manages, so the swap on the next line hands it
  // back as the old one. Null is accepted for an output that is not wanted.
  PxSetStatusCallback(&Recorder::Callback, &b);
  SwapStatusCallback(nullptr, nullptr, &old, nullptr);
  EXPECT_EQ(old, &Recorder::Callback);
  PxStatusCallback now = &Recorder::Callback;
  void* nowData = &a;
  CurrentStatusCallback(&now, &nowData);
  EXPECT_EQ(now, nullptr);
  EXPECT_EQ(nowData, nullptr);
  SwapStatusCallback(&Recorder::Callback, &b, nullptr, nullptr);
  CurrentStatusCallback(&now, &nowData);
  EXPECT_EQ(nowData, &b);
}

// ---- host API ----------------------------------------------------------------------------------

TEST_F(Platform, HostRowsAndChecks) {
  Bitmap b(3, 2, 12, PX_ORDER_GRAY, 1);
  EXPECT_EQ(PxBitmapRowBytes(b.get()), 6);
  // A level above 4095 is not a 12-bit level: it is stored as the brightest one.
  const auto in = U16({5000, 4095, 17});
  ASSERT_EQ(PxBitmapSetRow(b.get(), 0, in.data()), STATUS_OK);
  EXPECT_EQ(HostPixel(b.get(), 0, 0), U16({4095}));
  EXPECT_EQ(HostPixel(b.get(), 2, 0), U16({17}));
  uint8_t row[8];
  EXPECT_EQ(PxBitmapGetRow(nullptr, 0, row), STATUS_NULL_BITMAP);
  EXPECT_EQ(PxBitmapGetRow(b.get(), 0, nullptr), STATUS_BAD_PARAMETER);
  EXPECT_EQ(PxBitmapGetRow(b.get(), 2, row), STATUS_OUT_OF_RANGE);
  EXPECT_EQ(PxBitmapRowBytes(nullptr), 0);
  BitmapRecord empty;
  InitBitmap(&empty, 176, 2, 2, 24);
  // The row size is worked out from width and depth, so it needs no pixels. It also leaves out the
  // padding: 2 pixels of 24 bits are 6 bytes, although a stored line is longer.
  EXPECT_EQ(PxBitmapRowBytes(&empty), 6);
  EXPECT_EQ(PxBitmapSetRow(&empty, 0, row), STATUS_BAD_BITMAP);
  PxBitmapFree(nullptr);
  PxRemoveRegion(nullptr);
  PxBitmapFree(b.get());
  EXPECT_EQ(b->Flags & PX_BITMAP_ALLOCATED, 0u);
  PxBitmapFree(b.get());  // twice is harmless
}

TEST_F(Platform, StatusNames) {
  // Known codes give their own name and 2 has a text of its own, as it is the answer of a host
  // that stops. Any other number is written out, including the smallest int32_t, which has no
  // positive counterpart. The expected side is a std::string, so the comparison is of text and not
  // of pointers.
  const std::vector<std::pair<int32_t, std::string>> names = {
      {STATUS_OK, "STATUS_OK"},
      {STATUS_NO_MEMORY, "STATUS_NO_MEMORY"},
      {STATUS_BAD_BITMAP, "STATUS_BAD_BITMAP"},
      {STATUS_OUT_OF_RANGE, "STATUS_OUT_OF_RANGE"},
      {STATUS_BAD_PARAMETER, "STATUS_BAD_PARAMETER"},
      {STATUS_EMPTY_RECT, "STATUS_EMPTY_RECT"},
      {STATUS_BAD_STRUCT_SIZE, "STATUS_BAD_STRUCT_SIZE"},
      {STATUS_NULL_BITMAP, "STATUS_NULL_BITMAP"},
      {STATUS_UNSUPPORTED_STORAGE, "STATUS_UNSUPPORTED_STORAGE"},
      {STATUS_UNSUPPORTED_FORMAT, "STATUS_UNSUPPORTED_FORMAT"},
      {2, "stopped by the progress callback"},
      {0, "status 0"},
      {8, "status 8"},
      {std::numeric_limits<int32_t>::min(), "status -2147483648"},
  };
  for (const auto& [status, name] : names) EXPECT_EQ(PxStatusName(status), name);
}

}  // namespace
