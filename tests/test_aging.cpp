// Aging: the check order, the grain law and its draw order, the defect kinds and their colours at
// every depth, the bounded scratch search and empty rectangles.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::TestBitmap;

namespace {

constexpr uint32_t kV = 0x1, kH = 0x2, kDust = 0x4, kPits = 0x8;
constexpr uint32_t kPaintScratch = 0x10, kPaintDust = 0x20, kPaintPits = 0x40;

struct AgingCall {
  uint32_t h = 0, v = 0, len = 10, dust = 0, pit = 0, pitSize = 5;
  COLORREF scratchColor = 0, dustColor = 0, pitColor = 0;
  uint32_t flags = 0;
  int32_t Run(BitmapRecord* b) const {
    return Px_AgingBitmap(b, h, v, len, dust, pit, pitSize, scratchColor, dustColor, pitColor, flags);
  }
};

class PinnedClock {
 public:
  explicit PinnedClock(uint32_t seconds) { PxPinCalendarClock(1, seconds); }
  ~PinnedClock() { PxPinCalendarClock(0, 0); }
};

// The 8-bit grain law, drawing like the effect: two values per sample.
uint8_t Grain8(uint8_t s) {
  const uint32_t first = static_cast<uint32_t>(pxfx::Rand());
  const uint32_t second = static_cast<uint32_t>(pxfx::Rand());
  return static_cast<uint8_t>(s - (s >> 2) + (first & 24) + (second & 16));
}

TEST(Aging, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, AgingCall*);
    int32_t expected;
  } cases[] = {
      {"struct size before format", [](BitmapRecord* b, AgingCall*) { b->StructSize = 175; b->ColorOrder = 2; b->BitsPerPixel = 32; }, STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before storage", [](BitmapRecord* b, AgingCall*) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b, AgingCall*) { b->Flags = 0x200; }, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before flags", [](BitmapRecord* b, AgingCall* c) { b->Flags = 0; c->flags = 0x80; }, STATUS_BAD_BITMAP},
      {"reserved flag bit 7", [](BitmapRecord*, AgingCall* c) { c->flags = 0x80; }, STATUS_BAD_PARAMETER},
      {"reserved flag bit 15", [](BitmapRecord*, AgingCall* c) { c->flags = 0x8000; }, STATUS_BAD_PARAMETER},
      {"high bits not examined", [](BitmapRecord*, AgingCall* c) { c->flags = 0x10000; }, STATUS_OK},
      {"scratch length 1", [](BitmapRecord*, AgingCall* c) { c->flags = kH; c->len = 1; }, STATUS_BAD_PARAMETER},
      {"scratch length 1 without scratches", [](BitmapRecord*, AgingCall* c) { c->flags = kDust; c->len = 1; }, STATUS_OK},
      {"scratch length 2", [](BitmapRecord*, AgingCall* c) { c->flags = kV; c->len = 2; c->v = 3; }, STATUS_OK},
      {"dust density 1001", [](BitmapRecord*, AgingCall* c) { c->flags = kDust; c->dust = 1001; }, STATUS_BAD_PARAMETER},
      {"dust density 1001 unused", [](BitmapRecord*, AgingCall* c) { c->flags = kPits; c->dust = 1001; c->pit = 10; }, STATUS_OK},
      {"pit density 1001", [](BitmapRecord*, AgingCall* c) { c->flags = kPits; c->pit = 1001; }, STATUS_BAD_PARAMETER},
      {"pit size 0", [](BitmapRecord*, AgingCall* c) { c->flags = kPits; c->pit = 10; c->pitSize = 0; }, STATUS_BAD_PARAMETER},
      {"pit size 0 unused", [](BitmapRecord*, AgingCall* c) { c->flags = kDust; c->pitSize = 0; }, STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(12, 9, 24);
    const BitmapRecord saved = *b.get();
    AgingCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected) << c.what;
    *b.get() = saved;
  }
  EXPECT_EQ(AgingCall{}.Run(nullptr), STATUS_NULL_BITMAP);
}

TEST(Aging, GrainChangesEveryPixelByTheLaw) {
  TestBitmap b(7, 5, 24, PX_ORDER_BGR);
  b.FillPattern(3);
  const std::vector<uint8_t> before = b.Snapshot();
  PxSeedRandom(99);
  ASSERT_EQ(AgingCall{}.Run(b.get()), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  // Samples are grained blue, green, red: with BGR storage that is memory order.
  pxfx::Srand(99);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(after[i], Grain8(before[i])) << "byte " << i;
}

// The 16-bit law (masks 0x1818 and 0x1010) on the formats with 16-bit working rows, two draws per
// colour sample and none for alpha. A 12-bit level works as v x 16 and is stored back as w >> 4.
TEST(Aging, GrainOfSixteenBitRows) {
  struct Case {
    int32_t bpp, order, samples, colour;  // stored 16-bit samples per pixel, of which colour
  } cases[] = {{48, PX_ORDER_BGR, 3, 3}, {64, PX_ORDER_BGR, 4, 3}, {16, PX_ORDER_GRAY, 1, 1}, {12, PX_ORDER_GRAY, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    TestBitmap b(5, 3, c.bpp, c.order);
    b.FillPattern(7);
    const std::vector<uint8_t> before = b.Snapshot();
    PxSeedRandom(1234);
    ASSERT_EQ(AgingCall{}.Run(b.get()), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    pxfx::Srand(1234);
    for (size_t i = 0; i < before.size() / 2; ++i) {
      uint16_t was, got;
      std::memcpy(&was, &before[2 * i], 2);
      std::memcpy(&got, &after[2 * i], 2);
      if (static_cast<int32_t>(i % c.samples) >= c.colour) {
        ASSERT_EQ(got, was) << "alpha of pixel " << i / c.samples;
        continue;
      }
      const uint32_t first = static_cast<uint32_t>(pxfx::Rand());
      const uint32_t second = static_cast<uint32_t>(pxfx::Rand());
      const uint32_t s = c.bpp == 12 ? uint32_t{was} << 4 : was;
      const uint32_t grained = s - (s >> 2) + (first & 0x1818) + (second & 0x1010);
      ASSERT_EQ(got, c.bpp == 12 ? grained >> 4 : grained) << "sample " << i;
    }
  }
}

// The defect mask drawn by hand from a pinned clock: scratch starts row first, lengths
// L - rand mod (L / 2), the steps in the order scratches, dust, pits, then grain row by row with
// each kind painted (or inverted) in the order scratch, dust, pit. The picture is not square, so
// a row drawn in place of a column shows.
TEST(Aging, DefectsFollowTheirDrawOrder) {
  constexpr int32_t W = 13, H = 29;
  constexpr uint32_t kSeconds = 777;
  for (bool paint : {true, false}) {
    SCOPED_TRACE(paint ? "painted" : "inverted");
    AgingCall call;
    call.v = 3;
    call.h = 2;
    call.len = 9;
    call.dust = 30;
    call.pit = 20;
    call.pitSize = 6;
    // On an 8-bit gray bitmap the colours become (2R + 5G + B) / 8: 255, 100 and 150.
    call.scratchColor = 0x00FFFFFF;
    call.dustColor = 0x00646464;
    call.pitColor = 0x00969696;
    call.flags = kV | kH | kDust | kPits | (paint ? kPaintScratch | kPaintDust | kPaintPits : 0);

    uint8_t mask[H][W] = {};
    pxfx::Srand(kSeconds);
    auto scratches = [&](uint32_t count, bool vertical) {
      for (uint32_t i = 0; i < count; ++i) {
        int32_t r, c;
        do {
          r = pxfx::Rand() % H;
          c = pxfx::Rand() % W;
        } while (mask[r][c] != 0);
        const uint32_t len = call.len - static_cast<uint32_t>(pxfx::Rand()) % (call.len / 2);
        for (uint32_t k = 0; k < len && (vertical ? r : c) + static_cast<int32_t>(k) < (vertical ? H : W); ++k)
          mask[vertical ? r + k : r][vertical ? c : c + k] |= 1;
      }
    };
    scratches(call.v, true);
    scratches(call.h, false);
    for (uint32_t i = 0; i < call.dust * W * H / 1000; ++i) {
      const int32_t r = pxfx::Rand() % H;
      const int32_t c = pxfx::Rand() % W;
      mask[r][c] |= 2;
    }
    for (uint32_t i = 0; i < call.pit * W * H / 1000; ++i) {
      int32_t r = pxfx::Rand() % H;
      int32_t c = pxfx::Rand() % W;
      const uint32_t len = static_cast<uint32_t>(pxfx::Rand()) % call.pitSize;
      for (uint32_t k = 0; k < len && r >= 0 && r < H && c >= 0 && c < W; ++k) {
        mask[r][c] |= 4;
        if (pxfx::Rand() & 1)
          c += pxfx::Rand() % 3 - 1;
        else
          r += pxfx::Rand() % 3 - 1;
      }
    }
    TestBitmap b(W, H, 8);
    b.FillPattern(2);
    const std::vector<uint8_t> before = b.Snapshot();
    std::vector<uint8_t> expected(before.size());
    int kinds[3] = {};
    for (int32_t r = 0; r < H; ++r)
      for (int32_t c = 0; c < W; ++c) {
        uint8_t v = Grain8(before[static_cast<size_t>(r * W + c)]);
        const uint8_t colours[3] = {255, 100, 150};
        for (int kind = 0; kind < 3; ++kind) {
          if (!(mask[r][c] & (1 << kind))) continue;
          ++kinds[kind];
          v = paint ? colours[kind] : static_cast<uint8_t>(255 - v);
        }
        expected[static_cast<size_t>(r * W + c)] = v;
      }
    ASSERT_GT(kinds[0], 0);
    ASSERT_GT(kinds[1], 0);
    ASSERT_GT(kinds[2], 0);

    PinnedClock clock(kSeconds);
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), expected);
  }
}

TEST(Aging, WhiteLosesContrastWithinBounds) {
  TestBitmap b(64, 64, 8);
  std::vector<uint8_t> row(64, 255);
  for (int y = 0; y < 64; ++y) PxBitmapSetRow(b.get(), y, row.data());
  ASSERT_EQ(AgingCall{}.Run(b.get()), STATUS_OK);
  for (uint8_t v : b.Snapshot()) {
    EXPECT_LE(v, 232);
    EXPECT_GE(v, 192);
  }
}

TEST(Aging, FullDustInvertsEveryGrainedPixel) {
  for (int32_t bpp : {24, 48}) {
    TestBitmap a(9, 6, bpp), g(9, 6, bpp);
    a.FillPattern(5);
    g.FillPattern(5);
    {
      PinnedClock clock(4242);
      AgingCall call;
      call.flags = kDust;
      call.dust = 1000;
      ASSERT_EQ(call.Run(a.get()), STATUS_OK);
    }
    PxSeedRandom(4242);
    ASSERT_EQ(AgingCall{}.Run(g.get()), STATUS_OK);
    const std::vector<uint8_t> inverted = a.Snapshot(), grained = g.Snapshot();
    for (size_t i = 0; i < inverted.size(); ++i) {
      if (bpp == 24) {
        ASSERT_EQ(inverted[i], 255 - grained[i]);
      } else if (i % 2 == 0) {
        uint16_t x, y;
        std::memcpy(&x, &inverted[i], 2);
        std::memcpy(&y, &grained[i], 2);
        ASSERT_EQ(x, 65535 - y);
      }
    }
  }
}

TEST(Aging, FullPitsWinOverFullDust) {
  TestBitmap b(8, 8, 24);
  b.FillPattern();
  AgingCall call;
  call.flags = kDust | kPits | kPaintPits;
  call.dust = 1000;
  call.pit = 1000;
  call.pitColor = 0x00336699;  // R 0x99, G 0x66, B 0x33
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  const std::vector<uint8_t> px = b.Snapshot();
  for (size_t i = 0; i < px.size(); i += 3) {
    ASSERT_EQ(px[i], 0x99);
    ASSERT_EQ(px[i + 1], 0x66);
    ASSERT_EQ(px[i + 2], 0x33);
  }
}

// Painted defect colours follow the working depth on every format.
TEST(Aging, DefectColoursAtEveryDepth) {
  struct Case {
    int32_t bpp, order;
    COLORREF color;
    uint32_t expected;  // first stored sample
  } cases[] = {
      {8, PX_ORDER_RGB, 0x00FFFFFF, 255},
      {8, PX_ORDER_RGB, 0x00000080, (2 * 0x80) / 8},
      {12, PX_ORDER_GRAY, 0x00FFFFFF, 65280 >> 4},
      {16, PX_ORDER_GRAY, 0x00808080, 0x8000},
      {16, PX_ORDER_GRAY, 0x04001234, 0x1234},  // bit 26: a 16-bit gray level given directly
      {24, PX_ORDER_RGB, 0x00C08040, 0x40},
      {48, PX_ORDER_RGB, 0x00C08040, 0x4000},
      {64, PX_ORDER_BGR, 0x00C08040, 0xC000},
  };
  for (const Case& c : cases) {
    for (uint32_t kind : {kDust | kPaintDust, kPits | kPaintPits}) {
      TestBitmap b(5, 4, c.bpp, c.order);
      AgingCall call;
      call.flags = kind;
      call.dust = 1000;
      call.pit = 1000;
      call.dustColor = call.pitColor = c.color;
      ASSERT_EQ(call.Run(b.get()), STATUS_OK);
      const std::vector<uint8_t> px = b.Snapshot();
      uint32_t first = px[0];
      if (c.bpp != 8 && c.bpp != 24) {
        uint16_t v;
        std::memcpy(&v, px.data(), 2);
        first = v;
      }
      EXPECT_EQ(first, c.expected) << c.bpp << " bits, colour " << std::hex << c.color;
    }
  }
  // Scratches are painted at the same depth.
  TestBitmap b(1, 4, 48);
  AgingCall call;
  call.flags = kV | kPaintScratch;
  call.v = 10;
  call.len = 8;
  call.scratchColor = 0x00C08040;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  uint16_t v;
  std::memcpy(&v, b.Snapshot().data(), 2);
  EXPECT_EQ(v, 0x4000);
}

TEST(Aging, ShortestScratchesAreTwoPixels) {
  for (uint32_t seconds = 1; seconds < 40; ++seconds) {
    TestBitmap b(20, 20, 8);
    PinnedClock clock(seconds);
    AgingCall call;
    call.flags = kV | kPaintScratch;
    call.v = 1;
    call.len = 2;
    call.scratchColor = 0x00FFFFFF;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    const std::vector<uint8_t> px = b.Snapshot();
    std::vector<int> painted;
    for (size_t i = 0; i < px.size(); ++i)
      if (px[i] == 255) painted.push_back(static_cast<int>(i));
    ASSERT_FALSE(painted.empty());
    if (painted.size() == 1) {
      EXPECT_GE(painted[0] / 20, 19) << "a one-pixel scratch only on the last row";
    } else {
      ASSERT_EQ(painted.size(), 2u);
      EXPECT_EQ(painted[1] - painted[0], 20) << "one column, two rows";
    }
  }
}

// More scratches than pixels: every pixel is scratched and the call ends.
TEST(Aging, MoreScratchesThanPixelsEnds) {
  for (uint32_t kind : {kV, kH, kV | kH}) {
    TestBitmap b(3, 3, 24);
    AgingCall call;
    call.flags = kind | kPaintScratch;
    call.v = call.h = 1000;
    call.len = 2;
    call.scratchColor = 0x00FFFFFF;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    for (uint8_t v : b.Snapshot()) EXPECT_EQ(v, 255);
  }
}

TEST(Aging, ClockSeedsTheDefects) {
  auto run = [](uint32_t seconds) {
    TestBitmap b(40, 30, 24);
    b.FillPattern();
    PinnedClock clock(seconds);
    AgingCall call;
    call.flags = kV | kH | kDust | kPits;
    call.v = call.h = 3;
    call.len = 12;
    call.dust = 20;
    call.pit = 5;
    EXPECT_EQ(call.Run(b.get()), STATUS_OK);
    return b.Snapshot();
  };
  EXPECT_EQ(run(1000), run(1000));
  EXPECT_NE(run(1000), run(1001));
}

// The pin is the calling thread's, as the generator is: another thread's pin changes neither
// this thread's defects nor its grain, and threads pinning different times at once each get the
// picture they would get alone.
TEST(Aging, ClockPinHoldsForItsThreadOnly) {
  auto run = [](uint32_t seconds, bool pin) {
    TestBitmap b(24, 18, 24);
    b.FillPattern();
    if (pin) PxPinCalendarClock(1, seconds);
    PxSeedRandom(5);
    AgingCall call;
    call.flags = kV | kH | kDust | kPits;
    call.v = call.h = 2;
    call.len = 8;
    call.dust = 30;
    call.pit = 10;
    EXPECT_EQ(call.Run(b.get()), STATUS_OK);
    if (pin) PxPinCalendarClock(0, 0);
    return b.Snapshot();
  };
  const std::vector<uint8_t> alone = run(1000, true);
  PxPinCalendarClock(1, 1000);
  std::thread([] { PxPinCalendarClock(1, 2000); }).join();
  EXPECT_EQ(run(1000, false), alone) << "a pin made on another thread reached this one";
  PxPinCalendarClock(0, 0);

  std::vector<std::vector<uint8_t>> expected;
  for (uint32_t t = 0; t < 4; ++t) expected.push_back(run(3000 + t, true));
  std::vector<int> same(4, 0);
  std::vector<std::thread> threads;
  for (uint32_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) same[t] += run(3000 + t, true) == expected[t];
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(same, std::vector<int>(4, 8));
}

// Pits of every size at the highest density walk for long: the marking tells the host 0 % as it
// goes and stops at the host's answer before any row is written; the pits' walk ends at 64 steps
// per mask byte in all (a report every 2^18 steps: at most 64 x 200 x 200 / 2^18 + 1 = 10), and
// the pass reports its own percentages after the marking as it does without defects.
TEST(Aging, LongPitWalksReportProgressStopAndEnd) {
  AgingCall call;
  call.flags = kPits;
  call.pit = 999;
  call.pitSize = 0xFFFFFFFFu;
  PinnedClock clock(4);
  {
    TestBitmap b(200, 200, 8);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    pxtest::LeakCheck leaks;
    pxtest::ProgressRecorder progress(3, 7);
    EXPECT_EQ(call.Run(b.get()), 7);
    EXPECT_EQ(progress.percents(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
  std::vector<int32_t> grainOnly;
  {
    TestBitmap b(200, 200, 8);
    pxtest::ProgressRecorder progress;
    ASSERT_EQ(AgingCall{}.Run(b.get()), STATUS_OK);
    grainOnly = progress.percents();
  }
  TestBitmap b(200, 200, 8);
  pxtest::ProgressRecorder progress;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  const std::vector<int32_t>& all = progress.percents();
  ASSERT_GT(all.size(), grainOnly.size());
  const size_t marking = all.size() - grainOnly.size();
  EXPECT_LE(marking, 10u);
  EXPECT_EQ(std::vector<int32_t>(all.begin(), all.begin() + marking),
            std::vector<int32_t>(marking, 0));
  EXPECT_EQ(std::vector<int32_t>(all.begin() + marking, all.end()), grainOnly);
}

// A region with no pixel gives an empty rectangle: nothing to mark, nothing written.
TEST(Aging, EmptyRegionChangesNothing) {
  TestBitmap b(10, 8, 24);
  b.FillPattern();
  std::vector<uint8_t> mask(80, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), mask.data(), 10), STATUS_OK);
  const std::vector<uint8_t> before = b.Snapshot();
  AgingCall call;
  call.flags = kV | kH | kDust | kPits;
  call.v = call.h = 5;
  call.dust = call.pit = 50;
  EXPECT_EQ(call.Run(b.get()), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// The grain runs through the rows of the caller's view as they are: its draws follow the turned
// rows pixel by pixel, which an upright pass would visit in another order.
TEST(Aging, RowsTakenInTheCallersOrientation) {
  for (int32_t perspective : {2, 6, 7}) {
    SCOPED_TRACE(perspective);
    TestBitmap b(6, 4, 24, PX_ORDER_BGR);
    b.FillPattern(3);
    ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    PxSeedRandom(99);
    ASSERT_EQ(AgingCall{}.Run(b.get()), STATUS_OK);
    EXPECT_EQ(b->ViewPerspective, perspective);
    const std::vector<uint8_t> after = b.Snapshot();
    pxfx::Srand(99);
    for (size_t i = 0; i < before.size(); ++i)
      ASSERT_EQ(after[i], Grain8(before[i])) << "byte " << i;
  }
}

}  // namespace
