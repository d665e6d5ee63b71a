// Drawing contexts: small shapes drawn by hand on tiny bitmaps, with every pixel that must be set
// (and every one that must not) worked out from the point coordinates, which are pixel centres.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/drawing.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::LeakCheck;
using pxtest::TestBitmap;

constexpr const char* kFile = "tests/drawing";

// The picture of an 8-bit gray bitmap as rows of '#' (level `ink`), '.' (0) and '?' (any other).
std::vector<std::string> Picture(TestBitmap& b, int ink = 255) {
  std::vector<std::string> rows;
  for (int y = 0; y < b->Height; ++y) {
    std::string row;
    for (int x = 0; x < b->Width; ++x) {
      const int v = Gray(b, x, y);
      row += v == ink ? '#' : v == 0 ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

// Draws with a pen of `width` and `level` on a black gray bitmap through `draw`.
template <class F>
void DrawGray(TestBitmap& b, int32_t width, COLORREF color, F draw) {
  DrawContext* dc = GetBitmapDC(b.get());
  ASSERT_NE(dc, nullptr);
  DrawObject* pen = CreateTrackedPen(0, width, color, __LINE__, kFile);
  DrawObject* brush = CreateTrackedBrush(color, __LINE__, kFile);
  DrawObject* oldPen = SelectObject(dc, pen);
  DrawObject* oldBrush = SelectObject(dc, brush);
  draw(dc);
  EXPECT_EQ(SelectObject(dc, oldPen), pen);
  EXPECT_EQ(SelectObject(dc, oldBrush), brush);
  DeleteTrackedObject(pen, __LINE__, kFile);
  DeleteTrackedObject(brush, __LINE__, kFile);
  ReleaseBitmapDC(dc);
}

TEST(Drawing, WidthOneLineCoversItsRowFromEndToEnd) {
  // Collinear control points: the curve is the straight segment from (2, 3) to (11, 3); with
  // round caps of radius 1/2 it covers x = 1.5 .. 11.5, so pixel centres 2 .. 11 of row 3.
  TestBitmap b(14, 6, 8);
  LeakCheck leaks;
  DrawGray(b, 1, 0xFFFFFF, [](DrawContext* dc) {
    const POINT pts[] = {{2, 3}, {5, 3}, {8, 3}, {11, 3}};
    EXPECT_EQ(PolyBezier(dc, pts, 4), 1);
  });
  const std::vector<std::string> expected = {
      "..............", "..............", "..............",
      "..##########..", "..............", "..............",
  };
  EXPECT_EQ(Picture(b), expected);
  EXPECT_EQ(leaks.NewBlocks(), "");
}

TEST(Drawing, WidthFiveStrokeIsFivePixelsAcross) {
  // A vertical stroke at x = 10 of width 5 spans x = 8 .. 12 on every row away from its ends;
  // the round cap at (10, 4) reaches up to y = 2 only at the centre column.
  TestBitmap b(21, 24, 8);
  DrawGray(b, 5, 0xFFFFFF, [](DrawContext* dc) {
    const POINT pts[] = {{10, 4}, {10, 9}, {10, 14}, {10, 19}};
    EXPECT_EQ(PolyBezier(dc, pts, 4), 1);
  });
  const std::vector<std::string> picture = Picture(b);
  for (int y : {6, 12, 17}) EXPECT_EQ(picture[y], "........#####........") << "row " << y;
  EXPECT_EQ(picture[0], std::string(21, '.'));
  EXPECT_EQ(picture[2][10], '#');
  EXPECT_EQ(picture[2][8], '.');
  EXPECT_EQ(picture[23], std::string(21, '.'));
}

TEST(Drawing, BowTieAndStarFillUnderTheEvenOddRule) {
  {
    // Corners (2, 2), (16, 16), (16, 2), (2, 16): two triangles meeting at (9, 9). The lobes
    // left and right are filled, the wedges above and below the crossing are not.
    TestBitmap b(19, 19, 8);
    DrawGray(b, 1, 0xFFFFFF, [](DrawContext* dc) {
      const POINT pts[] = {{2, 2}, {16, 16}, {16, 2}, {2, 16}};
      EXPECT_EQ(Polygon(dc, pts, 4), 1);
    });
    EXPECT_EQ(Gray(b, 4, 9), 255);
    EXPECT_EQ(Gray(b, 14, 9), 255);
    EXPECT_EQ(Gray(b, 9, 4), 0);
    EXPECT_EQ(Gray(b, 9, 14), 0);
    EXPECT_EQ(Gray(b, 0, 9), 0);
  }
  {
    // A five-pointed star drawn in one stroke: its central pentagon is wound twice, so under
    // the even-odd rule it stays empty while the points are filled (brush 200, pen 100).
    TestBitmap b(41, 41, 8);
    DrawContext* dc = GetBitmapDC(b.get());
    ASSERT_NE(dc, nullptr);
    DrawObject* pen = CreateTrackedPen(0, 1, 0x646464, __LINE__, kFile);
    DrawObject* brush = CreateTrackedBrush(0xC8C8C8, __LINE__, kFile);
    DrawObject* oldPen = SelectObject(dc, pen);
    DrawObject* oldBrush = SelectObject(dc, brush);
    // Tips at radius 18 round (20, 20), every second one in turn, starting at the top.
    const POINT star[] = {{20, 2}, {31, 35}, {3, 14}, {37, 14}, {9, 35}};
    EXPECT_EQ(Polygon(dc, star, 5), 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteTrackedObject(pen, __LINE__, kFile);
    DeleteTrackedObject(brush, __LINE__, kFile);
    ReleaseBitmapDC(dc);
    EXPECT_EQ(Gray(b, 20, 21), 0) << "the centre";
    EXPECT_EQ(Gray(b, 20, 8), 200) << "inside the top point";
    EXPECT_EQ(Gray(b, 8, 15), 200) << "inside the left point";
    EXPECT_EQ(Gray(b, 20, 2), 100) << "the top tip lies on the outline";
  }
}

TEST(Drawing, PointsOutsideTheBitmapAreClipped) {
  TestBitmap b(10, 8, 8);
  LeakCheck leaks;
  DrawGray(b, 1, 0xFFFFFF, [](DrawContext* dc) {
    // From x = -40 to x = 5 on row 4: pixels 0 .. 5.
    const POINT line[] = {{-40, 4}, {-25, 4}, {-10, 4}, {5, 4}};
    EXPECT_EQ(PolyBezier(dc, line, 4), 1);
    // A square wholly above and left of the bitmap draws nothing.
    const POINT away[] = {{-30, -30}, {-20, -30}, {-20, -20}, {-30, -20}};
    EXPECT_EQ(Polygon(dc, away, 4), 1);
    // A square round the corner pixel (0, 0), from (-5, -5) to (1, 1): pixels 0 and 1.
    const POINT corner[] = {{-5, -5}, {1, -5}, {1, 1}, {-5, 1}};
    EXPECT_EQ(Polygon(dc, corner, 4), 1);
  });
  const std::vector<std::string> expected = {
      "##........", "##........", "..........", "..........",
      "######....", "..........", "..........", "..........",
  };
  EXPECT_EQ(Picture(b), expected);
  EXPECT_EQ(leaks.NewBlocks(), "");
}

TEST(Drawing, CountsThatAreNotThreeKPlusOneDrawNothing) {
  TestBitmap b(10, 8, 8);
  DrawGray(b, 3, 0xFFFFFF, [](DrawContext* dc) {
    const POINT pts[] = {{1, 1}, {8, 1}, {8, 6}, {1, 6}, {4, 4}, {5, 5}, {6, 6}};
    for (int32_t count : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(PolyBezier(dc, pts, count), 0) << count;
    EXPECT_EQ(Polygon(dc, pts, 1), 0);
  });
  EXPECT_EQ(Picture(b), std::vector<std::string>(8, ".........."));
}

TEST(Drawing, DefaultsAndColoursPerFormat) {
  // A fresh context fills with a white brush and outlines with a black pen of width 1.
  TestBitmap gray(9, 9, 8);
  FillGray(gray, [](int, int) { return 50; });
  DrawContext* dc = GetBitmapDC(gray.get());
  ASSERT_NE(dc, nullptr);
  const POINT square[] = {{1, 1}, {7, 1}, {7, 7}, {1, 7}};
  EXPECT_EQ(Polygon(dc, square, 4), 1);
  ReleaseBitmapDC(dc);
  EXPECT_EQ(Gray(gray, 4, 4), 255);
  EXPECT_EQ(Gray(gray, 1, 4), 0);
  EXPECT_EQ(Gray(gray, 0, 4), 50);

  // A gray context reduces a colour as ConvertToGray does: pure red is (2 x 255 + 4) >> 3 = 64.
  TestBitmap g2(5, 5, 8);
  DrawGray(g2, 1, 0x0000FF, [](DrawContext* dc2) {
    const POINT dot[] = {{2, 2}, {2, 2}, {2, 2}, {2, 2}};
    EXPECT_EQ(PolyBezier(dc2, dot, 4), 1);
  });
  EXPECT_EQ(Gray(g2, 2, 2), 64);

  // Colour bitmaps take the colour in their own sample order; a 32-bit alpha sample is kept.
  for (int32_t order : {PX_ORDER_RGB, PX_ORDER_BGR}) {
    TestBitmap c(6, 4, 32, order);
    std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(c.get())), 0x11);
    for (int y = 0; y < 4; ++y) PxBitmapSetRow(c.get(), y, row.data());
    DrawContext* cdc = GetBitmapDC(c.get());
    ASSERT_NE(cdc, nullptr);
    DrawObject* pen = CreateTrackedPen(0, 1, 0x332211, __LINE__, kFile);  // R 11, G 22, B 33
    DrawObject* old = SelectObject(cdc, pen);
    const POINT line[] = {{0, 2}, {2, 2}, {3, 2}, {5, 2}};
    EXPECT_EQ(PolyBezier(cdc, line, 4), 1);
    SelectObject(cdc, old);
    DeleteTrackedObject(pen, __LINE__, kFile);
    ReleaseBitmapDC(cdc);
    PxBitmapGetRow(c.get(), 2, row.data());
    const uint8_t first = order == PX_ORDER_RGB ? 0x11 : 0x33,
                  last = order == PX_ORDER_RGB ? 0x33 : 0x11;
    EXPECT_EQ(row[12], first);
    EXPECT_EQ(row[13], 0x22);
    EXPECT_EQ(row[14], last);
    EXPECT_EQ(row[15], 0x11) << "alpha";
    EXPECT_EQ(GetPixelColor(c.get(), 2, 3), 0x332211u);
    PxBitmapGetRow(c.get(), 1, row.data());
    EXPECT_EQ(row[12], 0x11) << "the row above is untouched";
  }

  // Formats a context cannot draw into give no context.
  TestBitmap deep(4, 4, 48);
  EXPECT_EQ(GetBitmapDC(deep.get()), nullptr);
}

TEST(Drawing, SmoothEdgesMixByCoverage) {
  // A slanted wide line: aliased, every pixel is 0 or 255; smoothed, some edge pixels lie between.
  for (bool smooth : {false, true}) {
    TestBitmap b(24, 24, 8);
    DrawContext* dc = GetBitmapDC(b.get());
    ASSERT_NE(dc, nullptr);
    SetDrawAntialias(dc, smooth);
    DrawObject* pen = CreateTrackedPen(0, 4, 0xFFFFFF, __LINE__, kFile);
    DrawObject* old = SelectObject(dc, pen);
    const POINT pts[] = {{2, 3}, {8, 9}, {14, 13}, {21, 20}};
    EXPECT_EQ(PolyBezier(dc, pts, 4), 1);
    SelectObject(dc, old);
    DeleteTrackedObject(pen, __LINE__, kFile);
    ReleaseBitmapDC(dc);
    int between = 0, full = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const int v = Gray(b, x, y);
        between += v != 0 && v != 255;
        full += v == 255;
      }
    EXPECT_GT(full, 40);
    if (smooth)
      EXPECT_GT(between, 10);
    else
      EXPECT_EQ(between, 0);
  }
}

TEST(Drawing, PixelColourReducesDeepSamplesAndAnswersTheEdgeOutside) {
  TestBitmap b(3, 2, 48, PX_ORDER_RGB);
  const uint16_t row0[] = {0x1234, 0x5678, 0x9ABC, 0, 0, 0, 0xFFFF, 0x0101, 0x00FF};
  PxBitmapSetRow(b.get(), 0, row0);
  EXPECT_EQ(GetPixelColor(b.get(), 0, 0), 0x9A5612u);
  EXPECT_EQ(GetPixelColor(b.get(), 0, 2), 0x0001FFu);
  EXPECT_EQ(GetPixelColor(b.get(), -5, -5), 0x9A5612u) << "above and left: the corner pixel";
  EXPECT_EQ(GetPixelColor(b.get(), -1, 9), 0x0001FFu) << "past the right: the last column";
  EXPECT_EQ(GetPixelColor(b.get(), 7, 1), 0u) << "below: the last row";
  TestBitmap g(2, 2, 16, PX_ORDER_GRAY);
  const uint16_t grow[] = {0xABCD, 0x0102};
  PxBitmapSetRow(g.get(), 1, grow);
  EXPECT_EQ(GetPixelColor(g.get(), 1, 0), 0xABABABu);
  EXPECT_EQ(GetPixelColor(nullptr, 0, 0), 0u);
}

}  // namespace
