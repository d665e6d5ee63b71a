// Perspective: the check order, the box filter and the column squeeze worked by hand on
// pictures one row or two columns across, the fill colour at every depth, columns squeezed to
// nothing or to a point, the unchanged copy and its failure, progress over the two passes (with
// and without a region), the working memory, the caller's orientation and region, and the same
// geometry at both depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::FillTwins;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

constexpr int32_t kImage = 1, kFill = 2;

struct Corners {
  POINT p[4];
};

// A keystone inside a 12 x 10 picture.
constexpr Corners kKeystone = {{{4, 2}, {8, 2}, {2, 8}, {10, 8}}};

TEST(Perspective, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(TestBitmap&, Corners&, int32_t&)> prepare;
    bool nullCorners;
    int32_t expected;
  };
  const Case cases[] = {
      {"size before format",
       [](TestBitmap& b, Corners&, int32_t&) {
         b->StructSize = 177;
         b->ColorOrder = PX_ORDER_GRAY;
         b->BitsPerPixel = 32;
       },
       false, STATUS_BAD_STRUCT_SIZE},
      {"format before storage",
       [](TestBitmap& b, Corners&, int32_t&) {
         b->ColorOrder = PX_ORDER_GRAY;
         b->BitsPerPixel = 32;
         b->Flags |= PX_BITMAP_REFUSED_STORAGE;
       },
       false, STATUS_UNSUPPORTED_FORMAT},
      {"storage before the corners",
       [](TestBitmap& b, Corners&, int32_t&) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, true,
       STATUS_UNSUPPORTED_STORAGE},
      {"no corners", [](TestBitmap&, Corners&, int32_t&) {}, true, STATUS_BAD_PARAMETER},
      {"P0.x = P1.x", [](TestBitmap&, Corners& c, int32_t&) { c.p[1].x = c.p[0].x; }, false,
       STATUS_BAD_PARAMETER},
      {"P0.y = P2.y", [](TestBitmap&, Corners& c, int32_t&) { c.p[2].y = c.p[0].y; }, false,
       STATUS_BAD_PARAMETER},
      {"P1.y = P3.y", [](TestBitmap&, Corners& c, int32_t&) { c.p[3].y = c.p[1].y; }, false,
       STATUS_BAD_PARAMETER},
      {"P2.x = P3.x", [](TestBitmap&, Corners& c, int32_t&) { c.p[3].x = c.p[2].x; }, false,
       STATUS_BAD_PARAMETER},
      {"mode 0", [](TestBitmap&, Corners&, int32_t& m) { m = 0; }, false, STATUS_BAD_PARAMETER},
      {"mode 3", [](TestBitmap&, Corners&, int32_t& m) { m = 3; }, false, STATUS_BAD_PARAMETER},
      {"a corner one pixel right of the rectangle",
       [](TestBitmap&, Corners& c, int32_t&) { c.p[3].x = 13; }, false, STATUS_BAD_PARAMETER},
      {"a corner one pixel above it", [](TestBitmap&, Corners& c, int32_t&) { c.p[1].y = -1; },
       false, STATUS_BAD_PARAMETER},
      {"corners on the rectangle's right and bottom edges",
       [](TestBitmap&, Corners& c, int32_t&) {
         c.p[3] = POINT{12, 10};
       },
       false, STATUS_OK},
      {"a corner outside the region's bounds",
       [](TestBitmap& b, Corners&, int32_t&) {
         RECT r{3, 1, 12, 10};
         ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
       },
       false, STATUS_BAD_PARAMETER},
      {"corners on the region's bounds",
       [](TestBitmap& b, Corners&, int32_t&) {
         RECT r{2, 2, 10, 8};
         ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
       },
       false, STATUS_OK},
      // No allocated test of its own: the unchanged copy of an empty record cannot be made.
      {"unallocated", [](TestBitmap& b, Corners&, int32_t&) { pxtest::Unallocate(b); }, false,
       STATUS_BAD_BITMAP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 10, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    const BitmapRecord saved = *b.get();
    Corners corners = kKeystone;
    int32_t mode = kFill;
    c.prepare(b, corners, mode);
    LeakCheck leaks;
    EXPECT_EQ(Px_PerspectiveBitmap(b.get(), c.nullCorners ? nullptr : corners.p, 0x123456, mode),
              c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
    EXPECT_EQ(leaks.NewBlocks(), "");
    b->StructSize = saved.StructSize;
    b->ColorOrder = saved.ColorOrder;
    b->BitsPerPixel = saved.BitsPerPixel;
    b->Flags = saved.Flags;
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before);
    }
  }
  EXPECT_EQ(Px_PerspectiveBitmap(nullptr, nullptr, 0, 9), STATUS_NULL_BITMAP);
}

// 8 x 1, values 0, 10, ..., 70, squeezed into columns 0 to 4: a rectangle one row high has no
// slope (rh - 1 = 0) and each output pixel averages 1.75 source pixels. Pixel 1 covers source
// 1 .. 1.75: (10 + trunc(0.75 x 20)) / 1.75 + 0.5 = 14.79; pixel 2 covers 1.75 .. 3.5:
// (trunc(0.25 x 20) + 30 + trunc(0.5 x 40)) / 1.75 + 0.5 = 31.93; and so on. Past the span the
// background; the one-pixel columns of the second pass keep what the first pass left.
TEST(Perspective, OneRowShrinksThroughTheBoxFilter) {
  const Corners corners = {{{0, 0}, {4, 0}, {0, 1}, {4, 1}}};
  for (int32_t mode : {kFill, kImage}) {
    SCOPED_TRACE(mode);
    TestBitmap b(8, 1, 8);
    FillGray(b, [](int x, int) { return 10 * x; });
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0x00C8C8C8, mode), STATUS_OK);
    const int bg = mode == kFill ? 200 : -1;
    const int expected[8] = {
        0, 14, 31, 49, 66, bg < 0 ? 50 : bg, bg < 0 ? 60 : bg, bg < 0 ? 70 : bg};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Gray(b, x, 0), expected[x]) << "x " << x;
  }
}

// Corners on the rectangle's corners: each row's span is the row itself and stays as it is; a
// picture one row high then has nothing left for the second pass to move either.
TEST(Perspective, CornersOnTheRectangleLeaveOneRowAsItIs) {
  for (const auto& f : pxtest::AllFormats()) {
    SCOPED_TRACE(f.name);
    TestBitmap b(9, 1, f);
    b.FillPattern(3);
    const std::vector<uint8_t> before = b.Snapshot();
    const Corners corners = {{{0, 0}, {9, 0}, {0, 1}, {9, 1}}};
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0xFFFFFF, kFill), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
  }
}

// 2 x 8, rows 0, 10, ..., 70, the quadrilateral's top and bottom at rows 2 and 6: the first
// pass leaves the full-width rows alone, the second squeezes each column's rows 0 .. 7 into
// the span 2 .. 6 (length 4.00005), 1.75 rows per output pixel. The box filter starts with the
// background row just above the picture (weight 1) and ends past its bottom, where the
// background takes most of the last pixel. The rectangle is a region of a larger picture, at
// its origin and at (3, 1): positions along a transposed row count from the rectangle's top.
TEST(Perspective, ColumnsSqueezedWorkedByHand) {
  const int expected[8] = {200, 200, 100, 14, 31, 48, 65, 199};
  for (const POINT at : {POINT{0, 0}, POINT{3, 1}}) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    TestBitmap b(at.x + 2 + 1, at.y + 8 + 1, 8);
    FillGray(b, [&](int, int y) { return 10 * (y - at.y); });
    RECT r{at.x, at.y, at.x + 2, at.y + 8};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    const Corners corners = {
        {{at.x, at.y + 2}, {at.x + 2, at.y + 2}, {at.x, at.y + 6}, {at.x + 2, at.y + 6}}};
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0x00C8C8C8, kFill), STATUS_OK);
    for (int x = 0; x < 2; ++x)
      for (int y = 0; y < 8; ++y)
        EXPECT_EQ(Gray(b, at.x + x, at.y + y), expected[y]) << x << "," << y;
  }
}

// Mode 2 paints the fill colour converted to the bitmap: a gray level on gray bitmaps, scaled
// by 257 for ColorOrder 2 and for 48 and 64 bits. Pixel (0, 0) lies left of the quadrilateral
// in a column it never touches.
TEST(Perspective, FillColourAtEveryDepth) {
  const COLORREF fill = 0x00336699;  // red 153, green 102, blue 51; gray level 108
  const struct {
    int index;
    std::vector<uint32_t> samples;  // host order
  } cases[] = {
      {0, {108}},
      {1, {108 * 257 >> 4}},
      {2, {108 * 257}},
      {3, {153, 102, 51}},
      {4, {51, 102, 153}},
      {5, {153, 102, 51}},
      {6, {153 * 257, 102 * 257, 51 * 257}},
      {7, {153 * 257, 102 * 257, 51 * 257}},
  };
  for (const auto& c : cases) {
    const auto& f = pxtest::AllFormats()[static_cast<size_t>(c.index)];
    SCOPED_TRACE(f.name);
    TestBitmap b(12, 10, f);
    b.FillPattern();
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), kKeystone.p, fill, kFill), STATUS_OK);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
    PxBitmapGetRow(b.get(), 0, row.data());
    const bool wide = f.bitsPerPixel == 12 || f.bitsPerPixel == 16 || f.bitsPerPixel >= 48;
    for (size_t i = 0; i < c.samples.size(); ++i) {
      uint32_t v = row[i];
      if (wide) {
        uint16_t w;
        std::memcpy(&w, &row[i * 2], 2);
        v = w;
      }
      EXPECT_EQ(v, c.samples[i]) << "sample " << i;
    }
  }
}

// A host may mark an 8-bit gray record ColorOrder 2 by hand: its samples stay 8-bit, so the fill
// is not widened by 257 and the blend of fill and picture along the edges comes out as on the
// same record marked ColorOrder 0. The 4 x 2 case blends pixel (2, 1) from both.
TEST(Perspective, EightBitGrayMarkedColorOrderTwoKeepsItsDepth) {
  const struct {
    int32_t w, h;
    POINT p[4];
  } cases[] = {
      {4, 2, {{1, 1}, {4, 0}, {0, 2}, {1, 2}}},
      {12, 10, {{3, 2}, {9, 2}, {1, 9}, {11, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TestBitmap plain(c.w, c.h, 8), marked(c.w, c.h, 8);
    const auto checker = [](int x, int y) { return (x + y) % 2 ? 255 : 40; };
    pxtest::FillGray(plain, checker);
    pxtest::FillGray(marked, checker);
    marked->ColorOrder = PX_ORDER_GRAY;
    ASSERT_EQ(Px_PerspectiveBitmap(plain.get(), c.p, 0x808080, kFill), STATUS_OK);
    ASSERT_EQ(Px_PerspectiveBitmap(marked.get(), c.p, 0x808080, kFill), STATUS_OK);
    marked->ColorOrder = PX_ORDER_RGB;
    EXPECT_EQ(marked.Snapshot(), plain.Snapshot());
  }
}

TEST(Perspective, ImageBackgroundIgnoresTheFillColour) {
  TestBitmap a(12, 10, 8), b(12, 10, 8);
  a.FillPattern(5);
  b.FillPattern(5);
  const std::vector<uint8_t> before = a.Snapshot();
  ASSERT_EQ(Px_PerspectiveBitmap(a.get(), kKeystone.p, 0x000000, kImage), STATUS_OK);
  ASSERT_EQ(Px_PerspectiveBitmap(b.get(), kKeystone.p, 0xFFFFFF, kImage), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
  EXPECT_NE(a.Snapshot(), before);
  // Outside the quadrilateral the unchanged picture shows through: column 0 never had content.
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Gray(a, 0, y), before[static_cast<size_t>(y) * 12]);
}

// Where the edges of the second pass cross, a column's span has no length, or almost none:
// the column then shows only background, and the positions of a span of 0.00005 (far beyond
// the int range in a tall picture) stay defined and cost no more than any others.
TEST(Perspective, ColumnsSqueezedToNothingShowTheBackground) {
  const struct {
    const char* what;
    int32_t height;
    Corners corners;
  } cases[] = {
      // Column 9: top edge at 18, the right edge (P1 above P3, slope 1) starts it at 19 and the
      // left edge (P0 above P2, slope 1) ends it at 18: a length of -0.99995.
      {"negative length", 41, {{{0, 0}, {10, 20}, {0, 9}, {10, 40}}}},
      // Column 9: the top edge and the left edge meet at 18: a length of 0.00005.
      {"length 0.00005", 41, {{{0, 0}, {10, 20}, {0, 9}, {9, 40}}}},
      {"length 0.00005, 120000 rows", 120000, {{{0, 0}, {10, 20}, {0, 9}, {9, 119999}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(10, c.height, 8);
    FillGray(b, [](int x, int y) { return (7 * x + 3 * y) % 100; });
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), c.corners.p, 0x00C8C8C8, kFill), STATUS_OK);
    std::vector<uint8_t> row(10);
    int notBackground = 0;
    for (int y = 0; y < c.height; ++y) {
      PxBitmapGetRow(b.get(), y, row.data());
      notBackground += row[9] != 200;
    }
    EXPECT_EQ(notBackground, 0);
  }
}

// The passes run on an unchanged copy; when it cannot be made, the shortage is the answer and
// the picture is as it was. The first allocations are the two column tables, the copy's record
// and the copy's pixels.
TEST(Perspective, FailedCopyReportsTheShortage) {
  for (unsigned k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    TestBitmap b(12, 10, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 6), STATUS_OK);
    const std::vector<uint8_t> before = b.Snapshot();
    LeakCheck leaks;
    TrackedFailAllocation(k);
    const int32_t status = Px_PerspectiveBitmap(b.get(), kKeystone.p, 0, kFill);
    const bool reached = !TrackedFailurePending();
    TrackedFailAllocation(0);
    EXPECT_TRUE(reached);
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    EXPECT_EQ(b->ViewPerspective, 6);
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
  }
}

// The first pass reports 0 to 50 percent and the second 50 to 100, each over the rows of the
// bitmap as it is presented.
TEST(Perspective, ProgressRunsOverBothPasses) {
  TestBitmap b(12, 10, 24);
  b.FillPattern();
  ProgressRecorder progress;
  ASSERT_EQ(Px_PerspectiveBitmap(b.get(), kKeystone.p, 0, kFill), STATUS_OK);
  const std::vector<int32_t>& p = progress.percents();
  ASSERT_EQ(p.size(), 10u + 12u);
  EXPECT_EQ(p[9], 50);
  EXPECT_EQ(p.back(), 100);
  for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1], p[i]);
}

// Neither pass starts the region variant: with a region, each still counts the rows of the whole
// bitmap as it is presented (10, then 12) and writes only the rectangle's (5, then 7), so the
// progress ends short of 50 and of 100.
TEST(Perspective, ProgressCountsTheWholeBitmapEvenWithARegion) {
  TestBitmap b(12, 10, 24);
  b.FillPattern();
  RECT r{2, 2, 9, 7};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  const Corners corners = {{{3, 2}, {8, 3}, {2, 7}, {9, 6}}};
  ProgressRecorder progress;
  ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0, kFill), STATUS_OK);
  const std::vector<int32_t>& p = progress.percents();
  ASSERT_EQ(p.size(), 5u + 7u);
  EXPECT_LT(p[4], 50);
  EXPECT_GE(p[5], 50);
  EXPECT_LT(p.back(), 100);
}

// The two column tables, the copy's record and, while a pass runs, its three row buffers: the
// working row with four samples of slack per channel at the row's sample width.
TEST(Perspective, WorkingMemory) {
  const struct {
    int32_t bitsPerPixel, colorOrder, channels, sampleBytes;
  } formats[] = {{8, PX_ORDER_RGB, 1, 1},
                 {16, PX_ORDER_GRAY, 1, 2},
                 {24, PX_ORDER_RGB, 3, 1},
                 {64, PX_ORDER_RGB, 3, 2}};
  for (const auto& f : formats) {
    SCOPED_TRACE("bits per pixel " + std::to_string(f.bitsPerPixel));
    TestBitmap b(12, 10, f.bitsPerPixel, f.colorOrder);
    b.FillPattern();
    pxtest::BlocksDuringPass blocks("Common/PRSP");
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(&pxtest::BlocksDuringPass::Take, &blocks, &oldCallback, &oldUserData);
    const int32_t status = Px_PerspectiveBitmap(b.get(), kKeystone.p, 0, kFill);
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    const size_t rowBytes =
        static_cast<size_t>(12 * f.channels * f.sampleBytes + 4 * f.channels * f.sampleBytes);
    std::vector<size_t> expected = {12 * sizeof(int32_t),
                                    12 * sizeof(int32_t),
                                    sizeof(BitmapRecord),
                                    rowBytes,
                                    rowBytes,
                                    rowBytes};
    std::sort(expected.begin(), expected.end());
    std::sort(blocks.sizes.begin(), blocks.sizes.end());
    EXPECT_EQ(blocks.sizes, expected);
  }
}

// Corners are picture coordinates: a caller's transposed or flipped view gives the same picture
// as the upright one, and a region keeps everything outside it.
TEST(Perspective, OrientationAndRegionLeaveThePictureAlone) {
  const Corners corners = {{{6, 3}, {14, 4}, {3, 12}, {16, 11}}};
  TestBitmap upright(20, 14, 24);
  upright.FillPattern(9);
  ASSERT_EQ(Px_PerspectiveBitmap(upright.get(), corners.p, 0x0000FF, kFill), STATUS_OK);
  const std::vector<uint8_t> expected = upright.Snapshot();
  for (int32_t perspective : {4, 5, 6, 8}) {
    SCOPED_TRACE(perspective);
    TestBitmap b(20, 14, 24);
    b.FillPattern(9);
    ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
    ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0x0000FF, kFill), STATUS_OK);
    EXPECT_EQ(b->ViewPerspective, perspective);
    ASSERT_EQ(PxSetViewPerspective(b.get(), 1), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), expected);
  }
  TestBitmap b(20, 14, 24);
  b.FillPattern(9);
  const std::vector<uint8_t> before = b.Snapshot();
  RECT r{2, 2, 18, 13};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  ASSERT_EQ(Px_PerspectiveBitmap(b.get(), corners.p, 0x0000FF, kFill), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  int changedInside = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 20; ++x) {
      const size_t i = (static_cast<size_t>(y) * 20 + x) * 3;
      const bool same = std::memcmp(&before[i], &after[i], 3) == 0;
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside) {
        EXPECT_TRUE(same) << x << "," << y;
      }
      changedInside += inside && !same;
    }
  EXPECT_GT(changedInside, 0);
}

// The box filter truncates its two partly covered samples before it sums: at 8 bits each can
// lose almost a level, at 16 bits almost nothing, so each pass may leave the 8-bit picture up
// to two levels darker; over the two passes it stays within 4 levels below its 16-bit twin and
// never more than a level above.
TEST(Perspective, SameGeometryAtBothDepths) {
  const Corners shapes[] = {
      {{{9, 4}, {22, 2}, {3, 17}, {27, 19}}},
      {{{0, 0}, {31, 0}, {10, 20}, {20, 20}}},
      {{{12, 1}, {13, 3}, {2, 18}, {30, 20}}},
  };
  // The gray pair too: 8-bit gray against 16-bit gray.
  for (const bool gray : {false, true})
    for (const Corners& corners : shapes) {
      for (int32_t mode : {kImage, kFill}) {
        for (uint32_t seed : {11u, 12u, 13u}) {
          SCOPED_TRACE(std::string(gray ? "gray " : "colour ") + std::to_string(mode) + " seed " +
                       std::to_string(seed));
          TestBitmap b24(31, 20, gray ? 8 : 24),
              b48(31, 20, gray ? 16 : 48, gray ? PX_ORDER_GRAY : PX_ORDER_RGB);
          FillTwins(b24, b48, seed);
          ASSERT_EQ(Px_PerspectiveBitmap(b24.get(), corners.p, 0x3366CC, mode), STATUS_OK);
          ASSERT_EQ(Px_PerspectiveBitmap(b48.get(), corners.p, 0x3366CC, mode), STATUS_OK);
          const std::vector<uint8_t> a = b24.Snapshot(), w = b48.Snapshot();
          int lower = 0, higher = 0;
          for (size_t i = 0; i < a.size(); ++i) {
            uint16_t v;
            std::memcpy(&v, &w[i * 2], 2);
            lower = std::max(lower, v / 257 - a[i]);
            higher = std::max(higher, a[i] - v / 257);
          }
          EXPECT_LE(lower, 4);
          EXPECT_LE(higher, 1);
        }
      }
    }
}

}  // namespace
