// Whole-bitmap operations of the kernel the tile effects stand on: rectangle copies with their
// region, and the scratch-bitmap guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/framework.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

TEST(CopyBitmapRect, CopiesTheRectangleOfTheViewWithItsRegion) {
  // 8 x 6 gray, level 10 y + x; the caller sees it turned (perspective 6, so 6 x 8), and the copy
  // holds the view's rectangle (1, 2) .. (4, 5) upright.
  TestBitmap b(8, 6, 8);
  FillGray(b, [](int x, int y) { return 10 * y + x; });
  ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
  std::vector<std::vector<int>> view(8, std::vector<int>(6));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x) view[y][x] = Gray(b, x, y);
  const RECT region{2, 3, 4, 5};
  ASSERT_EQ(PxSetRegionRect(b.get(), &region), STATUS_OK);
  LeakCheck leaks;
  {
    pxfx::ScratchBitmap copy("tests/bitmapops");
    ASSERT_NE(copy.Alloc(__LINE__), nullptr);
    ASSERT_EQ(CopyBitmapRect(copy, b.get(), 176, 1, 2, 3, 3), STATUS_OK);
    EXPECT_EQ(copy->Width, 3);
    EXPECT_EQ(copy->Height, 3);
    EXPECT_EQ(copy->ViewPerspective, 1);
    EXPECT_EQ(copy->BitsPerPixel, 8);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        std::vector<uint8_t> row(3);
        PxBitmapGetRow(copy.get(), y, row.data());
        EXPECT_EQ(row[x], view[2 + y][1 + x]) << x << ", " << y;
        // The region (2, 3) .. (4, 5) of the view lies at (1, 1) .. (3, 3) of the copy.
        EXPECT_EQ(RegionContains(copy, x, y), x >= 1 && y >= 1) << x << ", " << y;
      }
    // An independent copy: changing it leaves the source alone.
    std::vector<uint8_t> row(3, 255);
    PxBitmapSetRow(copy.get(), 0, row.data());
    EXPECT_EQ(Gray(b, 1, 2), view[2][1]);
  }
  EXPECT_EQ(leaks.NewBlocks(), "") << "the guard releases pixels, region and record";
}

TEST(CopyBitmapRect, RefusesWhatItCannotCopy) {
  TestBitmap b(8, 6, 24);
  BitmapRecord copy{};
  EXPECT_EQ(CopyBitmapRect(&copy, b.get(), 176, 5, 0, 4, 2), STATUS_BAD_PARAMETER)
      << "past the right";
  EXPECT_EQ(CopyBitmapRect(&copy, b.get(), 176, 0, -1, 4, 2), STATUS_BAD_PARAMETER);
  EXPECT_EQ(CopyBitmapRect(&copy, b.get(), 175, 0, 0, 4, 2), STATUS_BAD_STRUCT_SIZE);
  EXPECT_EQ(CopyBitmapRect(&copy, nullptr, 176, 0, 0, 4, 2), STATUS_NULL_BITMAP);
  EXPECT_EQ(copy.Flags & PX_BITMAP_ALLOCATED, 0u);
  // The whole bitmap and an empty rectangle are fine.
  ASSERT_EQ(CopyBitmapRect(&copy, b.get(), 176, 0, 0, 8, 6), STATUS_OK);
  EXPECT_EQ(copy.Width, 8);
  FreeBitmap(&copy);
  ASSERT_EQ(CopyBitmapRect(&copy, b.get(), 176, 3, 3, 0, 0), STATUS_OK);
  FreeBitmap(&copy);
}

}  // namespace
