// Plasma: the check order with the refused null record and over-full keep share, the field
// patterns and the palette worked by hand, the keep blend at both depths, gray rows taking the
// palette's gray level within the row, and the palette schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pxfx/effects.h"
#include "support/bitmaps.h"

using pxtest::Gray;
using pxtest::TestBitmap;

namespace {

PlasmaParams Params(uint32_t style, uint32_t keep = 0, uint32_t scale = 100, uint32_t offset = 0) {
  return PlasmaParams{sizeof(PlasmaParams), 10, 20, 30, keep, offset, scale, style};
}

struct Rgb8 {
  int r, g, b;
  bool operator==(const Rgb8& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb8& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb8 Pixel24(TestBitmap& b, int x, int y) {
  std::vector<uint8_t> row(static_cast<size_t>(PxBitmapRowBytes(b.get())));
  PxBitmapGetRow(b.get(), y, row.data());
  const uint8_t* p = &row[static_cast<size_t>(x) * 3];
  return {p[0], p[1], p[2]};  // stored red first
}

TEST(Plasma, ChecksInOrder) {
  struct Case {
    const char* what;
    void (*prepare)(BitmapRecord*, PlasmaParams*, uint32_t*);
    int32_t expected;
  } cases[] = {
      {"struct size before format",
       [](BitmapRecord* b, PlasmaParams*, uint32_t*) {
         b->StructSize = 175;
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"gray 32 bits before flags",
       [](BitmapRecord* b, PlasmaParams*, uint32_t* f) {
         b->ColorOrder = 2;
         b->BitsPerPixel = 32;
         *f = 1;
       },
       STATUS_UNSUPPORTED_FORMAT},
      {"flags before storage",
       [](BitmapRecord* b, PlasmaParams*, uint32_t* f) {
         b->Flags |= 0x200;
         *f = 1;
       },
       STATUS_BAD_PARAMETER},
      {"storage before the record",
       [](BitmapRecord* b, PlasmaParams* p, uint32_t*) {
         b->Flags |= 0x200;
         p->structSize = 31;
       },
       STATUS_UNSUPPORTED_STORAGE},
      {"record size 31", [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->structSize = 31; },
       STATUS_BAD_STRUCT_SIZE},
      {"record size before scale",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) {
         p->structSize = 36;
         p->patternScale = 0;
       },
       STATUS_BAD_STRUCT_SIZE},
      {"scale 0", [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->patternScale = 0; },
       STATUS_BAD_PARAMETER},
      {"pattern 7", [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->style = 0x07; },
       STATUS_BAD_PARAMETER},
      {"scheme 0x40", [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->style = 0x40; },
       STATUS_BAD_PARAMETER},
      {"high style bits not examined",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->style = 0x136; }, STATUS_OK},
      {"offset 255 on 24 bits",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->colorOffset = 255; }, STATUS_OK},
      {"offset 256 on 24 bits",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) { p->colorOffset = 256; },
       STATUS_BAD_PARAMETER},
      {"period 256 with scheme 0x30",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) {
         p->style = 0x30;
         p->bluePeriod = 256;
       },
       STATUS_BAD_PARAMETER},
      {"period 256 with another scheme",
       [](BitmapRecord*, PlasmaParams* p, uint32_t*) {
         p->style = 0x10;
         p->bluePeriod = 256;
       },
       STATUS_OK},
  };
  for (const Case& c : cases) {
    TestBitmap b(12, 9, 24);
    const BitmapRecord saved = *b.get();
    PlasmaParams p = Params(0x02);
    uint32_t flags = 0;
    c.prepare(b.get(), &p, &flags);
    EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, flags), c.expected) << c.what;
    *b.get() = saved;
  }
  const PlasmaParams p = Params(0);
  EXPECT_EQ(Px_PlasmaFilterBitmap(nullptr, &p, 0), STATUS_NULL_BITMAP);
  EXPECT_EQ(Px_PlasmaFilterBitmap(nullptr, nullptr, 1), STATUS_NULL_BITMAP);
  TestBitmap b(4, 4, 24);
  EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), nullptr, 1), STATUS_BAD_PARAMETER)
      << "the reserved word comes before the record";
}

// The offset may name any sample value of the bitmap's own depth: 4095 at 12 bits, 65535 at 16,
// 48 and 64, 255 otherwise.
TEST(Plasma, OffsetsUpToTheSampleMaximum) {
  const struct {
    int32_t bpp, order;
    uint32_t offset;
    int32_t expected;
  } cases[] = {{12, 2, 4095, STATUS_OK},  {12, 2, 4096, STATUS_BAD_PARAMETER},
               {16, 2, 65535, STATUS_OK}, {48, 1, 65535, STATUS_OK},
               {64, 0, 65535, STATUS_OK}, {8, 1, 256, STATUS_BAD_PARAMETER},
               {32, 1, 255, STATUS_OK}};
  for (const auto& c : cases) {
    TestBitmap b(5, 3, c.bpp, c.order);
    const PlasmaParams p = Params(0x01, 30, 100, c.offset);
    EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), c.expected)
        << c.bpp << " bits, offset " << c.offset;
  }
}

// A null record is refused before anything is read, and a keep share above 100 is refused like
// any other value out of range: the picture and the caller's record stay as they were.
TEST(Plasma, NullRecordAndOverfullShareAreRefused) {
  TestBitmap b(6, 5, 24);
  b.FillPattern(3);
  const std::vector<uint8_t> before = b.Snapshot();
  EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), nullptr, 0), STATUS_NULL_BITMAP);
  PlasmaParams p = Params(0x05, 101);
  EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(p.keepPercent, 101u);
  p.keepPercent = 0xFFFFFFFF;
  EXPECT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_BAD_PARAMETER);
  EXPECT_EQ(b.Snapshot(), before);
}

// The rainbow palette at 8 bits (T = 256): hue = i / 255 x 359.
//   i = 0: sector 0, (1, 0, 0) -> (255, 0, 0); i = 255: hue 359, sector 5, f = 0.9833 ->
//   (255, 0, trunc(0.0167 x 255) = 4); i = 128: hue 180.2, sector 3, f = 0.0034 ->
//   (0, trunc(0.9966 x 255) = 254, 255).
// Pattern 0 at s = 1 has index trunc(sin(x) x 128 + 128): 128 at x = 0, so the offset moves
// column 0 through the palette and wraps at 256.
TEST(Plasma, RainbowPaletteAndOffsetWrap) {
  const struct {
    uint32_t offset;
    Rgb8 expected;
  } cases[] = {{0, {0, 254, 255}}, {127, {255, 0, 4}}, {128, {255, 0, 0}}, {255, {0, 254, 255}}};
  for (const auto& c : cases) {
    TestBitmap b(5, 2, 24);
    b.FillPattern(1);
    const PlasmaParams p = Params(0x00, 0, 100, c.offset);
    ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
    if (c.offset == 255) {
      // (128 + 255) mod 256 = 127: next to 128 on the hue circle, but not the same colour.
      EXPECT_FALSE(Pixel24(b, 0, 1) == c.expected);
      continue;
    }
    EXPECT_EQ(Pixel24(b, 0, 1), c.expected) << "offset " << c.offset;
  }
}

// Each pattern's index at chosen pixels (8 bits, s = 1, half = 128), shown by the colour of the
// palette entry it picks: the same colour as column 0 of pattern 0 (index 128) moved by the
// offset index - 128.
//   0: (1, 0) sin 1 -> 235; (3, 0) 146; (4, 0) 31.   1: (0, 2) sin 2 -> 244.
//   2: (1, 2) sin 3 -> 146.   3: (1, 0) (0 + 107.7 + 256) / 2 -> 363 / 2 = 181; (1, 1) 235.
//   4 on 5 x 5, centre (2.5, 2.5): (2, 2) r = 0.7071 -> 211; (0, 0) r = 3.5355 -> 78.
//   5: (0, 0) 512 / 4 = 128; (1, 0) (61.4 + 0 + 61.4 + 107.7 + 512) / 4 -> 742 / 4 = 185.
//   6: (0, 0) (0 + 0 - 49.1 + 0 + 512) / 4 -> 462 / 4 = 115; (1, 1) 229.
TEST(Plasma, PatternIndicesByHand) {
  const struct {
    uint32_t pattern;
    int x, y;
    uint32_t index;
  } cases[] = {{0, 1, 0, 235}, {0, 3, 0, 146}, {0, 4, 3, 31},  {1, 0, 2, 244}, {1, 4, 2, 244},
               {2, 1, 2, 146}, {3, 1, 0, 181}, {3, 1, 1, 235}, {4, 2, 2, 211}, {4, 0, 0, 78},
               {4, 3, 3, 211}, {5, 0, 0, 128}, {5, 1, 0, 185}, {6, 0, 0, 115}, {6, 1, 1, 229}};
  for (const auto& c : cases) {
    TestBitmap b(5, 5, 24), probe(1, 1, 24);
    const PlasmaParams p = Params(c.pattern);
    ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
    const PlasmaParams q = Params(0x00, 0, 100, (c.index + 128) & 255);
    ASSERT_EQ(Px_PlasmaFilterBitmap(probe.get(), &q, 0), STATUS_OK);
    EXPECT_EQ(Pixel24(b, c.x, c.y), Pixel24(probe, 0, 0))
        << "pattern " << c.pattern << " at " << c.x << "," << c.y << " should pick " << c.index;
  }
}

// The blend keeps p percent of each sample, (s p + 50) / 100, and adds the palette entry stored
// as (c (100 - p) + 50) / 100, limited to the top level. At p = 50 with index 128
// (0, 254, 255): the entry is (0, 127, 128); a sample of 200 becomes 100 + entry, one of 255
// becomes 128 + 128 = 256 -> 255.
TEST(Plasma, KeepShareAtEightBits) {
  TestBitmap b(1, 1, 24, PX_ORDER_BGR);
  const uint8_t px[3] = {255, 200, 200};  // blue, green, red
  PxBitmapSetRow(b.get(), 0, px);
  const PlasmaParams p = Params(0x00, 50);
  ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
  uint8_t out[3];
  PxBitmapGetRow(b.get(), 0, out);
  EXPECT_EQ(out[0], 255);  // blue 128 + 128, limited
  EXPECT_EQ(out[1], 227);  // green 100 + 127
  EXPECT_EQ(out[2], 100);  // red 100 + 0
}

// At 16 bits T = 65536 and half = 32768. Pattern 1 at s = 1 has index 32768 on row 0: hue
// 32768 / 65535 x 359 = 179.503, sector 2, f = 0.99171 -> (0, 65535, 64991); at p = 20 the entry
// is (0, 52428, 51993) and a sample of 30000 keeps (600000 + 50) / 100 = 6000.
TEST(Plasma, KeepShareAtSixteenBits) {
  TestBitmap b(2, 1, 48, PX_ORDER_RGB);
  const uint16_t px[6] = {30000, 30000, 30000, 65535, 65535, 65535};
  PxBitmapSetRow(b.get(), 0, px);
  const PlasmaParams p = Params(0x01, 20);
  ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
  uint16_t out[6];
  PxBitmapGetRow(b.get(), 0, out);
  EXPECT_EQ(out[0], 6000);          // red
  EXPECT_EQ(out[1], 6000 + 52428);  // green
  EXPECT_EQ(out[2], 6000 + 51993);  // blue
  EXPECT_EQ(out[3], 13107);         // red of a white pixel: 13107 + 0
  EXPECT_EQ(out[4], 65535);         // 13107 + 52428 = 65535
  EXPECT_EQ(out[5], 65100);         // 13107 + 51993
}

// Keeping everything leaves every format unchanged, whatever the palette.
TEST(Plasma, KeepingEverythingChangesNothing) {
  for (const pxtest::Format& f : pxtest::AllFormats()) {
    TestBitmap b(9, 6, f);
    b.FillPattern(5);
    const std::vector<uint8_t> before = b.Snapshot();
    const PlasmaParams p = Params(0x15, 100, 300);
    ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
    EXPECT_EQ(b.Snapshot(), before) << f.name;
  }
}

// A gray row takes the palette colour's gray level in its one sample and writes nothing into its
// neighbours: with p = 0, pattern 0 at s = 1 gives columns 128, 235, 244, 146, 31 whose rainbow
// entries have gray levels (2R + 5G + B + 4) >> 3; every pixel shows its own.
TEST(Plasma, GrayRowsTakeTheGrayLevel) {
  // Rainbow entries at 8 bits for the five indices, worked as in RainbowPaletteAndOffsetWrap:
  //   128 (0, 254, 255) -> 191; 235 hue 330.8 sector 5 f = 0.514 (255, 0, 123) -> 79;
  //   244 hue 343.5 f = 0.725 (255, 0, 70) -> 73; 146 hue 205.5 sector 3 f = 0.425
  //   (0, 146, 255) -> 123; 31 hue 43.6 sector 0 f = 0.727 (255, 185, 0) -> 179.
  const int expected[5] = {191, 79, 73, 123, 179};
  TestBitmap b(5, 3, 8);
  pxtest::FillGray(b, [](int x, int y) { return 40 * x + y; });
  const PlasmaParams p = Params(0x00);
  ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Gray(b, x, y), expected[x]) << x << "," << y;
}

// Scheme 0x20 has no blue wave: with nothing kept, every blue sample is 0. Scheme 0x30 with every
// period 0 is black.
TEST(Plasma, SinePalettes) {
  TestBitmap b(16, 9, 24, PX_ORDER_BGR);
  b.FillPattern(2);
  PlasmaParams p = Params(0x25, 0, 150);
  ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
  const std::vector<uint8_t> after = b.Snapshot();
  int green = 0;
  for (size_t i = 0; i < after.size(); i += 3) {
    EXPECT_EQ(after[i], 0);
    green += after[i + 1] > 0;
  }
  EXPECT_GT(green, 100);
  p = PlasmaParams{sizeof(PlasmaParams), 0, 0, 0, 0, 0, 150, 0x33};
  ASSERT_EQ(Px_PlasmaFilterBitmap(b.get(), &p, 0), STATUS_OK);
  for (uint8_t v : b.Snapshot()) EXPECT_EQ(v, 0);
}

}  // namespace
