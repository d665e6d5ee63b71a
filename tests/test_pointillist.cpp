// Pointillist: the check order, the anti-aliased disc and the half-ball heights worked out by
// hand, a disc cut to a small rectangle and a radius far beyond the picture, the dots' draw order
// and progress against a model driven by the same seeded generator, and the canvas colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "Common/PointiList.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

TEST(Pointillist, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t radius, flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  } cases[] = {
      {"size", 0, 0, [](TestBitmap& b) { b->StructSize = 177; }, STATUS_BAD_STRUCT_SIZE},
      {"storage before the radius", 0, 0x11,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE},
      {"radius 0", 0, 0x11, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"canvas 3", 2, 0x13, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"canvas 0", 2, 0x10, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"dots 0x30", 2, 0x31, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"no dots", 2, 0x01, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"no pixel data", 2, 0x11, pxtest::Unallocate, STATUS_BAD_BITMAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    EXPECT_EQ(Px_PointillistBitmap(b.get(), c.radius, 0, c.flags), c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot(), before);
  }
  EXPECT_EQ(Px_PointillistBitmap(nullptr, 2, 0, 0x11), STATUS_NULL_BITMAP);
  TestBitmap ok(9, 7, 24);
  for (uint32_t flags : {0x11u, 0x12u, 0x21u, 0x22u, 0xFF12u})
    EXPECT_EQ(Px_PointillistBitmap(ok.get(), 2, 0, flags), STATUS_OK) << flags;
}

std::vector<int> Disc(uint64_t s, int32_t w, int32_t h, bool heights) {
  const pxfx::dots::DiscShape d = pxfx::dots::ShapeFor(s, w, h);
  std::vector<uint16_t> a(d.Entries()), hh(d.Entries());
  pxfx::dots::BuildDisc(d, a.data());
  pxfx::dots::BuildHeights(d, a.data(), hh.data());
  return heights ? std::vector<int>(hh.begin(), hh.end()) : std::vector<int>(a.begin(), a.end());
}

// Radius 1: a plus of five full entries, height 254 at the centre only (the arms have q = 0).
// Radius 2: the disc dx^2 + dy^2 <= 4 is full; spread(1, sqrt 3) adds (sqrt 3 - 1) x 255 = 186.6
// to the eight entries (1, 2), (2, 1) and their mirrors; spread(2, 0) adds 255 to (2, 0) and
// (0, 2), already full. Heights trunc(127 sqrt(4 - r^2)): 254 centre, 219 at distance 1, 179 on
// the diagonal, 0 where q is 0 or negative.
TEST(Pointillist, DiscAndHeightsByHand) {
  EXPECT_EQ(Disc(1, 9, 9, false), (std::vector<int>{0, 255, 0, 255, 255, 255, 0, 255, 0}));
  EXPECT_EQ(Disc(1, 9, 9, true), (std::vector<int>{0, 0, 0, 0, 254, 0, 0, 0, 0}));
  const std::vector<int> disc2 = {0,   186, 255, 186, 0,   186, 255, 255, 255, 186, 255, 255, 255,
                                  255, 255, 186, 255, 255, 255, 186, 0,   186, 255, 186, 0};
  EXPECT_EQ(Disc(2, 9, 9, false), disc2);
  const std::vector<int> heights2 = {0,   0, 0, 0,   0,   0,   179, 219, 179, 0, 0, 219, 254,
                                     219, 0, 0, 179, 219, 179, 0,   0,   0,   0, 0, 0};
  EXPECT_EQ(Disc(2, 9, 9, true), heights2);
  // Over a 3 x 2 rectangle the radius-2 disc keeps offsets -2..2 across and -1..1 down: the
  // middle three rows of the full table.
  EXPECT_EQ(Disc(2, 3, 2, false), std::vector<int>(disc2.begin() + 5, disc2.begin() + 20));
  // A radius of 4e9 over 4 x 3: every kept offset lies deep inside the disc.
  EXPECT_EQ(Disc(4000000000u, 4, 3, false), std::vector<int>(7 * 5, 255));
}

struct Lcg {
  uint32_t x;
  int32_t Next() {
    x = x * 214013u + 2531011u;
    return static_cast<int32_t>((x >> 16) & 0x7FFF);
  }
};

// Radius-1 dots of full coverage over a w x h rectangle at (left, top): each dot paints the plus
// around its centre with the centre's source value. Returns the rectangle's pixels and fills the
// percentages the effect reports.
std::vector<int> DotModel(const std::vector<int>& src, int w, int h, bool ball, int canvas,
                          uint32_t seed, std::vector<int32_t>* percents) {
  std::vector<int> out = canvas < 0 ? src : std::vector<int>(src.size(), canvas);
  std::vector<int> cover(src.size(), 0);
  Lcg g{seed};
  auto report = [&](int p, int& last) {
    if (p != last) percents->push_back(p);
    last = p;
  };
  int last = 0;
  report(2, last);
  for (int i = 1; i < h; ++i) report(2 + 10 * i / (h - 1), last);
  const int m = w > h ? w : h;
  const int n = m * m < 2 ? 2 : m * m;
  last = 0;
  for (int k = 0; k < n; ++k) {
    const int x = g.Next() % w, y = g.Next() % h;
    if (cover[y * w + x] == 255) continue;
    const int v = src[y * w + x];
    const int offs[5][2] = {{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}};
    for (auto o : offs) {
      const int tx = x + o[0], ty = y + o[1];
      if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
      const int height = o[0] == 0 && o[1] == 0 ? 254 : 0;
      int& c = cover[ty * w + tx];
      if (ball && height < c) continue;
      c = o[0] == 0 && o[1] == 0 ? 255 : height;
      out[ty * w + tx] = v;
    }
    if (k != 0) report(12 + 80 * k / (n - 1), last);
  }
  last = 0;
  for (int i = 1; i < h; ++i) report(92 + 8 * i / (h - 1), last);
  return out;
}

TEST(Pointillist, DotsInDrawOrderWithProgress) {
  const struct {
    uint32_t flags;
    bool ball;
    int canvas;  // -1: the image
  } cases[] = {{0x11, false, -1}, {0x21, true, -1}, {0x12, false, 77}, {0x22, true, 77}};
  const RECT r{2, 1, 9, 6};  // 7 x 5 inside 11 x 8
  const int w = 7, h = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    TestBitmap b(11, 8, 8);
    FillGray(b, [](int x, int y) { return (x * 13 + y * 31) % 200 + 20; });
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    std::vector<int> src;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) src.push_back(Gray(b, x, y));
    std::vector<int32_t> want;
    const std::vector<int> model = DotModel(src, w, h, c.ball, c.canvas, 555, &want);
    pxtest::ProgressRecorder progress;
    PxSeedRandom(555);
    // 0x4D4D4D on a gray bitmap: (2 x 77 + 5 x 77 + 77 + 4) / 8 = 77.
    ASSERT_EQ(Px_PointillistBitmap(b.get(), 1, 0x4D4D4D, c.flags), STATUS_OK);
    EXPECT_EQ(progress.percents(), want);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 11; ++x) {
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        const int expect = in ? model[(y - r.top) * w + x - r.left] : (x * 13 + y * 31) % 200 + 20;
        ASSERT_EQ(Gray(b, x, y), expect) << x << "," << y;
      }
  }
}

// A radius whose square wraps 32 bits (65536) or reaches 2^64 - 2^33 + 1 still gives two dots
// painted with their centres' colours over the whole small picture, at no cost in memory.
TEST(Pointillist, HugeRadiiDoNotWrap) {
  for (uint32_t radius : {65536u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(radius);
    TestBitmap b(6, 4, 8);
    FillGray(b, [](int x, int y) { return 10 * x + 60 * y; });
    pxtest::LeakCheck leaks;
    ASSERT_EQ(Px_PointillistBitmap(b.get(), radius, 0, 0x11), STATUS_OK);
    // Coverage 255 everywhere: the second dot (unless it lands on the first centre) repaints
    // everything but the first centre with its own colour.
    int values[256] = {};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) values[Gray(b, x, y)]++;
    int distinct = 0;
    for (int v : values) distinct += v != 0;
    EXPECT_LE(distinct, 2);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

// Dots of full coverage carry their centres' 16-bit values on a 16-bit gray bitmap.
TEST(Pointillist, SixteenBitDotsInDrawOrder) {
  const int w = 7, h = 5;
  TestBitmap b(w, h, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(b, [](int x, int y) { return 1000 * x + 7000 * y + 3; });
  std::vector<int> src;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) src.push_back(1000 * x + 7000 * y + 3);
  std::vector<int32_t> percents;
  const std::vector<int> model = DotModel(src, w, h, true, 77 * 257, 31, &percents);
  PxSeedRandom(31);
  ASSERT_EQ(Px_PointillistBitmap(b.get(), 1, 0x4D4D4D, 0x22), STATUS_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(pxtest::Gray16(b, x, y), model[y * w + x]) << x << "," << y;
}

// The canvas colour: a gray level (2R + 5G + B + 4) / 8 in B on gray bitmaps, the bytes
// otherwise, widened by 257 for gray orders and 48 or 64 bits.
TEST(Pointillist, CanvasColourByFormat) {
  const struct {
    int32_t bpp, order;
    uint32_t r, g, b;
  } cases[] = {
      // 0x102030: R 0x30, G 0x20, B 0x10; gray (96 + 160 + 16 + 4) / 8 = 34.
      {8, PX_ORDER_RGB, 0, 0, 34},
      {16, PX_ORDER_GRAY, 0, 0, 34 * 257},
      {12, PX_ORDER_GRAY, 0, 0, 34 * 257},
      {24, PX_ORDER_BGR, 0x30, 0x20, 0x10},
      {48, PX_ORDER_RGB, 0x30 * 257, 0x20 * 257, 0x10 * 257},
      {64, PX_ORDER_RGB, 0x30 * 257, 0x20 * 257, 0x10 * 257},
  };
  for (const auto& c : cases) {
    TestBitmap b(2, 2, c.bpp, c.order);
    const pxfx::Rgb got = pxfx::dots::CanvasColor(b.get(), 0x102030);
    EXPECT_EQ(got.r, c.r) << c.bpp;
    EXPECT_EQ(got.g, c.g) << c.bpp;
    EXPECT_EQ(got.b, c.b) << c.bpp;
  }
  // An 8-bit gray record a host marked ColorOrder 2 keeps 8-bit samples: not widened.
  TestBitmap marked(2, 2, 8);
  marked->ColorOrder = PX_ORDER_GRAY;
  const pxfx::Rgb got = pxfx::dots::CanvasColor(marked.get(), 0x102030);
  EXPECT_EQ(got.b, 34u);
  EXPECT_EQ(got.r + got.g, 0u);
}

}  // namespace
