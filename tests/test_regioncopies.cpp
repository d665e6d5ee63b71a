// Region copies and moved regions of the display layer: a region moved beyond its bitmap comes
// back whole, a copy lands on another bitmap in view coordinates, applying a copy to a bitmap's
// own region keeps the pixels of both, and restoring a bitmap's own copy needs no memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "kernel/kernel.h"
#include "support/bitmaps.h"

using pxtest::LeakCheck;
using pxtest::TestBitmap;

namespace {

// The region as a picture of '#' and '.', one string per view row.
std::vector<std::string> Picture(TestBitmap& b) {
  std::vector<std::string> rows;
  for (int y = 0; y < b->Height; ++y) {
    rows.emplace_back();
    for (int x = 0; x < b->Width; ++x) rows.back() += RegionContains(b.get(), x, y) ? '#' : '.';
  }
  return rows;
}

void Release(PxRegionHandle* h) {
  EXPECT_EQ(ReleaseTrackedHandle(kRegionHandleKind, h, __LINE__, "test"), 1);
  EXPECT_EQ(DeleteTrackedObject(h, __LINE__, "test"), 1);
}

// Moved 10 columns right, the 3 x 2 region lies wholly beyond its 6 x 4 bitmap; its copy there
// lands on a 20-column bitmap at columns 11..13, and moved back it is what it was. The same holds
// on a turned view, where the moves are the view's rows and columns.
TEST(RegionCopies, MovedBeyondTheBitmapAndBack) {
  for (int32_t perspective : {1, 6}) {
    SCOPED_TRACE("perspective " + std::to_string(perspective));
    TestBitmap b(6, 4, 24), wide(20, 4, 8);
    ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
    const RECT r{1, 1, 4, 3};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    const std::vector<std::string> before = Picture(b);
    LeakCheck leaks;
    ASSERT_EQ(OffsetBitmapRegion(b.get(), 0, 10), STATUS_OK);
    RECT bounds;
    GetRegionBounds(b.get(), nullptr, &bounds);
    EXPECT_EQ(bounds.left, 11);
    EXPECT_EQ(bounds.right, 14);
    PxRegionHandle* moved = nullptr;
    ASSERT_EQ(GetRegionCopy(b.get(), nullptr, &moved), STATUS_OK);
    ASSERT_EQ(OffsetBitmapRegion(b.get(), 0, -10), STATUS_OK);
    EXPECT_EQ(Picture(b), before);
    ASSERT_EQ(SetRegionFromHandle(wide.get(), nullptr, moved, 0), STATUS_OK);
    EXPECT_EQ(Picture(wide),
              (std::vector<std::string>{"....................", "...........###......",
                                        "...........###......", "...................."}));
    Release(moved);
    RemoveRegion(wide.get());
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

// Mode 0 on a bitmap that has a region keeps the pixels of both; mode 1 gives a bitmap its own
// copy back as it was, in the same block and without allocating.
TEST(RegionCopies, ApplyingKeepsBothAndRestoringCannotFail) {
  TestBitmap b(6, 3, 8), other(6, 3, 8);
  const RECT left{0, 0, 4, 3}, right{2, 1, 6, 2};
  ASSERT_EQ(PxSetRegionRect(b.get(), &left), STATUS_OK);
  ASSERT_EQ(PxSetRegionRect(other.get(), &right), STATUS_OK);
  const PxRegion* block = b->Region;
  PxRegionHandle* own = nullptr;
  PxRegionHandle* theirs = nullptr;
  ASSERT_EQ(GetRegionCopy(b.get(), nullptr, &own), STATUS_OK);
  ASSERT_EQ(GetRegionCopy(other.get(), nullptr, &theirs), STATUS_OK);
  ASSERT_EQ(SetRegionFromHandle(b.get(), nullptr, theirs, 0), STATUS_OK);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"......", "..##..", "......"}));
  TrackedFailAllocation(1);
  EXPECT_EQ(SetRegionFromHandle(b.get(), nullptr, own, 1), STATUS_OK);
  EXPECT_TRUE(TrackedFailurePending()) << "the restore allocated";
  TrackedFailAllocation(0);
  EXPECT_EQ(b->Region, block);
  EXPECT_EQ(Picture(b), (std::vector<std::string>{"####..", "####..", "####.."}));
  // A bitmap without a region takes a copy whole; a copy of a bitmap without one is its view.
  PxRemoveRegion(other.get());
  ASSERT_EQ(SetRegionFromHandle(other.get(), nullptr, own, 0), STATUS_OK);
  EXPECT_EQ(Picture(other), Picture(b));
  Release(own);
  Release(theirs);
  EXPECT_EQ(ReleaseTrackedHandle(2, nullptr, __LINE__, "test"), 0);
  EXPECT_EQ(SetRegionFromHandle(b.get(), nullptr, nullptr, 1), STATUS_BAD_PARAMETER);
}

}  // namespace
