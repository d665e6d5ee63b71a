// Draw star: the check order with the refused negative counts and sizes, what the mask leaves
// alone, the interior's colours at both depths, a star far larger than the picture, the caller's
// turned view and the ten progress units per mask row.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

StarRecord Star(int32_t x, int32_t y, int32_t size) {
  // Five straight points, no contrast: the interior is color1 alone.
  return StarRecord{0, x, y, 5,    size,     size,     40,  27000, 0,
                    0, 0, 0, -100, 0x0000FF, 0x00FF00, 100, 1};
}

TEST(Star, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, StarRecord*, uint32_t*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, StarRecord*, uint32_t*) {
         b->StructSize = 175;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before storage",
       [](BitmapRecord* b, StarRecord*, uint32_t*) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         b->Flags |= 0x200;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"storage before the record",
       [](BitmapRecord* b, StarRecord* s, uint32_t*) {
         b->Flags |= 0x200;
         s->pointCount = 0;
       },
       STATUS_UNSUPPORTED_STORAGE},
      {"reserved flags first",
       [](BitmapRecord* b, StarRecord*, uint32_t* f) {
         b->StructSize = 175;
         *f = 1;
       },
       STATUS_BAD_PARAMETER},
      {"centre left of the rectangle", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->x = -1; },
       STATUS_BAD_PARAMETER},
      {"centre on the right edge", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->x = 30; },
       STATUS_OK},
      {"centre on the bottom edge", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->y = 20; },
       STATUS_OK},
      {"centre below the rectangle", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->y = 21; },
       STATUS_BAD_PARAMETER},
      {"no points", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->pointCount = 0; },
       STATUS_BAD_PARAMETER},
      {"a negative count", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->pointCount = -5; },
       STATUS_BAD_PARAMETER},
      {"one point", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->pointCount = 1; }, STATUS_OK},
      {"inner 101", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->innerPercent = 101; },
       STATUS_BAD_PARAMETER},
      {"angle 36001", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->angle = 36001; },
       STATUS_BAD_PARAMETER},
      {"angle -36000", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->angle = -36000; },
       STATUS_OK},
      {"angle2 -36001", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->angle2 = -36001; },
       STATUS_BAD_PARAMETER},
      {"adjust1 101", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->adjust1 = 101; },
       STATUS_BAD_PARAMETER},
      {"adjust4 -101", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->adjust4 = -101; },
       STATUS_BAD_PARAMETER},
      {"star flags 0x10", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->starFlags = 0x10; },
       STATUS_BAD_PARAMETER},
      {"star flags 2", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->starFlags = 2; },
       STATUS_BAD_PARAMETER},
      {"star flags 0x11", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->starFlags = 0x11; },
       STATUS_OK},
      {"star flags 0", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->starFlags = 0; },
       STATUS_OK},
      {"a negative width", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->width = -1; },
       STATUS_BAD_PARAMETER},
      {"a negative height", [](BitmapRecord*, StarRecord* s, uint32_t*) { s->height = INT_MIN; },
       STATUS_BAD_PARAMETER},
      {"intensity not range-tested",
       [](BitmapRecord*, StarRecord* s, uint32_t*) { s->intensityPercent = 4000000000u; },
       STATUS_OK},
      {"allocated bit not examined",
       [](BitmapRecord* b, StarRecord* s, uint32_t*) {
         b->Flags &= ~1u;
         s->pointCount = 0;
       },
       STATUS_BAD_PARAMETER},
  };
  for (const Case& c : cases) {
    TestBitmap b(30, 20, 24);
    b.FillPattern(2);
    const std::vector<uint8_t> before = b.Snapshot();
    const BitmapRecord saved = *b.get();
    StarRecord star = Star(15, 10, 12);
    uint32_t flags = 0;
    c.prepare(b.get(), &star, &flags);
    EXPECT_EQ(Px_DrawStarBitmap(b.get(), &star, flags), c.expected) << c.what;
    *b.get() = saved;
    if (c.expected != STATUS_OK) {
      EXPECT_EQ(b.Snapshot(), before) << c.what;
    }
  }
  const StarRecord star = Star(1, 1, 4);
  EXPECT_EQ(Px_DrawStarBitmap(nullptr, &star, 1), STATUS_BAD_PARAMETER);
  EXPECT_EQ(Px_DrawStarBitmap(nullptr, &star, 0), STATUS_NULL_BITMAP);
  TestBitmap b(4, 4, 24);
  EXPECT_EQ(Px_DrawStarBitmap(b.get(), nullptr, 0), STATUS_BAD_PARAMETER);
}

// Without contrast the filled interior is color1 alone (channel 2 stays 0): the centre of a
// star takes it exactly, at 8 and 16 bits and on gray rows (red's gray level is 64); pixels the
// star does not reach keep their values.
TEST(Star, InteriorTakesTheFirstColourAndTheRestStays) {
  const struct {
    int32_t bpp, order;
  } formats[] = {{24, PX_ORDER_RGB}, {48, PX_ORDER_RGB}, {8, PX_ORDER_RGB}, {16, PX_ORDER_GRAY}};
  for (const auto& f : formats) {
    TestBitmap b(60, 50, f.bpp, f.order);
    b.FillPattern(3);
    const std::vector<uint8_t> before = b.Snapshot();
    const StarRecord star = Star(30, 25, 30);
    ASSERT_EQ(Px_DrawStarBitmap(b.get(), &star, 0), STATUS_OK);
    const std::vector<uint8_t> after = b.Snapshot();
    const int32_t bpp = b.BytesPerPixel();
    auto at = [&](const std::vector<uint8_t>& v, int x, int y, int s) {
      const size_t i = static_cast<size_t>((y * 60 + x) * bpp);
      return bpp >= 6 || f.bpp == 16 ? v[i + 2 * s] | v[i + 2 * s + 1] << 8 : v[i + s];
    };
    SCOPED_TRACE(std::to_string(f.bpp) + " bits");
    if (f.bpp == 24) {
      EXPECT_EQ(at(after, 30, 25, 0), 255);
      EXPECT_EQ(at(after, 30, 25, 1), 0);
      EXPECT_EQ(at(after, 30, 25, 2), 0);
    } else if (f.bpp == 48) {
      EXPECT_EQ(at(after, 30, 25, 0), 65535);
      EXPECT_EQ(at(after, 30, 25, 1), 0);
    } else if (f.bpp == 8) {
      EXPECT_EQ(at(after, 30, 25, 0), 64);
    } else {
      EXPECT_EQ(at(after, 30, 25, 0), 64 * 257);
    }
    // Radius 15 about (30, 25), softened by a pixel and outlined: nothing beyond 18 changes.
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x)
        if (std::abs(x - 30) > 18 || std::abs(y - 25) > 18) {
          for (int s = 0; s < (bpp >= 6 || f.bpp == 16 ? bpp / 2 : bpp); ++s)
            ASSERT_EQ(at(after, x, y, s), at(before, x, y, s)) << x << "," << y;
        }
  }
}

// With no intensity the mask stays 0 in channel 0 and no pixel changes, whatever the shading.
TEST(Star, NoIntensityChangesNothing) {
  for (uint32_t flags : {0u, 1u, 0x11u}) {
    TestBitmap b(40, 30, 24);
    b.FillPattern(5);
    const std::vector<uint8_t> before = b.Snapshot();
    StarRecord star = Star(20, 15, 30);
    star.intensityPercent = 0;
    star.starFlags = flags;
    star.adjust4 = 100;
    ASSERT_EQ(Px_DrawStarBitmap(b.get(), &star, 0), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before) << "star flags " << flags;
  }
}

// Shading gives the second colour a share: with full contrast the faceted star holds pixels of
// both colours, and the curved star turns from color1 at the centre toward color2 at the tips.
TEST(Star, ShadingMixesTheColours) {
  for (uint32_t flags : {0u, 1u}) {
    TestBitmap b(80, 80, 24, PX_ORDER_RGB);
    StarRecord star = Star(40, 40, 70);
    star.adjust4 = 100;
    star.starFlags = flags;
    ASSERT_EQ(Px_DrawStarBitmap(b.get(), &star, 0), STATUS_OK);
    const std::vector<uint8_t> px = b.Snapshot();
    int reddish = 0, greenish = 0;
    for (size_t i = 0; i < px.size(); i += 3) {
      reddish += px[i] > 200 && px[i + 1] < 120;
      greenish += px[i + 1] > 100;
    }
    EXPECT_GT(reddish, 20) << "star flags " << flags;
    EXPECT_GT(greenish, 20) << "star flags " << flags;
  }
}

// A star far larger than the picture walks only the stretches of its edges that cross it, and
// is refused nothing: it covers the picture with its interior.
TEST(Star, HugeStarsStayCheap) {
  TestBitmap b(20, 10, 24);
  StarRecord star = Star(10, 5, INT_MAX);
  star.innerPercent = 100;
  ASSERT_EQ(Px_DrawStarBitmap(b.get(), &star, 0), STATUS_OK);
  uint8_t row[60];
  PxBitmapGetRow(b.get(), 5, row);
  EXPECT_EQ(row[30], 255);
}

// The centre is a point of the upright picture: a caller's turned view gives the same picture.
TEST(Star, TurnedViewsDrawTheUprightStar) {
  for (int32_t perspective : {4, 6, 8}) {
    RECT region{2, 1, 20, 14};
    pxtest::ExpectViewGivesUprightPicture(24, 3, perspective, &region, [](BitmapRecord* b) {
      StarRecord star = Star(9, 7, 14);
      star.adjust4 = 80;
      return Px_DrawStarBitmap(b, &star, 0);
    });
  }
}

// Ten progress units per mask row: one for the outline, eight for the shading, one for the
// written row. On a 10-row picture each unit is a percent.
TEST(Star, ProgressCountsTenUnitsARow) {
  TestBitmap b(30, 10, 24);
  pxtest::ProgressRecorder progress;
  const StarRecord star = Star(15, 5, 8);
  ASSERT_EQ(Px_DrawStarBitmap(b.get(), &star, 0), STATUS_OK);
  EXPECT_EQ(progress.calls(), 30);
  EXPECT_EQ(progress.percents().back(), 100);
  EXPECT_EQ(progress.percents()[10], 18);  // the shading's first row: 10 + 8
}

}  // namespace
