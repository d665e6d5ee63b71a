// Dice: the check order (and the refused flags without a piece size), square pieces turned and
// oblong ones mirrored by the draw of each piece, the strips' pieces, the seed and fitting.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/framework.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::LeakCheck;
using pxtest::TestBitmap;

TEST(Dice, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t hv, vv, seed, flags;
    int32_t expected;
  } cases[] = {
      {"piece sizes with borders", 4, 4, 5, 0x11, STATUS_OK},
      {"counts", 3, 2, 5, 0x20, STATUS_OK},
      {"both sizes and counts", 4, 4, 5, 0x31, STATUS_BAD_PARAMETER},
      {"flags 0x122", 4, 4, 5, 0x122, STATUS_BAD_PARAMETER},
      {"flags 0", 4, 4, 5, 0, STATUS_BAD_PARAMETER},
      {"borders alone: no piece size", 4, 4, 5, 0x01, STATUS_BAD_PARAMETER},
      {"fit alone: no piece size", 4, 4, 5, 0x100, STATUS_BAD_PARAMETER},
      {"seed 501", 4, 4, 501, 0x10, STATUS_BAD_PARAMETER},
      {"width past the rectangle", 17, 4, 5, 0x10, STATUS_BAD_PARAMETER},
      {"height past the rectangle", 4, 21, 5, 0x10, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(16, 20, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    LeakCheck leaks;
    EXPECT_EQ(Px_DiceEffectBitmap(b.get(), c.hv, c.vv, c.seed, c.flags, 0), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Px_DiceEffectBitmap(nullptr, 4, 4, 1, 0x10, 0), STATUS_NULL_BITMAP);
}

// A 24-bit picture with pixel (x, y) = (x, y, 9): every moved pixel shows where it came from.
void FillCoordinates(TestBitmap& b) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  for (int y = 0; y < b->Height; ++y) {
    for (int x = 0; x < b->Width; ++x) {
      row[x * 3] = static_cast<uint8_t>(x);
      row[x * 3 + 1] = static_cast<uint8_t>(y);
      row[x * 3 + 2] = 9;
    }
    PxBitmapSetRow(b.get(), y, row.data());
  }
}

struct Source {
  int x, y;
};

Source At(TestBitmap& b, int x, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  return {row[x * 3], row[x * 3 + 1]};
}

// Where pixel (i, j) of a w x h piece comes from after turn k: square pieces 1 = a quarter turn
// (transpose, then each row reversed), 2 = a half turn, 3 = transpose, then rows exchanged;
// oblong ones 1 = rows exchanged, 2 = both mirrors, 3 = rows reversed.
Source Turned(int k, bool square, int i, int j, int w, int h) {
  if (square) {
    switch (k) {
      case 1:
        return {j, w - 1 - i};
      case 2:
        return {w - 1 - i, h - 1 - j};
      case 3:
        return {h - 1 - j, i};
      default:
        return {i, j};
    }
  }
  switch (k) {
    case 1:
      return {i, h - 1 - j};
    case 2:
      return {w - 1 - i, h - 1 - j};
    case 3:
      return {w - 1 - i, j};
    default:
      return {i, j};
  }
}

void ExpectPiece(TestBitmap& b, int k, bool square, int x0, int y0, int w, int h) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const Source want = Turned(k, square, i, j, w, h);
      const Source got = At(b, x0 + i, y0 + j);
      EXPECT_EQ(got.x, x0 + want.x)
          << "piece at " << x0 << ", " << y0 << " turn " << k << " pixel " << i << ", " << j;
      EXPECT_EQ(got.y, y0 + want.y)
          << "piece at " << x0 << ", " << y0 << " turn " << k << " pixel " << i << ", " << j;
    }
}

TEST(Dice, EveryPieceTurnsByItsOwnDraw) {
  // 25 x 25, pieces 10 x 10: four square pieces, then the right strip (5 wide: pieces 10 and 15
  // high, the last taking the corner), then the bottom strip (5 high, two pieces), one draw each
  // in that order.
  for (uint32_t seed : {1u, 7u, 99u}) {
    TestBitmap b(25, 25, 24);
    FillCoordinates(b);
    ASSERT_EQ(Px_DiceEffectBitmap(b.get(), 10, 10, seed, 0x10, 0), STATUS_OK);
    pxfx::Srand(seed);
    int k[8];
    for (int& v : k) v = pxfx::Rand() % 4;
    SCOPED_TRACE(seed);
    ExpectPiece(b, k[0], true, 0, 0, 10, 10);
    ExpectPiece(b, k[1], true, 10, 0, 10, 10);
    ExpectPiece(b, k[2], true, 0, 10, 10, 10);
    ExpectPiece(b, k[3], true, 10, 10, 10, 10);
    ExpectPiece(b, k[4], false, 20, 0, 5, 10);
    ExpectPiece(b, k[5], false, 20, 10, 5, 15);
    ExpectPiece(b, k[6], false, 0, 20, 10, 5);
    ExpectPiece(b, k[7], false, 10, 20, 10, 5);
  }
}

TEST(Dice, OblongPiecesAreOnlyMirrored) {
  TestBitmap b(40, 20, 24);
  FillCoordinates(b);
  ASSERT_EQ(Px_DiceEffectBitmap(b.get(), 20, 10, 3, 0x10, 0), STATUS_OK);
  pxfx::Srand(3);
  for (int y = 0; y < 20; y += 10)
    for (int x = 0; x < 40; x += 20) ExpectPiece(b, pxfx::Rand() % 4, false, x, y, 20, 10);
}

TEST(Dice, SeedsRepeatAndFittingResizes) {
  LeakCheck leaks;
  {
    TestBitmap a(30, 24, 24), b(30, 24, 24);
    a.FillPattern();
    b.FillPattern();
    ASSERT_EQ(Px_DiceEffectBitmap(a.get(), 5, 4, 7, 0x21, 0xFFFFFF), STATUS_OK);
    ASSERT_EQ(Px_DiceEffectBitmap(b.get(), 5, 4, 7, 0x21, 0xFFFFFF), STATUS_OK);
    EXPECT_EQ(a.Snapshot(), b.Snapshot());
    // Pieces of 8 on 30 x 24: 30 = 3 x 8 + 6, 6 >= 4, so 4 columns (32); 24 stays.
    TestBitmap c(30, 24, 24);
    c.FillPattern();
    ASSERT_EQ(Px_DiceEffectBitmap(c.get(), 8, 8, 7, 0x110, 0), STATUS_OK);
    EXPECT_EQ(c->Width, 32);
    EXPECT_EQ(c->Height, 24);
  }
  EXPECT_EQ(leaks.NewBlocks(), "");
}

}  // namespace
