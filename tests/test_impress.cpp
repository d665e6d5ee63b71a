// Impressionist: the check order, the source of every pixel against a model of the two scatters
// driven by the same seeded generator, the draw count of a run that moves nothing, and the
// strokes' lean at size 2.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

struct CheckCase {
  const char* what;
  uint32_t hs, vs, flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
};

TEST(Impressionist, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const CheckCase cases[] = {
      {"flags before the bitmap", 4, 4, 1, [](TestBitmap& b) { b->StructSize = 0; },
       STATUS_BAD_PARAMETER},
      {"size", 4, 4, 0, [](TestBitmap& b) { b->StructSize = 177; }, STATUS_BAD_STRUCT_SIZE},
      {"storage before the sizes", 0, 0, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_UNSUPPORTED_STORAGE},
      {"both sizes 0", 0, 0, 0, none, STATUS_BAD_PARAMETER},
      {"both sizes 1: unchanged", 1, 1, 0, none, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, 8);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    EXPECT_EQ(Px_ImpressionistBitmap(b.get(), c.hs, c.vs, c.flags), c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot(), before);
  }
  EXPECT_EQ(Px_ImpressionistBitmap(nullptr, 4, 4, 0), STATUS_BAD_BITMAP);
}

// The generator the effect draws from (seeded the same way).
struct Lcg {
  uint32_t x;
  int32_t Next() {
    x = x * 214013u + 2531011u;
    return static_cast<int32_t>((x >> 16) & 0x7FFF);
  }
};

int32_t ModelOffset(uint32_t s, uint32_t r) {
  return (r & 1) == 0 ? static_cast<int32_t>(r % (s / 2 + 2))
                      : -static_cast<int32_t>(r % ((s - 1) / 2 + 1));
}

// The picture the two scatters make of `in` (w x h, gray) over the rectangle, drawn in the
// effect's order: each row as it is read (rows above and below clamp), then each row written.
std::vector<int> Model(const std::vector<int>& in, int w, int h, RECT r, uint32_t hs, uint32_t vs,
                       uint32_t seed) {
  Lcg g{seed};
  const int n = 2 * static_cast<int>(vs / 2) + 3, half = n / 2;
  std::vector<std::vector<int>> scattered;  // indexed by ry - (top - half)
  std::vector<int> out = in;
  for (int ry = r.top - half; ry < r.bottom + half; ++ry) {
    const int sy = ry < 0 ? 0 : ry >= h ? h - 1 : ry;
    std::vector<int> row(in.begin() + sy * w, in.begin() + sy * w + w);
    std::vector<int> next = row;
    for (int x = r.left; x < r.right; ++x) {
      int sx = x + ModelOffset(hs, static_cast<uint32_t>(g.Next()));
      sx = sx < 0 ? 0 : sx >= w ? w - 1 : sx;
      next[x] = row[sx];
    }
    scattered.push_back(next);
    if (ry >= r.top + half) {
      const int y = ry - half;
      for (int x = r.left; x < r.right; ++x) {
        const int d = ModelOffset(vs, static_cast<uint32_t>(g.Next()));
        out[y * w + x] = scattered[(y + d) - (r.top - half)][x];
      }
    }
  }
  return out;
}

TEST(Impressionist, EveryPixelFromItsScatteredSource) {
  const struct {
    uint32_t hs, vs;
    RECT rect;  // {0,0,0,0}: no region
  } cases[] = {
      {5, 3, {0, 0, 0, 0}}, {2, 6, {0, 0, 0, 0}}, {9, 1, {2, 3, 10, 8}}, {1, 7, {1, 1, 6, 9}}};
  const int w = 12, h = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hs << " x " << c.vs);
    TestBitmap b(w, h, 8);
    std::vector<int> in(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; ++i) in[static_cast<size_t>(i)] = (i * 7) % 251;  // all distinct
    FillGray(b, [&](int x, int y) { return in[static_cast<size_t>(y * w + x)]; });
    RECT r = c.rect;
    if (r.right == 0)
      r = RECT{0, 0, w, h};
    else
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    PxSeedRandom(4242);
    ASSERT_EQ(Px_ImpressionistBitmap(b.get(), c.hs, c.vs, 0), STATUS_OK);
    const std::vector<int> want = Model(in, w, h, r, c.hs, c.vs, 4242);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(Gray(b, x, y), want[static_cast<size_t>(y * w + x)]) << x << "," << y;
  }
}

// Sizes (1, 0) move nothing, yet the pass runs: one draw per pixel for each of the h + 2 rows read
// (a three-row window reads one row above and one below) and each of the h rows written.
TEST(Impressionist, SizeOneMovesNothingButDraws) {
  TestBitmap b(6, 4, 24);
  b.FillPattern(3);
  const auto before = b.Snapshot();
  PxSeedRandom(99);
  ASSERT_EQ(Px_ImpressionistBitmap(b.get(), 1, 0, 0), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
  Lcg g{99};
  for (int i = 0; i < 6 * (4 + 2) + 6 * 4; ++i) g.Next();
  EXPECT_EQ(pxfx::Rand(), g.Next());
}

// Size 2: even draws give 0..2, odd ones 0, so every source lies right of (or at) its pixel.
TEST(Impressionist, SizeTwoLeansRight) {
  const int w = 40;
  TestBitmap b(w, 1, 8);
  FillGray(b, [](int x, int) { return x * 5; });
  PxSeedRandom(7);
  ASSERT_EQ(Px_ImpressionistBitmap(b.get(), 2, 1, 0), STATUS_OK);
  int moved = 0;
  for (int x = 0; x < w; ++x) {
    const int src = Gray(b, x, 0) / 5;
    EXPECT_GE(src, x);
    EXPECT_LE(src, x + 2 < w ? x + 2 : w - 1);
    moved += src != x;
  }
  EXPECT_GT(moved, 5);
}

}  // namespace
