// Canvas: the check order and the texture it refuses, the tiled positions with offsets and
// stagger worked out by hand, a shifted stretch, the contrast table at shares 0 and 100, the
// texture samples widened or narrowed to the target's depth, and allocation failures that are
// reported as such.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/kernel.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

int32_t Canvas(BitmapRecord* b, BitmapRecord* t, uint32_t amount, uint32_t contrast, int32_t ox,
               int32_t oy, int32_t stagger, uint32_t flags) {
  return Px_CanvasBitmap(b, t, amount, contrast, ox, oy, stagger, flags);
}

TEST(Canvas, ChecksInOrder) {
  TestBitmap texture(4, 4, 8);
  texture.FillPattern();
  const struct {
    const char* what;
    uint32_t amount, contrast, flags;
    int32_t ox;
    std::function<void(TestBitmap&)> setup;
    bool nullTexture;
    int32_t expected;
  } cases[] = {
      {"gray 32 bits before the ranges", 101, 0, 0x10, 0,
       [](TestBitmap& b) { b->ColorOrder = PX_ORDER_GRAY; }, false, STATUS_UNSUPPORTED_FORMAT},
      {"record size", 50, 100, 0x10, 0, [](TestBitmap& b) { b->StructSize = 177; }, false,
       STATUS_BAD_STRUCT_SIZE},
      {"amount 101", 101, 100, 0x10, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"contrast 201", 50, 201, 0x10, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"bits 4-7 0x20", 50, 100, 0x20, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"resize mode 1", 50, 100, 0x01, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"resize mode 3", 50, 100, 0x03, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"resize mode 5", 50, 100, 0x05, 0, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"ranges before the row access", 50, 100, 0x05, 0, pxtest::Unallocate, false,
       STATUS_BAD_PARAMETER},
      {"no pixel data", 50, 100, 0x10, 0, pxtest::Unallocate, false, STATUS_BAD_BITMAP},
      {"no texture", 50, 100, 0x10, 0, pxtest::NoSetup, true, STATUS_BAD_BITMAP},
      {"offset beyond the texture", 50, 100, 0x10, 5, pxtest::NoSetup, false, STATUS_BAD_PARAMETER},
      {"offset equal to the texture", 50, 100, 0x10, 4, pxtest::NoSetup, false, STATUS_OK},
      {"tile with resize bits", 50, 100, 0x12, 0, pxtest::NoSetup, false, STATUS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, 32);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    pxtest::LeakCheck leaks;
    EXPECT_EQ(Canvas(b.get(), c.nullTexture ? nullptr : texture.get(), c.amount, c.contrast, c.ox,
                     0, 0, c.flags),
              c.expected);
    EXPECT_EQ(leaks.NewBlocks(), "");
    pxtest::RepairRecord(b);
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Canvas(nullptr, texture.get(), 50, 100, 0, 0, 0, 0x10), STATUS_BAD_BITMAP);
  EXPECT_EQ(Canvas(nullptr, texture.get(), 50, 100, 0, 0, 0, 0x30), STATUS_BAD_PARAMETER);
}

// A texture whose region holds no pixel has nothing to repeat.
TEST(Canvas, EmptyTextureRegionIsRefused) {
  TestBitmap b(6, 5, 8), texture(3, 2, 8);
  b.FillPattern();
  pxtest::EmptyRegion(texture);
  const auto before = b.Snapshot();
  EXPECT_EQ(Canvas(b.get(), texture.get(), 0, 0, 0, 0, 0, 0x10), STATUS_EMPTY_RECT);
  EXPECT_EQ(b.Snapshot(), before);
}

// Share 0 leaves the texture itself: t(x, y) = 10 + 10 x + 100 y on 3 x 2, tiled over 6 x 5 from
// offset (1, 1) with stagger 1. n = 5 / 2 = 2 ((1 + 2) x 2 = 6 is not below 5), A = 1 + 2 = 3,
// off = 3 mod 3 -> 3. Texture rows (i - 1) mod 2 = 1, 0, 1, 0, 1; at each return to row 0 (i = 1,
// 3) A drops by the stagger: off 2, then 1. Columns (j - off) mod 3.
TEST(Canvas, TiledWithOffsetsAndStaggerByHand) {
  TestBitmap b(6, 5, 8), texture(3, 2, 8);
  b.FillPattern();
  FillGray(texture, [](int x, int y) { return 10 + 10 * x + 100 * y; });
  ASSERT_EQ(Canvas(b.get(), texture.get(), 0, 150, 1, 1, 1, 0x10), STATUS_OK);
  const int want[5][6] = {{110, 120, 130, 110, 120, 130},
                          {20, 30, 10, 20, 30, 10},
                          {120, 130, 110, 120, 130, 110},
                          {30, 10, 20, 30, 10, 20},
                          {130, 110, 120, 130, 110, 120}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Gray(b, x, y), want[y][x]) << x << "," << y;
}

// Stretched (to the same size here) with offsetX 2 and a stagger that is ignored: columns
// (j - 2) mod 4, rows (i - offsetY) mod 3 with offsetY 0 counting as 3.
TEST(Canvas, StretchedShiftedAndUnstaggered) {
  TestBitmap b(4, 3, 8), texture(4, 3, 8);
  b.FillPattern();
  FillGray(texture, [](int x, int y) { return 10 + 20 * x + 80 * y; });
  ASSERT_EQ(Canvas(b.get(), texture.get(), 0, 0, 2, 0, 9, 0x00), STATUS_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Gray(b, x, y), 10 + 20 * ((x + 2) % 4) + 80 * y) << x << "," << y;
}

// Share 100, contrast 100: table[i] = i + (i - 128) = 2i - 128, g = 255:
// (t 100, v 200): 72 + (100 x 255 >> 8 = 99) = 171; (t 200, v 50): 272 + (-38250 >> 8 = -150)
// = 122; (t 30, v 30): -68, limited to 0; (t 250, v 250): 372, limited to 255.
// Share 0 gives the texture alone whatever the contrast.
TEST(Canvas, ContrastTableAtSharesZeroAndHundred) {
  const int t[4] = {100, 200, 30, 250}, v[4] = {200, 50, 30, 250};
  for (uint32_t share : {100u, 0u}) {
    SCOPED_TRACE(share);
    TestBitmap b(4, 1, 8), texture(4, 1, 8);
    FillGray(b, [&](int x, int) { return v[x]; });
    FillGray(texture, [&](int x, int) { return t[x]; });
    ASSERT_EQ(Canvas(b.get(), texture.get(), share, 100, 0, 0, 0, 0x10), STATUS_OK);
    const int want100[4] = {171, 122, 0, 255};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Gray(b, x, 0), share == 100 ? want100[x] : t[x]) << x;
  }
}

// Texture samples follow the target's depth: an 8-bit colour texture on a 48-bit target works
// as sample x 256; a gray texture on a colour target gives every channel its level.
TEST(Canvas, TextureSamplesAtTheTargetsDepth) {
  TestBitmap b(2, 1, 48), texture(2, 1, 24);
  b.FillPattern();
  const uint8_t tex[6] = {1, 2, 3, 200, 100, 50};
  PxBitmapSetRow(texture.get(), 0, tex);
  ASSERT_EQ(Canvas(b.get(), texture.get(), 0, 0, 0, 0, 0, 0x10), STATUS_OK);
  uint16_t row[6];
  PxBitmapGetRow(b.get(), 0, row);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(row[i], tex[i] * 256) << i;

  TestBitmap c(2, 1, 24), gray(2, 1, 8);
  c.FillPattern();
  FillGray(gray, [](int x, int) { return x == 0 ? 40 : 220; });
  ASSERT_EQ(Canvas(c.get(), gray.get(), 0, 0, 0, 0, 0, 0x10), STATUS_OK);
  uint8_t rgb[6];
  PxBitmapGetRow(c.get(), 0, rgb);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 6), (std::vector<int>{40, 40, 40, 220, 220, 220}));
}

// Running short of memory is reported, never passed off as success, and the picture is kept.
TEST(Canvas, AllocationFailuresAreReported) {
  TestBitmap texture(5, 5, 8);
  texture.FillPattern();
  for (unsigned k = 1;; ++k) {
    TestBitmap b(7, 6, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    TrackedFailAllocation(k);
    const int32_t status = Canvas(b.get(), texture.get(), 60, 100, 0, 0, 2, 0x10);
    const bool reached = !TrackedFailurePending();
    TrackedFailAllocation(0);
    if (!reached) {
      EXPECT_EQ(status, STATUS_OK);
      break;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY) << k;
    EXPECT_EQ(b.Snapshot(), before) << k;
  }
}

}  // namespace
