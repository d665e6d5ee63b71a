// Glass effect: the check order with its unsigned readings of the cell values, and the running
// source position worked out by hand for integral and fractional cell sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::LeakCheck;
using pxtest::TestBitmap;

// Gray 12 x + y: every pixel of a bitmap up to 21 wide and 12 high has its own level.
void FillIds(TestBitmap& b) {
  pxtest::FillGray(b, [](int x, int y) { return 12 * x + y; });
}

struct CheckCase {
  const char* what;
  int32_t h, v;
  uint32_t flags;
  std::function<void(TestBitmap&)> setup;
  int32_t expected;
  bool changes;
};

TEST(Glass, ChecksInOrder) {
  const auto none = pxtest::NoSetup;
  const auto unallocated = pxtest::Unallocate;
  auto refusedAndUnallocated = [](TestBitmap& b) {
    b->Flags = (b->Flags & ~PX_BITMAP_ALLOCATED) | PX_BITMAP_REFUSED_STORAGE;
  };
  const auto emptyRegion = pxtest::EmptyRegion;
  // 20 x 12: hw = 10, hh = 6.
  const CheckCase cases[] = {
      {"storage is tested before allocation", 4, 3, 0x11, refusedAndUnallocated,
       STATUS_UNSUPPORTED_STORAGE, false},
      {"unallocated", 4, 3, 0x11, unallocated, STATUS_BAD_BITMAP, false},
      {"horizontal 0", 0, 3, 0x11, none, STATUS_BAD_PARAMETER, false},
      {"vertical 0", 4, 0, 0x11, none, STATUS_BAD_PARAMETER, false},
      {"horizontal above hw", 11, 3, 0x22, none, STATUS_BAD_PARAMETER, false},
      {"vertical above hh", 4, 7, 0x22, none, STATUS_BAD_PARAMETER, false},
      {"count of hw", 10, 6, 0x11, none, STATUS_OK, true},
      {"count 1", 1, 3, 0x11, none, STATUS_BAD_PARAMETER, false},
      {"vertical count 1", 4, 1, 0x11, none, STATUS_BAD_PARAMETER, false},
      {"width 1 leaves the image", 1, 3, 0x12, none, STATUS_OK, false},
      {"height 1 leaves the image", 4, 1, 0x21, none, STATUS_OK, false},
      {"negative count: a tiny cell leaves the image", -3, 3, 0x11, none, STATUS_OK, false},
      {"negative width: a huge cell, refused by the worker", -3, 3, 0x12, none,
       STATUS_BAD_PARAMETER, false},
      {"negative height: refused by the worker", 4, -3, 0x21, none, STATUS_BAD_PARAMETER, false},
      {"empty region after the cell sizes", -3, -3, 0x22, emptyRegion, STATUS_EMPTY_RECT, false},
      {"bit 8", 4, 3, 0x111, none, STATUS_BAD_PARAMETER, false},
      {"no vertical mode", 4, 3, 0x01, none, STATUS_BAD_PARAMETER, false},
      {"horizontal mode 3", 4, 3, 0x13, none, STATUS_BAD_PARAMETER, false},
      {"bits above 15 are not examined", 4, 3, 0x10021, none, STATUS_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 12, 8);
    FillIds(b);
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    LeakCheck leaks;
    EXPECT_EQ(Px_GlassEffectBitmap(b.get(), c.h, c.v, c.flags), c.expected);
    b->Flags = (b->Flags | PX_BITMAP_ALLOCATED) & ~PX_BITMAP_REFUSED_STORAGE;
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  EXPECT_EQ(Px_GlassEffectBitmap(nullptr, 4, 3, 0x11), STATUS_NULL_BITMAP);
}

struct LayoutCase {
  const char* what;
  int32_t w, h;
  RECT region;  // all zero: none
  int32_t hv, vv;
  uint32_t flags;
  std::vector<int32_t> columns;  // source column of each rectangle column
  std::vector<int32_t> rows;     // source row of each rectangle row
};

// Inside a cell the source advances two pixels per pixel; at each boundary it steps back one
// cell (one more when the carried fraction crosses an integer). A source left of the rectangle
// takes its first column, one at or past its right edge keeps the pixel's own column.
TEST(Glass, SourcePositionsWorkedByHand) {
  const LayoutCase cases[] = {
      {"cells 4 x 2 pixels",
       14,
       8,
       {},
       4,
       2,
       0x22,
       {0, 2, 0, 2, 4, 6, 4, 6, 8, 10, 8, 10, 12, 13},
       {0, 0, 2, 2, 4, 4, 6, 6}},
      {"3 x 4 cells of 4.667 x 3 pixels",
       14,
       12,
       {},
       3,
       4,
       0x11,
       {0, 2, 0, 1, 3, 5, 7, 5, 7, 9, 11, 8, 10, 12},
       {0, 0, 1, 3, 2, 4, 6, 5, 7, 9, 8, 10}},
      {"cells of 2.5 pixels: a carry steps one more, the first boundary lands left of the edge",
       10,
       10,
       {},
       4,
       4,
       0x11,
       {0, 0, 2, 1, 3, 5, 5, 7, 6, 8},
       {0, 0, 2, 1, 3, 5, 5, 7, 6, 8}},
      {"a region rectangle at an offset",
       20,
       12,
       {3, 2, 17, 10},
       3,
       2,
       0x11,
       {3, 5, 3, 4, 6, 8, 10, 8, 10, 12, 14, 11, 13, 15},
       {2, 4, 2, 4, 6, 8, 6, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(c.w, c.h, 8);
    FillIds(b);
    RECT rc{0, 0, c.w, c.h};
    if (c.region.right > 0) {
      rc = c.region;
      ASSERT_EQ(PxSetRegionRect(b.get(), &rc), STATUS_OK);
    }
    ASSERT_EQ(static_cast<int32_t>(c.columns.size()), rc.right - rc.left);
    ASSERT_EQ(static_cast<int32_t>(c.rows.size()), rc.bottom - rc.top);
    const std::vector<uint8_t> before = b.Snapshot();
    ASSERT_EQ(Px_GlassEffectBitmap(b.get(), c.hv, c.vv, c.flags), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        const bool inside = x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
        const int32_t sx = inside ? c.columns[static_cast<size_t>(x - rc.left)] : x;
        const int32_t sy = inside ? c.rows[static_cast<size_t>(y - rc.top)] : y;
        EXPECT_EQ(after[static_cast<size_t>(y) * c.w + x],
                  before[static_cast<size_t>(sy) * c.w + sx])
            << "pixel " << x << ", " << y;
      }
  }
}

TEST(Glass, DeepBitmapsCopyTheSamePixels) {
  TestBitmap b24(33, 27, 24, PX_ORDER_BGR);
  TestBitmap b48(33, 27, 48, PX_ORDER_BGR);
  pxtest::FillTwins(b24, b48, 8);
  ASSERT_EQ(Px_GlassEffectBitmap(b24.get(), 5, 4, 0x11), STATUS_OK);
  ASSERT_EQ(Px_GlassEffectBitmap(b48.get(), 5, 4, 0x11), STATUS_OK);
  pxtest::ExpectSameGeometry(b24, b48, 0, true);
}

}  // namespace
