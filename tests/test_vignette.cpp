// Vignette: check order, the four shapes in both modes with each sign of the fade worked by hand
// on one row, the exponent, 16-bit colours, the caller's record left as given, zero ellipse
// radii and a centre checked in the picture the effect works on.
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
using pxtest::FillGray16;
using pxtest::Gray;
using pxtest::Gray16;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

VignetteParams Params(uint32_t type, int32_t fade, uint32_t curve, uint32_t rx, uint32_t ry,
                      int32_t x, int32_t y, COLORREF color = 0) {
  VignetteParams p{};
  p.structSize = sizeof(VignetteParams);
  p.x = x;
  p.y = y;
  p.fade = fade;
  p.curve = curve;
  p.radiusX = rx;
  p.radiusY = ry;
  p.color = color;
  p.vignetteType = type;
  return p;
}

TEST(Vignette, ChecksInOrder) {
  struct Case {
    const char* what;
    std::function<void(VignetteParams&)> edit;
    uint32_t flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
    bool changes;
  };
  const auto none = pxtest::NoSetup;
  const auto keep = [](VignetteParams&) {};
  const Case cases[] = {
      {"struct size first", [](VignetteParams& p) { p.structSize = 1; }, 1,
       [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE, false},
      {"format before the flags", keep, 1,
       [](TestBitmap& b) {
         b->BitsPerPixel = 32;
         b->ColorOrder = PX_ORDER_GRAY;
       },
       STATUS_UNSUPPORTED_FORMAT, false},
      {"flags before the record", [](VignetteParams& p) { p.structSize = 1; }, 1, none,
       STATUS_BAD_PARAMETER, false},
      {"record size", [](VignetteParams& p) { p.structSize = 37; }, 0, none, STATUS_BAD_STRUCT_SIZE,
       false},
      {"type 20", [](VignetteParams& p) { p.vignetteType = 20; }, 0, none, STATUS_BAD_PARAMETER,
       false},
      {"no storage test", keep, 0, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_OK, true},
      {"x -1", [](VignetteParams& p) { p.x = -1; }, 0, none, STATUS_BAD_PARAMETER, false},
      {"x the width", [](VignetteParams& p) { p.x = 20; }, 0, none, STATUS_OK, true},
      {"x past the width", [](VignetteParams& p) { p.x = 21; }, 0, none, STATUS_BAD_PARAMETER,
       false},
      {"y past the height", [](VignetteParams& p) { p.y = 17; }, 0, none, STATUS_BAD_PARAMETER,
       false},
      {"fade 101", [](VignetteParams& p) { p.fade = 101; }, 0, none, STATUS_BAD_PARAMETER, false},
      {"fade -101", [](VignetteParams& p) { p.fade = -101; }, 0, none, STATUS_BAD_PARAMETER, false},
      {"curve 101", [](VignetteParams& p) { p.curve = 101; }, 0, none, STATUS_BAD_PARAMETER, false},
      {"shapes 4 to 15 change nothing", [](VignetteParams& p) { p.vignetteType = 15; }, 0, none,
       STATUS_OK, false},
      {"no allocated test: the open refuses", keep, 0, pxtest::Unallocate, STATUS_BAD_BITMAP,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(20, 16, 24);
    b.FillPattern();
    const std::vector<uint8_t> before = b.Snapshot();
    c.setup(b);
    VignetteParams p = Params(18, 50, 0, 4, 4, 10, 8);
    c.edit(p);
    LeakCheck leaks;
    EXPECT_EQ(Px_VignetteBitmap(b.get(), &p, c.flags), c.expected);
    pxtest::RepairRecord(b);
    b->BitsPerPixel = 24;
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_EQ(b.Snapshot() != before, c.changes);
  }
  TestBitmap b(20, 16, 24);
  EXPECT_EQ(Px_VignetteBitmap(b.get(), nullptr, 0), STATUS_BAD_PARAMETER);
  const VignetteParams p = Params(18, 50, 0, 4, 4, 10, 8);
  EXPECT_EQ(Px_VignetteBitmap(nullptr, &p, 1), STATUS_NULL_BITMAP);
}

// One row of gray 200, the centre at column 0, colour black unless said: dx is the column.
// Square inside mode, fade 50, R 10: B = 5, W = 5; column 7 is t = 0.4, p = sqrt 0.4 = 0.632:
// 200 x 0.368 = 73; column 10 is t = 1, the full colour; column 11 lies beyond and keeps 200.
// Fade -50 turns the blend round: column 7 gives 200 x 0.632 = 126, the middle the colour and
// the outside its own value. The circle in outside mode (the classic vignette) keeps up to the
// radius and reaches the colour at 1.5 R. The ellipse in inside mode keeps the pixel on the
// ellipse (e = 1 is not within the band), column 9 gives e = 0.81, t = 0.62: 42. At fade 0 the
// ellipse runs from the colour at the centre on past the ellipse: column 5 is e^0.5 = 0.5, so 100;
// column 20 with white is 255 x (1 - 2) + 200 x 2 = 145. The square at fade 0 in inside mode
// pushes past the radius: column 14 is t = 4, p = 2, 400 held to 255.
TEST(Vignette, ShapesModesAndFadesWorkedByHand) {
  struct Case {
    const char* what;
    uint32_t type;
    int32_t fade;
    uint32_t curve, rx, ry;
    COLORREF color;
    std::vector<std::pair<int, int>> columns;  // column, expected
  };
  const Case cases[] = {
      {"square inside, fade 50", 0, 50, 0, 10, 0, 0, {{3, 200}, {7, 73}, {10, 0}, {11, 200}}},
      {"square inside, fade -50", 0, -50, 0, 10, 0, 0, {{2, 0}, {7, 126}, {12, 200}}},
      {"square inside, fade 0", 0, 0, 0, 10, 0, 0, {{5, 0}, {11, 200}, {14, 255}}},
      {"rectangle outside, fade 50", 17, 50, 0, 10, 4, 0, {{5, 200}, {12, 73}, {15, 0}}},
      {"circle outside, fade 50", 18, 50, 0, 10, 0, 0, {{9, 200}, {10, 200}, {12, 73}, {15, 0}}},
      {"circle inside, fade 0", 2, 0, 0, 10, 0, 0, {{5, 0}, {10, 0}, {11, 200}}},
      {"ellipse inside, fade 50", 3, 50, 0, 10, 10, 0, {{5, 200}, {9, 42}, {10, 200}}},
      {"ellipse, fade 0", 19, 0, 0, 10, 10, 0, {{0, 0}, {5, 100}}},
      {"ellipse, fade 0, white", 3, 0, 0, 10, 10, 0xFFFFFF, {{20, 145}}},
      {"curve 100: exponent 4.96", 0, 50, 100, 10, 0, 0, {{7, 197}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(25, 1, 8);
    FillGray(b, [](int, int) { return 200; });
    const VignetteParams p = Params(c.type, c.fade, c.curve, c.rx, c.ry, 0, 0, c.color);
    ASSERT_EQ(Px_VignetteBitmap(b.get(), &p, 0), STATUS_OK);
    for (const auto& [x, expected] : c.columns) EXPECT_EQ(Gray(b, x, 0), expected) << x;
  }
  // 16 bits: the same classic vignette on 200 x 257 gives 51400 x 0.368 = 18891; a colour of
  // gray 128 works as 128 x 257 at the outer edge.
  TestBitmap deep(25, 1, 16, PX_ORDER_GRAY);
  FillGray16(deep, [](int, int) { return 51400; });
  const VignetteParams p = Params(18, 50, 0, 10, 0, 0, 0, 0x808080);
  ASSERT_EQ(Px_VignetteBitmap(deep.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(Gray16(deep, 15, 0), 128 * 257);
  EXPECT_EQ(Gray16(deep, 9, 0), 51400);
}

// The exponent is the call's own: the caller's curve stays as given, and a second call with the
// same record is accepted and does the same again.
TEST(Vignette, TheCallersRecordIsLeftAsGiven) {
  TestBitmap a(30, 20, 24), b(30, 20, 24);
  a.FillPattern(4);
  b.FillPattern(4);
  VignetteParams p = Params(18, 40, 100, 8, 8, 15, 10);
  ASSERT_EQ(Px_VignetteBitmap(a.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(p.curve, 100u);
  ASSERT_EQ(Px_VignetteBitmap(a.get(), &p, 0), STATUS_OK);
  // Twice over the picture is the vignette applied to its own result.
  ASSERT_EQ(Px_VignetteBitmap(b.get(), &p, 0), STATUS_OK);
  ASSERT_EQ(Px_VignetteBitmap(b.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(a.Snapshot(), b.Snapshot());
}

// An ellipse with a zero semi-axis is the flat ellipse it tends to: off its axis a pixel lies
// infinitely far out. Fade 50 outside mode: every pixel off the centre column takes the colour;
// the centre column measures along the other axis alone. Fade 0: the far side is the sample pushed
// to its limit (255 for a sample above the colour, 0 below it).
TEST(Vignette, ZeroEllipseRadii) {
  TestBitmap b(9, 9, 8);
  FillGray(b, [](int, int) { return 200; });
  VignetteParams p = Params(19, 50, 0, 0, 4, 4, 4, 0x000000);
  ASSERT_EQ(Px_VignetteBitmap(b.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(Gray(b, 3, 4), 0);
  EXPECT_EQ(Gray(b, 4, 4), 200);  // the centre: e = 0
  EXPECT_EQ(Gray(b, 4, 5), 200);  // on the axis: e = 1 / 16, within the inner edge
  EXPECT_EQ(Gray(b, 4, 8), 0);    // e = 16 / 16 = 1, the outer edge
  TestBitmap c(9, 9, 8);
  FillGray(c, [](int x, int) { return x < 4 ? 50 : 200; });
  p = Params(3, 0, 0, 4, 0, 4, 4, 0x646464);  // gray 100
  ASSERT_EQ(Px_VignetteBitmap(c.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(Gray(c, 2, 3), 0);
  EXPECT_EQ(Gray(c, 6, 3), 255);
  EXPECT_EQ(Gray(c, 4, 4), 100);  // e = 0: the colour
  p = Params(3, 0, 0, 0, 0, 4, 4, 0x646464);
  ASSERT_EQ(Px_VignetteBitmap(c.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(Gray(c, 4, 4), 100);
}

// The centre is a point of the upright picture: on a caller's transposed view of a 30 x 10
// picture, x may go up to 30 and y up to 10, and the result is the upright one.
TEST(Vignette, TheCentreIsCheckedInTheUprightPicture) {
  TestBitmap up(30, 10, 24), turned(30, 10, 24);
  up.FillPattern(6);
  turned.FillPattern(6);
  ASSERT_EQ(PxSetViewPerspective(turned.get(), 6), STATUS_OK);
  const VignetteParams p = Params(18, 60, 10, 6, 0, 28, 2);
  ASSERT_EQ(Px_VignetteBitmap(up.get(), &p, 0), STATUS_OK);
  ASSERT_EQ(Px_VignetteBitmap(turned.get(), &p, 0), STATUS_OK);
  EXPECT_EQ(turned->ViewPerspective, 6);
  ASSERT_EQ(PxSetViewPerspective(turned.get(), 1), STATUS_OK);
  EXPECT_EQ(turned.Snapshot(), up.Snapshot());
  const VignetteParams beyond = Params(18, 60, 10, 6, 0, 31, 2);
  EXPECT_EQ(Px_VignetteBitmap(turned.get(), &beyond, 0), STATUS_BAD_PARAMETER);
}

}  // namespace
