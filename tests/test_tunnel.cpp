// Tunnel: the check order, the wall worked by hand with the eye in the image plane (every ray
// then meets the wall at the tunnel's radius and the depth is the offset alone), both wraps, the
// rotation taken modulo the circumference, copies along the depth, the fade, the background
// treatment, 16-bit geometry and the rectangles whose circumference is 0.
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

using pxtest::BlocksDuringPass;
using pxtest::TestBitmap;
using pxtest::FillGray;
using pxtest::Gray;
using pxtest::ExpectSameGeometry;

namespace {

constexpr uint32_t kFill = 0x01, kKeep = 0x02;
constexpr uint32_t kHeightAround = 0x10, kWidthAround = 0x20;

struct TunnelCall {
  POINT center{20, 10};
  int32_t depthOffset = 7, viewDistance = 0, tunnelRadius = 100, repeatCount = -1, rotation = 0;
  uint32_t stretchPercent = 100, fadeStart = 0, fadeEnd = 0;
  int32_t fadeDistance = 2;
  COLORREF fadeColor = 0, fillColor = 0;
  uint32_t flags = kWidthAround | kFill;
  int32_t Run(BitmapRecord* b) const {
    return Px_TunnelBitmap(b, center, depthOffset, viewDistance, tunnelRadius, repeatCount,
                           rotation, stretchPercent, fadeStart, fadeEnd, fadeDistance, fadeColor,
                           fillColor, flags);
  }
};

TEST(Tunnel, ChecksInOrder) {
  // clang-format off
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, TunnelCall*);
    int32_t expected;
  } cases[] = {
      {"size before format", [](BitmapRecord* b, TunnelCall*) { b->StructSize = 175; b->ColorOrder = 2; b->BitsPerPixel = 32; }, STATUS_BAD_STRUCT_SIZE},
      {"format before storage", [](BitmapRecord* b, TunnelCall*) { b->ColorOrder = 2; b->BitsPerPixel = 32; b->Flags |= 0x200; }, STATUS_UNSUPPORTED_FORMAT},
      {"storage before allocation", [](BitmapRecord* b, TunnelCall*) { b->Flags = 0x200; }, STATUS_UNSUPPORTED_STORAGE},
      {"allocation before parameters", [](BitmapRecord* b, TunnelCall* c) { b->Flags = 0; c->repeatCount = -2; }, STATUS_BAD_BITMAP},
      {"repeat count -2", [](BitmapRecord*, TunnelCall* c) { c->repeatCount = -2; }, STATUS_BAD_PARAMETER},
      {"repeat count -1", [](BitmapRecord*, TunnelCall* c) { c->repeatCount = -1; }, STATUS_OK},
      {"fade start 101", [](BitmapRecord*, TunnelCall* c) { c->fadeStart = 101; }, STATUS_BAD_PARAMETER},
      {"fade end 101", [](BitmapRecord*, TunnelCall* c) { c->fadeEnd = 101; }, STATUS_BAD_PARAMETER},
      {"fade start 100", [](BitmapRecord*, TunnelCall* c) { c->fadeStart = 100; }, STATUS_OK},
      {"rotation -1", [](BitmapRecord*, TunnelCall* c) { c->rotation = -1; }, STATUS_BAD_PARAMETER},
      {"fade distance 0", [](BitmapRecord*, TunnelCall* c) { c->fadeDistance = 0; }, STATUS_BAD_PARAMETER},
      {"negative fade distance", [](BitmapRecord*, TunnelCall* c) { c->fadeDistance = -3; }, STATUS_OK},
      {"parameters before flags", [](BitmapRecord*, TunnelCall* c) { c->rotation = -1; c->flags = 0; }, STATUS_BAD_PARAMETER},
      {"wrap 0x30", [](BitmapRecord*, TunnelCall* c) { c->flags = 0x31; }, STATUS_BAD_PARAMETER},
      {"wrap 0", [](BitmapRecord*, TunnelCall* c) { c->flags = 0x01; }, STATUS_BAD_PARAMETER},
      {"wrap with bit 8", [](BitmapRecord*, TunnelCall* c) { c->flags = 0x121; }, STATUS_BAD_PARAMETER},
      {"background 0", [](BitmapRecord*, TunnelCall* c) { c->flags = 0x20; }, STATUS_BAD_PARAMETER},
      {"background 3", [](BitmapRecord*, TunnelCall* c) { c->flags = 0x13; }, STATUS_BAD_PARAMETER},
      {"bits from 16 not examined", [](BitmapRecord*, TunnelCall* c) { c->flags = 0xFFFF0012u; }, STATUS_OK},
      {"centre far outside", [](BitmapRecord*, TunnelCall* c) { c->center = POINT{-500, 900}; }, STATUS_OK},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(12, 9, 24, PX_ORDER_RGB, 4);
    b.FillPattern();
    TunnelCall call;
    c.prepare(b.get(), &call);
    EXPECT_EQ(call.Run(b.get()), c.expected);
    EXPECT_EQ(b->ViewPerspective, 4);
  }
}

// The tunnel makes no emptiness test: an empty region has no row to change.
TEST(Tunnel, EmptyRegionIsNotRefused) {
  TestBitmap b(12, 9, 24);
  b.FillPattern();
  std::vector<uint8_t> none(12 * 9, 0);
  ASSERT_EQ(PxSetRegionMask(b.get(), none.data(), 12), STATUS_OK);
  const auto before = b.Snapshot();
  EXPECT_EQ(TunnelCall{}.Run(b.get()), STATUS_OK);
  EXPECT_EQ(b.Snapshot(), before);
}

// With viewDistance 0 every ray runs in the image plane and meets the wall at t = radius; the
// depth is depthOffset, and the angle around the axis picks the picture coordinate:
// (angle + pi) / 2pi of the circumference C. 41 x 21 about (20, 10): C = 40 with the width
// around, 20 with the height around.
TEST(Tunnel, WallWorkedByHand) {
  const struct {
    uint32_t wrap;
    bool columnRamp;
    int32_t depthOffset, rotation, repeatCount;
    int x, y, expected;
    const char* why;
  } cases[] = {
      {kWidthAround, true, 7, 0, -1, 25, 10, 100, "angle 0 is half way round: column 20"},
      {kWidthAround, true, 7, 0, -1, 20, 15, 150, "a quarter turn on: column 30"},
      {kWidthAround, true, 7, 0, -1, 20, 5, 50, "a quarter turn back: column 10"},
      {kWidthAround, true, 7, 0, -1, 25, 15, 125, "an eighth on: column 25"},
      {kWidthAround, true, 7, 5, -1, 25, 10, 125, "rotation 5 moves it to column 25"},
      {kWidthAround, true, 7, 45, -1, 25, 10, 125, "rotation 45 is 5 modulo 40"},
      {kWidthAround, true, 7, 40, -1, 25, 10, 100, "rotation C shifts nothing"},
      {kWidthAround, false, 7, 0, -1, 25, 15, 70, "the depth picks row 7"},
      {kWidthAround, false, 30, 0, -1, 25, 15, 90, "depth 30 is row 9 of the second copy"},
      {kWidthAround, false, 30, 0, 2, 25, 15, 90, "two copies reach it"},
      {kWidthAround, false, 30, 0, 1, 25, 15, 33, "one copy does not: the fill colour"},
      {kWidthAround, false, 0, 0, 0, 3, 2, 33, "no copy at all: the fill colour everywhere"},
      {kWidthAround, false, -5, 0, 1, 3, 2, 0, "a depth before the picture takes its first row"},
      {kHeightAround, false, 7, 0, -1, 25, 10, 100, "the height around: angle 0 is row 10"},
      {kHeightAround, true, 7, 0, -1, 25, 10, 35, "and the depth picks column 7"},
      {kHeightAround, true, 50, 0, -1, 25, 10, 45, "depth 50 is column 9 of the second copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 21, 8);
    FillGray(b, [&](int x, int y) { return c.columnRamp ? 5 * x : 10 * y; });
    TunnelCall call;
    call.flags = c.wrap | kFill;
    call.depthOffset = c.depthOffset;
    call.rotation = c.rotation;
    call.repeatCount = c.repeatCount;
    call.fillColor = 0x00210000;  // one channel paints the blue component
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    // The constants 3.1415926535 and 6.283185307 put some angles a hair off a whole column.
    EXPECT_NEAR(Gray(b, c.x, c.y), c.expected, 1);
  }
}

// With the eye off the image plane the view distance and the stretch enter the depth:
// D = |t nz + viewDistance| x stretch / 100 + depthOffset, t = radius / sqrt(nx^2 + ny^2).
// 41 x 21 about (20, 10), viewDistance 12: pixel (25, 10) has len = sqrt(5^2 + 12^2) = 13,
// nx = 5/13, nz = 12/13; pixel (20, 19) has len = sqrt(9^2 + 12^2) = 15, ny = 0.6, nz = 0.8.
TEST(Tunnel, DepthWithTheEyeOffThePlaneWorkedByHand) {
  const struct {
    uint32_t wrap;
    int32_t viewDistance, radius, repeatCount, depthOffset;
    uint32_t stretch;
    int x, y, expected;
    const char* why;
  } cases[] = {
      {kWidthAround, 12, 10, -1, 0, 50, 25, 10, 180,
       "t = 10 x 13/5 = 26, D = |26 x 12/13 + 12| x 0.5 = 18: row 18"},
      {kWidthAround, -12, 10, -1, 0, 50, 25, 10, 180,
       "an eye behind the plane: D = |-24 - 12| x 0.5 = 18"},
      {kWidthAround, 12, 10, -1, 0, 250, 25, 10, 60,
       "D = 36 x 2.5 = 90 = 4 x 21 + 6: row 6 of the fifth copy"},
      {kWidthAround, 12, 10, 4, 0, 250, 25, 10, 33, "four copies end before depth 90: the fill"},
      {kWidthAround, 12, 10, -1, 0, 60, 20, 19, 152,
       "t = 10 / 0.6 = 16.67, D = |13.33 + 12| x 0.6 = 15.2: between rows 15 and 16"},
      {kHeightAround, 12, 5, -1, 3, 100, 25, 10, 135,
       "the width along the depth: t = 13, D = |12 + 12| + 3 = 27: column 27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 21, 8);
    FillGray(b, [&](int x, int y) { return c.wrap == kHeightAround ? 5 * x : 10 * y; });
    TunnelCall call;
    call.flags = c.wrap | kFill;
    call.viewDistance = c.viewDistance;
    call.tunnelRadius = c.radius;
    call.repeatCount = c.repeatCount;
    call.depthOffset = c.depthOffset;
    call.stretchPercent = c.stretch;
    call.fillColor = 0x00210000;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_NEAR(Gray(b, c.x, c.y), c.expected, 1);
  }
}

TEST(Tunnel, TheCentreSeesNoWall) {
  for (uint32_t background : {kFill, kKeep}) {
    TestBitmap b(41, 21, 8);
    FillGray(b, [](int x, int y) { return 3 * x + 2 * y; });
    TunnelCall call;
    call.flags = kWidthAround | background;
    call.fillColor = 0x00EE0000;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 20, 10), background == kFill ? 0xEE : 80);
  }
}

// t = 100 for every ray: with the fade ending at 200 (fadeDistance 2) the share is half way
// between the start and the end percentages. One channel fades into the blue component. The
// sampled value is 71 (row 7).
TEST(Tunnel, FadeWorkedByHand) {
  const struct {
    uint32_t start, end;
    COLORREF fade;
    int expected;
    const char* why;
  } cases[] = {
      {0, 0, 0x00C80000, 71, "no fade at all"},
      {100, 100, 0x00C80000, 200, "the fade colour throughout"},
      {0, 100, 0x00C80000, 135, "half way: 35.5 + 100"},
      {100, 0, 0x00C80000, 135, "a fade that lessens with the distance, half way too"},
      {0, 100, 0x000000C8, 35, "red alone does not reach a gray row"},
      {50, 50, 0x00C80000, 135, "a flat half share"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TestBitmap b(41, 21, 8);
    FillGray(b, [](int, int y) { return 10 * y + 1; });
    TunnelCall call;
    call.fadeStart = c.start;
    call.fadeEnd = c.end;
    call.fadeColor = c.fade;
    ASSERT_EQ(call.Run(b.get()), STATUS_OK);
    EXPECT_EQ(Gray(b, 25, 15), c.expected);
    EXPECT_EQ(Gray(b, 3, 2), c.expected);
  }
}

// Colour rows fade blue into blue, green into green, red into red, at 16 bits by Rule A2.
TEST(Tunnel, ColourFadeAtSixteenBits) {
  TestBitmap b(41, 21, 48);
  TunnelCall call;
  call.fadeStart = call.fadeEnd = 100;
  call.fadeColor = 0x00102030;
  call.fillColor = 0x00040506;
  ASSERT_EQ(call.Run(b.get()), STATUS_OK);
  std::vector<uint16_t> row(41 * 3);
  PxBitmapGetRow(b.get(), 10, row.data());
  EXPECT_EQ(row[25 * 3 + 0], 0x3000);
  EXPECT_EQ(row[25 * 3 + 1], 0x2000);
  EXPECT_EQ(row[25 * 3 + 2], 0x1000);
  EXPECT_EQ(row[20 * 3 + 0], 0x0600);
  EXPECT_EQ(row[20 * 3 + 2], 0x0400);
}

TEST(Tunnel, SixteenBitGeometryMatchesEightBit) {
  for (uint32_t flags : {kWidthAround | kFill, kHeightAround | kKeep}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    TestBitmap b24(37, 25, 24), b48(37, 25, 48);
    pxtest::FillTwins(b24, b48, 9);
    TunnelCall call;
    call.center = POINT{15, 11};
    call.viewDistance = 40;
    call.tunnelRadius = 30;
    call.depthOffset = -12;
    call.rotation = 9;
    call.stretchPercent = 150;
    call.fadeStart = 10;
    call.fadeEnd = 90;
    call.fadeDistance = 3;
    call.fadeColor = 0x204060;
    call.fillColor = 0x806040;
    call.flags = flags;
    ASSERT_EQ(call.Run(b24.get()), STATUS_OK);
    ASSERT_EQ(call.Run(b48.get()), STATUS_OK);
    ExpectSameGeometry(b24, b48);
  }
}

// One pixel across the wrap makes the circumference 0; the rotation then has nothing to shift
// (instead of a remainder by zero), and the wall is the one column or row of the picture.
TEST(Tunnel, ZeroCircumferenceIgnoresTheRotation) {
  for (uint32_t wrap : {kWidthAround, kHeightAround}) {
    std::vector<uint8_t> results[2];
    for (int i = 0; i < 2; ++i) {
      TestBitmap b(15, 11, 8);
      FillGray(b, [](int x, int y) { return 7 * x + 11 * y; });
      RECT r = wrap == kWidthAround ? RECT{6, 0, 7, 11} : RECT{0, 4, 15, 5};
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
      TunnelCall call;
      call.center = POINT{6, 4};
      call.viewDistance = 20;
      call.flags = wrap | kKeep;
      call.rotation = i == 0 ? 0 : 7;
      ASSERT_EQ(call.Run(b.get()), STATUS_OK);
      results[i] = b.Snapshot();
    }
    EXPECT_EQ(results[0], results[1]);
  }
}

// The texture's row table and a second, unused one of the same size, and H texture rows of
// RowBytes plus four bytes per channel (not per sample) of slack.
TEST(Tunnel, WorkingMemory) {
  const struct {
    int32_t bitsPerPixel, colorOrder, channels, sampleBytes;
  } formats[] = {{8, PX_ORDER_RGB, 1, 1}, {16, PX_ORDER_GRAY, 1, 2}, {24, PX_ORDER_RGB, 3, 1},
                 {48, PX_ORDER_RGB, 3, 2}};
  for (const auto& f : formats) {
    SCOPED_TRACE("bits per pixel " + std::to_string(f.bitsPerPixel));
    TestBitmap b(13, 7, f.bitsPerPixel, f.colorOrder);
    b.FillPattern();
    BlocksDuringPass blocks("Common/Tun");
    PxStatusCallback oldCallback = nullptr;
    void* oldUserData = nullptr;
    SwapStatusCallback(&BlocksDuringPass::Take, &blocks, &oldCallback, &oldUserData);
    const int32_t status = TunnelCall{}.Run(b.get());
    SwapStatusCallback(oldCallback, oldUserData, nullptr, nullptr);
    ASSERT_EQ(status, STATUS_OK);
    const size_t rowBytes = static_cast<size_t>(13 * f.channels * f.sampleBytes + 4 * f.channels);
    std::vector<size_t> expected(7, rowBytes);
    expected.push_back(7 * sizeof(void*));
    expected.push_back(7 * sizeof(void*));
    std::sort(expected.begin(), expected.end());
    std::sort(blocks.sizes.begin(), blocks.sizes.end());
    EXPECT_EQ(blocks.sizes, expected);
  }
}

}  // namespace
