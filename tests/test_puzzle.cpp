// Puzzle: the check order, the grid of counted columns with its 1-pixel column of partial pieces,
// the permutation drawn from the seed, borders, fitting (and the mended no-op fit of an exact
// multiple) and the progress the pieces take.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

TEST(Puzzle, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t hv, vv, seed, flags;
    int32_t expected;
  } cases[] = {
      {"valid", 3, 2, 5, 0x23, STATUS_OK},
      {"both sizes and counts", 3, 2, 5, 0x31, STATUS_BAD_PARAMETER},
      {"neither", 3, 2, 5, 0x03, STATUS_BAD_PARAMETER},
      {"flags 0", 3, 2, 5, 0x00, STATUS_BAD_PARAMETER},
      {"flags 0x124", 3, 2, 5, 0x124, STATUS_BAD_PARAMETER},
      {"seed 501", 3, 2, 501, 0x23, STATUS_BAD_PARAMETER},
      {"no columns", 0, 2, 5, 0x23, STATUS_BAD_PARAMETER},
      {"more columns than pixels", 17, 2, 5, 0x23, STATUS_BAD_PARAMETER},
      {"as many rows as pixels", 3, 20, 5, 0x23, STATUS_OK},
      {"more rows than pixels", 3, 21, 5, 0x23, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(16, 20, 24);  // 16 x 20 upright, as the effect sees it
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    LeakCheck leaks;
    EXPECT_EQ(Px_PuzzleEffectBitmap(b.get(), c.hv, c.vv, c.seed, c.flags, 0), c.expected);
    EXPECT_EQ(b->ViewPerspective, 6);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.expected == STATUS_OK);
  }
  TestBitmap b(8, 8, 24);
  b->Flags |= PX_BITMAP_REFUSED_STORAGE;
  EXPECT_EQ(Px_PuzzleEffectBitmap(b.get(), 2, 2, 1, 0x22, 0), STATUS_UNSUPPORTED_STORAGE);
  EXPECT_EQ(Px_PuzzleEffectBitmap(nullptr, 2, 2, 1, 0x22, 0), STATUS_NULL_BITMAP);
}

// The permutation of n pieces for a seed: two draws per swap, j = a x b mod n.
std::vector<uint32_t> Order(uint32_t n, uint32_t seed) {
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  pxfx::Srand(seed);
  for (uint32_t i = 0; i < n; ++i) {
    const auto a = static_cast<uint32_t>(pxfx::Rand()), b = static_cast<uint32_t>(pxfx::Rand());
    std::swap(order[i], order[(a * b) % n]);
  }
  return order;
}

TEST(Puzzle, ThreeCountedColumnsOfAHundredPixels) {
  // 100 x 10 gray, level = column. Three columns: pieces 33 wide, a fourth column of 1-pixel
  // partial pieces (here one, shuffled among itself), a single row of pieces.
  for (uint32_t seed : {3u, 11u, 40u}) {
    TestBitmap b(100, 10, 8);
    FillGray(b, [](int x, int) { return x; });
    ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 3, 1, seed, 0x22, 0), STATUS_OK);
    const std::vector<uint32_t> order = Order(3, seed);
    for (int y : {0, 9})
      for (int x = 0; x < 99; ++x)
        EXPECT_EQ(Gray(b, x, y), static_cast<int>(order[x / 33] * 33 + x % 33))
            << x << " seed " << seed;
    EXPECT_EQ(Gray(b, 99, 5), 99);
  }
}

TEST(Puzzle, SeedsRepeatAndDiffer) {
  TestBitmap a(40, 30, 24), b(40, 30, 24), c(40, 30, 24);
  for (TestBitmap* t : {&a, &b, &c}) t->FillPattern(3);
  ASSERT_EQ(Px_PuzzleEffectBitmap(a.get(), 4, 3, 7, 0x22, 0), STATUS_OK);
  ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 4, 3, 7, 0x22, 0), STATUS_OK);
  ASSERT_EQ(Px_PuzzleEffectBitmap(c.get(), 4, 3, 8, 0x22, 0), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
  EXPECT_NE(a.Snapshot(), c.Snapshot());
}

TEST(Puzzle, BordersTwoPixelsAtEveryJoint) {
  // 30 x 20 gray of level 100, 10 x 10 pieces, white borders on the unshuffled picture: whole
  // rows 0, 1, 9, 10 and 19; in the other rows columns 0, 1, 9, 10, 19, 20 and 29.
  TestBitmap b(30, 20, 8);
  FillGray(b, [](int, int) { return 100; });
  ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 10, 10, 1, 0x11, 0xFFFFFF), STATUS_OK);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool border =
          y % 10 == 0 || y % 10 == 9 || y == 1 || x % 10 == 0 || x % 10 == 9 || x == 1;
      EXPECT_EQ(Gray(b, x, y), border ? 255 : 100) << x << ", " << y;
    }
  // Pieces lower than 5 pixels get none.
  TestBitmap small(30, 20, 8);
  FillGray(small, [](int, int) { return 100; });
  ASSERT_EQ(Px_PuzzleEffectBitmap(small.get(), 10, 4, 1, 0x11, 0xFFFFFF), STATUS_OK);
  EXPECT_EQ(Gray(small, 0, 0), 100);
}

TEST(Puzzle, BorderColourByDepth) {
  const struct {
    int32_t bpp, order;
    COLORREF color;
    std::vector<int> sample;  // of pixel (0, 0)
  } cases[] = {
      {24, PX_ORDER_RGB, 0x336699, {0x99, 0x66, 0x33}},
      {16, PX_ORDER_GRAY, 0x0000FF, {64 * 257}},
      {16, PX_ORDER_GRAY, (1u << 26) | 0xABCD, {0xABCD}},
      {8, PX_ORDER_RGB, 0x0000FF, {64}},
  };
  for (const auto& c : cases) {
    TestBitmap b(20, 20, c.bpp, c.order);
    ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 10, 10, 1, 0x11, c.color), STATUS_OK);
    std::vector<uint16_t> wide(20);
    std::vector<uint8_t> narrow(60);
    std::vector<int> got;
    if (c.bpp == 16) {
      PxBitmapGetRow(b.get(), 0, wide.data());
      got = {wide[0]};
    } else {
      PxBitmapGetRow(b.get(), 0, narrow.data());
      got.assign(narrow.begin(), narrow.begin() + (c.bpp == 8 ? 1 : 3));
    }
    EXPECT_EQ(got, c.sample) << c.bpp;
  }
}

TEST(Puzzle, FittingResizesThePictureWithoutARegion) {
  // Three columns on 100 pixels: remainder 1, at least 3 / 2, so the width rounds up to 102.
  // One row fits 10 rows exactly, so the height stays (a remainder of 0 changes nothing).
  LeakCheck leaks;
  {
    TestBitmap b(100, 10, 24);
    b.FillPattern();
    ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 3, 1, 5, 0x122, 0), STATUS_OK);
    EXPECT_EQ(b->Width, 102);
    EXPECT_EQ(b->Height, 10);
    // Piece sizes of 7 x 4 on 100 x 10: 14 pieces (remainder 2 < 3) by 3 (remainder 2 >= 2).
    TestBitmap c(100, 10, 24);
    c.FillPattern();
    ASSERT_EQ(Px_PuzzleEffectBitmap(c.get(), 7, 4, 5, 0x111, 0), STATUS_OK);
    EXPECT_EQ(c->Width, 98);
    EXPECT_EQ(c->Height, 12);
    // With a region the copy takes the fitted size; the picture keeps its own.
    TestBitmap d(100, 10, 24);
    d.FillPattern();
    const RECT r{10, 0, 60, 10};
    ASSERT_EQ(PxSetRegionRect(d.get(), &r), STATUS_OK);
    const std::vector<uint8_t> before = d.Snapshot();
    ASSERT_EQ(Px_PuzzleEffectBitmap(d.get(), 3, 1, 5, 0x123, 0), STATUS_OK);
    EXPECT_EQ(d->Width, 100);
    const std::vector<uint8_t> after = d.Snapshot();
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 100; ++x)
        if (x < 10 || x >= 60) {
          for (int k = 0; k < 3; ++k)
            EXPECT_EQ(after[(y * 100 + x) * 3 + k], before[(y * 100 + x) * 3 + k]);
        }
  }
  EXPECT_EQ(leaks.NewBlocks(), "") << "once the pictures are gone";
}

TEST(Puzzle, ProgressCountsRowsAndPieces) {
  // 100 x 10, three columns: 4 pieces, so H' + 2.5 x 4 = 20 steps of 5 percent: 2 at the start,
  // 3 + 1 swaps, 3 + 1 moved pieces and 10 rows.
  TestBitmap b(100, 10, 24);
  b.FillPattern();
  ProgressRecorder progress;
  ASSERT_EQ(Px_PuzzleEffectBitmap(b.get(), 3, 1, 5, 0x22, 0), STATUS_OK);
  EXPECT_EQ(progress.calls(), 19);
  EXPECT_EQ(progress.percents().front(), 10);
  EXPECT_EQ(progress.percents().back(), 100);
}

}  // namespace
