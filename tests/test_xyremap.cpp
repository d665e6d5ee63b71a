// Free plane bend: the check order (with the curve pointer and count refused), shifts worked by
// hand, the inside test that starts at column 0 and stops at the rectangle's right edge, the
// rounded gray fill colour, the passes (their order, the transposed vertical pass, the progress
// split), 16-bit geometry and the one-pixel rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

using pxtest::ProgressRecorder;
using pxtest::TestBitmap;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ExpectSameGeometry;

namespace {

// These occupy the low bits of the flags and choose what a pixel gets when its source falls
// outside: the fill colour, the nearest end column or its own old value. They are ORed with a pass
// value below.
constexpr uint32_t kColor = 0x00, kEdge = 0x01, kUnchanged = 0x02;
// kBoth is the OR of the two pass bits. A fill mode without a pass value is refused, as the 0x02
// case below shows.
constexpr uint32_t kHorizontal = 0x10, kVertical = 0x20, kBoth = 0x30;

// Curve values are thousandths of the magnitude: at magnitude 5, 700 shifts by 3.5 pixels. Both
// ends are 0, so the first and last column or row stay put.
const int32_t kWave[] = {0, 700, 1000, 300, -600, -1000, 0};

// The "before" cases break two things at once, so the returned status tells which check ran first.
// With a single fault the order could change unnoticed.
TEST(FreePlaneBend, ChecksInOrder) {
  // clang-format off
  struct Case {
    const char* what;
    // Damages the record before the call. The lambdas capture nothing, which is what lets them
    // convert to this plain function pointer.
    void (*prepare)(BitmapRecord*);
    const int32_t* values;
    uint32_t count, magnitude, flags;
    int32_t expected;
  } cases[] = {
      {"size before format", [](BitmapRecord* b) { b->StructSize = 175; b->ColorOrder = 2; b->BitsPerPixel = 32; }, kWave, 7, 5, kBoth, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, kWave, 7, 5, kBoth, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b) { b->Flags = 0x200; }, kWave, 7, 5, kBoth, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before flags", [](BitmapRecord* b) { b->Flags = 0; }, kWave, 7, 5, 0x02, STATUS_BAD_BITMAP},
      {"fill mode alone runs no pass", [](BitmapRecord*) {}, kWave, 7, 5, 0x02, STATUS_BAD_PARAMETER},
      {"flags 0", [](BitmapRecord*) {}, kWave, 7, 5, 0, STATUS_BAD_PARAMETER},
      {"bits 8 to 15 must be 0", [](BitmapRecord*) {}, kWave, 7, 5, 0x110, STATUS_BAD_PARAMETER},
      {"bit 8 alone", [](BitmapRecord*) {}, kWave, 7, 5, 0x100, STATUS_BAD_PARAMETER},
      {"fill mode 3", [](BitmapRecord*) {}, kWave, 7, 5, 0x13, STATUS_BAD_PARAMETER},
      {"both passes, edge mode", [](BitmapRecord*) {}, kWave, 7, 5, 0x31, STATUS_OK},
      {"any other pass value runs both", [](BitmapRecord*) {}, kWave, 7, 5, 0xC2, STATUS_OK},
      {"bits from 16 not examined", [](BitmapRecord*) {}, kWave, 7, 5, 0xFFFF0010u, STATUS_OK},
      {"count 0", [](BitmapRecord*) {}, kWave, 0, 5, kBoth, STATUS_BAD_PARAMETER},
      {"no curve", [](BitmapRecord*) {}, nullptr, 7, 5, kBoth, STATUS_BAD_PARAMETER},
      {"magnitude 0 runs the passes", [](BitmapRecord*) {}, kWave, 7, 0, kBoth, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh bitmap for each case, because prepare may spoil the record and an accepted call may
    // bend the pixels. The last argument is the view perspective checked at the end.
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    // Runs after the pattern is filled, so the setup itself works on an intact record.
    c.prepare(b.get());
    EXPECT_EQ(Px_FreePlaneBendBitmap(b.get(), c.values, c.count, c.magnitude, 0, c.flags),
              c.expected);
    // Holds for refused and accepted calls alike: the bend leaves the view perspective as it was,
    // and no prepare step touches it.
    EXPECT_EQ(b->ViewPerspective, 4);
  }
}

// No emptiness test either: an empty region has no column to shift.
TEST(FreePlaneBend, EmptyRegionIsNotRefused) {
  TestBitmap b(12, 9, 24);
  b.FillPattern();
  // One mask byte per pixel, rows 12 bytes apart; all zero selects nothing.
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  const auto before = b.Snapshot();
  EXPECT_EQ(Px_FreePlaneBendBitmap(b.get(), kWave, 7, 5, 0, kBoth), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// A ramp of 3 per column: a source column s reads 3s.
TEST(FreePlaneBend, ShiftsWorkedByHand) {
  // Shift = value x magnitude / 1000: 500 at magnitude 3 gives +1.5, and -875 at magnitude 4 gives
  // -3.5. A positive shift reads from the right.
  const int32_t right[] = {500};
  const int32_t left[] = {-875};
  const int32_t rising[] = {0, 1000};
  const struct {
    const int32_t* curve;
    uint32_t count, magnitude, flags;
    // Halves are cut, not rounded: column 10 reads 11.5, so 34.5 becomes 34.
    int x, expected;
    const char* why;
  } cases[] = {
      {right, 1, 3, kColor, 10, 34, "one value shifts every column by 1.5"},
      {right, 1, 3, kColor, 37, 115, "column 38.5"},
      {right, 1, 3, kColor, 38, 117, "column 39.5 has no column 40 to blend with"},
      {right, 1, 3, kColor, 39, 1, "past it: the colour, its gray rounded"},
      {right, 1, 3, kEdge, 39, 117, "or the last column"},
      {right, 1, 3, kUnchanged, 39, 117, "or the pixel kept"},
      {left, 1, 4, kColor, 3, 1, "before column 0: the colour"},
      {left, 1, 4, kEdge, 3, 0, "or the first column"},
      {left, 1, 4, kColor, 20, 49, "a negative value takes from the left: column 16.5"},
      // 40 columns: column x gets 1000 x / 39 thousandths of 26, that is 2x / 3.
      {rising, 2, 26, kEdge, 15, 75, "a rising curve: column 25"},
      {rising, 2, 26, kEdge, 0, 0, "column 0 does not move"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(40, 3, 8);
    // The last column holds 3 x 39 = 117, so the ramp fits in 8 bits without wrapping.
    FillGray(b, [](int x, int) { return 3 * x; });
    // The colour's low byte is red, so its gray is about 0.3 x 3 = 0.9: 1 when rounded, 0 if it
    // were cut.
    ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), c.curve, c.count, c.magnitude, 0x000003,
                                     kHorizontal | c.flags),
              STATUS_OK);
    // The rising curve gets a tolerance of 1 because its share per column is a division by 39,
    // which need not come out whole: 1000 x 15 / 39 = 384.6. The one-value curves must match
    // exactly.
    for (int y = 0; y < 3; ++y) EXPECT_NEAR(Gray(b, c.x, y), c.expected, c.curve == rising ? 1 : 0);
  }
}

// Inside the rectangle [10, 30): a source may lie left of it, but not at or beyond its right
// edge, where the edge mode takes column 29.
TEST(FreePlaneBend, InsideRunsFromColumnZeroToTheRightEdge) {
  // At magnitude 4 these two curves shift by -3.5 and +3.5 columns.
  const int32_t left[] = {-875};
  const int32_t right[] = {875};
  const struct {
    const int32_t* curve;
    uint32_t flags;
    int x, expected;
    const char* why;
  } cases[] = {
      {left, kColor, 10, 19, "column 6.5 lies left of the rectangle and is sampled"},
      {right, kColor, 25, 85, "column 28.5 is inside"},
      {right, kColor, 26, 87, "and column 29.5, the sampler's last column being 29"},
      {right, kColor, 27, 0, "column 30.5 is not: the colour"},
      {right, kEdge, 27, 87, "edge mode takes the rectangle's last column"},
      {right, kUnchanged, 27, 81, "unchanged mode keeps the pixel"},
      {right, kColor, 35, 105, "columns right of the rectangle are never written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(40, 3, 8);
    FillGray(b, [](int x, int) { return 3 * x; });
    // The right edge is exclusive: columns 10 to 29 are written.
    RECT r{10, 0, 30, 3};
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), c.curve, 1, 4, 0, kHorizontal | c.flags), STATUS_OK);
    EXPECT_EQ(Gray(b, c.x, 1), c.expected);
  }
}

TEST(FreePlaneBend, VerticalIsHorizontalTransposed) {
  // The different weights for x and y make a mixed-up axis visible, and the mask keeps the level
  // in a byte.
  const auto value = [](int x, int y) { return (x * 13 + y * 29 + (x * y) % 11) & 0xFF; };
  for (uint32_t fill : {kColor, kEdge, kUnchanged}) {
    TestBitmap tall(14, 33, 8);
    FillGray(tall, value);
    TestBitmap wide(33, 14, 8);
    // Swapping the arguments makes wide the exact transpose of tall, so the curve is spread over
    // 33 pixels in both.
    FillGray(wide, [&](int x, int y) { return value(y, x); });
    // A gray colour, so filled pixels can be compared directly as levels.
    ASSERT_EQ(Px_FreePlaneBendBitmap(tall.get(), kWave, 7, 6, 0x808080, kVertical | fill),
              STATUS_OK);
    ASSERT_EQ(Px_FreePlaneBendBitmap(wide.get(), kWave, 7, 6, 0x808080, kHorizontal | fill),
              STATUS_OK);
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 14; ++x) ASSERT_EQ(Gray(tall, x, y), Gray(wide, y, x)) << x << "," << y;
  }
}

// The second single-pass call reads what the first one wrote. Equal bytes therefore mean that the
// combined call also feeds its finished horizontal result to the vertical pass.
TEST(FreePlaneBend, BothPassesAreHorizontalThenVertical) {
  TestBitmap both(31, 23, 24), steps(31, 23, 24);
  both.FillPattern(2);
  steps.FillPattern(2);
  ASSERT_EQ(Px_FreePlaneBendBitmap(both.get(), kWave, 7, 5, 0x204060, kBoth | kEdge), STATUS_OK);
  ASSERT_EQ(Px_FreePlaneBendBitmap(steps.get(), kWave, 7, 5, 0x204060, kHorizontal | kEdge),
            STATUS_OK);
  ASSERT_EQ(Px_FreePlaneBendBitmap(steps.get(), kWave, 7, 5, 0x204060, kVertical | kEdge),
            STATUS_OK);
  EXPECT_EQ(both.Snapshot(), steps.Snapshot());
}

TEST(FreePlaneBend, ProgressIsSplitBetweenThePasses) {
  TestBitmap b(20, 16, 24);
  b.FillPattern();
  std::vector<int32_t> percents;
  {
    ProgressRecorder progress;
    ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), kWave, 7, 5, 0, kBoth), STATUS_OK);
    // Copied out because the recorder ends with this block, before the next one is created.
    percents = progress.percents();
  }
  // 16 rows of the horizontal pass, then 20 of the vertical one.
  ASSERT_EQ(percents.size(), 36u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  // Index 15 is the last row of the horizontal pass and index 16 the first column of the vertical
  // one, so each pass owns one half of the scale.
  EXPECT_LE(percents[15], 50);
  EXPECT_GE(percents[16], 51);
  EXPECT_EQ(percents.back(), 100);
  {
    // A single pass takes the whole scale: 20 columns give 20 calls, ending at 100.
    ProgressRecorder progress;
    ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), kWave, 7, 5, 0, kVertical), STATUS_OK);
    ASSERT_EQ(progress.calls(), 20);
    EXPECT_EQ(progress.percents().back(), 100);
  }
}

TEST(FreePlaneBend, SixteenBitGeometryMatchesEightBit) {
  // Three combinations cover each fill mode and each choice of passes once.
  for (uint32_t flags : {kBoth | kEdge, kHorizontal | kColor, kVertical | kUnchanged}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b24(35, 28, 24), b48(35, 28, 48);
    pxtest::FillTwins(b24, b48, 13);
    ASSERT_EQ(Px_FreePlaneBendBitmap(b24.get(), kWave, 7, 7, 0x336699, flags), STATUS_OK);
    ASSERT_EQ(Px_FreePlaneBendBitmap(b48.get(), kWave, 7, 7, 0x336699, flags), STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

// One column (or row) has no span to spread the curve over: it keeps its pixels rather than
// dividing by zero, and the other pass still runs.
TEST(FreePlaneBend, OnePixelRectangleKeepsItsPixels) {
  for (RECT r : {RECT{5, 0, 6, 12}, RECT{0, 7, 12, 8}}) {
    // A one-column rectangle has no horizontal span, a one-row rectangle no vertical one; this
    // picks the pass that must do nothing.
    const bool column = r.right - r.left == 1;
    TestBitmap b(12, 12, 24);
    b.FillPattern();
    ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    const auto before = b.Snapshot();
    // The three runs share one bitmap without a refill, so a change made by any of them would
    // normally still show in the comparison. Magnitude 40 exceeds the 12-pixel side, which makes a
    // wrongly applied shift large.
    for (uint32_t fill : {kColor, kEdge, kUnchanged})
      ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), kWave, 7, 40, 0xFFFFFF,
                                       (column ? kHorizontal : kVertical) | fill),
                STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before);
    // Now the pass along the 12-pixel side has a span and shifts by up to 4 pixels, while the
    // other still has none.
    ASSERT_EQ(Px_FreePlaneBendBitmap(b.get(), kWave, 7, 4, 0xFFFFFF, kBoth | kEdge), STATUS_OK);
    EXPECT_NE(b.Snapshot(), before) << "the pass along the rectangle's length still bends it";
  }
}

}  // namespace
