// Rev effect: the check order, the traced lines worked out by hand (raised dots, the window
// rotation, the pending tail), the bounds of the two parameters, a height table that does not
// wrap for tall 16-bit pictures, and progress from one pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

TEST(RevEffect, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t spacing, height, flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  } cases[] = {
      {"flags first", 1, 1, 2, [](TestBitmap& b) { b->StructSize = 0; }, STATUS_BAD_PARAMETER},
      {"size", 1, 1, 0, [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE},
      {"spacing above the height before storage", 7, 1, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_BAD_PARAMETER},
      {"line height above the height", 1, 0xFFFFFFFFu, 0, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"storage", 6, 6, 0, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_UNSUPPORTED_STORAGE},
      {"no pixel data fails in the row access", 1, 1, 0, pxtest::Unallocate, STATUS_BAD_BITMAP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(5, 6, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetViewPerspective(b.get(), 3), STATUS_OK);
    const auto before = b.Snapshot();
    c.setup(b);
    EXPECT_EQ(Px_RevEffectBitmap(b.get(), c.spacing, c.height, c.flags), c.expected);
    EXPECT_EQ(b->ViewPerspective, 3);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot(), before);
  }
  EXPECT_EQ(Px_RevEffectBitmap(nullptr, 0, 0, 0), STATUS_NULL_BITMAP);
}

// Columns of levels 0, 64 and 255 on 8 rows. With height 2 the dots rise by
// (128 + 2 v) / 256 = 0, 1 and 2 rows; spacing 1 traces rows 0, 2, 4 and 6.
// Row 0's raised dots fall above the top; each later traced row y lights (y, col 0),
// (y - 1, col 1) and (y - 2, col 2); row 6's own dot is written by the tail, row 7 stays black.
TEST(RevEffect, LinesByHand) {
  const struct {
    uint32_t spacing, height;
    std::vector<std::string> want;  // '#' white, '.' black, columns 0..2
  } cases[] = {
      {1, 2, {"#.#", ".#.", "#.#", ".#.", "#.#", ".#.", "#..", "..."}},
      // Height 0: every traced pixel lights its own row; spacing 3 traces rows 0 and 4.
      {3, 0, {"###", "...", "...", "...", "###", "...", "...", "..."}},
      {0, 0, {"###", "###", "###", "###", "###", "###", "###", "###"}},
      // Spacing 0, height 1: (128 + v) / 256 raises only 255 by a row; row 7's raised dot
      // lands on row 6, row 0's above the top.
      {0, 1, {"###", "###", "###", "###", "###", "###", "###", "##."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "spacing " << c.spacing << " height " << c.height);
    TestBitmap b(3, 8, 8);
    FillGray(b, [](int x, int) { return x == 0 ? 0 : x == 1 ? 64 : 255; });
    ASSERT_EQ(Px_RevEffectBitmap(b.get(), c.spacing, c.height, 0), STATUS_OK);
    for (int y = 0; y < 8; ++y) {
      std::string got;
      for (int x = 0; x < 3; ++x)
        got += Gray(b, x, y) == 255 ? '#' : Gray(b, x, y) == 0 ? '.' : '?';
      EXPECT_EQ(got, c.want[static_cast<size_t>(y)]) << "row " << y;
    }
  }
}

// On a colour picture the gray level decides the height and every channel turns white or black.
TEST(RevEffect, ColourPixelsBecomeWhiteOrBlack) {
  TestBitmap b(4, 5, 48);
  b.FillPattern();
  ASSERT_EQ(Px_RevEffectBitmap(b.get(), 0, 0, 0), STATUS_OK);
  const auto after = b.Snapshot();
  for (size_t i = 0; i + 1 < after.size(); i += 2) EXPECT_EQ(after[i] | (after[i + 1] << 8), 65535);
}

// A 16-bit level 65535 with line height 70000 rises (32768 + 65535 x 70000) / 65536 = 69999
// rows. A 32-bit accumulator would wrap to 4463 rows.
TEST(RevEffect, TallHeightsDoNotWrap) {
  const int h = 70001;
  TestBitmap b(1, h, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(b, [&](int, int y) { return y == 70000 ? 65535 : 0; });
  ASSERT_EQ(Px_RevEffectBitmap(b.get(), 69999, 70000, 0), STATUS_OK);
  EXPECT_EQ(pxtest::Gray16(b, 0, 0), 65535);  // row 0's level 0 on its own row
  EXPECT_EQ(pxtest::Gray16(b, 0, 1), 65535);  // row 70000's dot, 69999 rows up
  EXPECT_EQ(pxtest::Gray16(b, 0, 70000 - 4463), 0);
  EXPECT_EQ(pxtest::Gray16(b, 0, 70000), 0);
}

// One pass over the rows: 8 rows written of 8 give 12, 25, ..., 100 once each.
TEST(RevEffect, ProgressFromOnePass) {
  TestBitmap b(3, 8, 8);
  b.FillPattern();
  pxtest::ProgressRecorder progress;
  ASSERT_EQ(Px_RevEffectBitmap(b.get(), 1, 2, 0), STATUS_OK);
  EXPECT_EQ(progress.percents(), (std::vector<int32_t>{12, 25, 37, 50, 62, 75, 87, 100}));
}

}  // namespace
