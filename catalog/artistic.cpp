// Catalog entries of the artistic filters.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "catalog/catalog.h"
#include "pxfx/host.h"

namespace pxfx::catalog {
namespace {

// Registers eight artistic filters as one constant table that generic callers can list, fill with
// values and run without knowing any filter's signature. Each entry ties its names and texts to a
// parameter list and to a lambda that unpacks a value array into the typed call and hands back its
// status. The array is read by position, so a parameter's place in its list, its index in the
// lambda and its place in the call have to change together. The canvas entry also builds and frees
// a texture of its own when the caller brings none.
constexpr const char* kFamily = "Artistic filters";

// Values are written at their final bit position, not counted from zero, so one value of each
// field can simply be ORed together: tile 0x10 with box 0x0 gives 0x10, the default of the canvas
// flags.
constexpr PxFlagValue kCanvasPlacement[] = {{"stretch", 0x00}, {"tile", 0x10}};
constexpr PxFlagValue kCanvasResize[] = {{"box", 0x0}, {"linear", 0x2}, {"cubic", 0x4}};
constexpr PxFlagField kCanvasFields[] = {
    Field("placement", 0xF0, kCanvasPlacement, "the texture stretched over the picture or tiled"),
    Field("resize-mode", 0x0F, kCanvasResize, "how a stretched texture is resampled")};
constexpr PxFlagValue kPencilStrokes[] = {{"two-directions", 0x01}, {"one-direction", 0x02}};
constexpr PxFlagValue kPencilMix[] = {{"off", 0x00}, {"on", 0x10}};
// The two masks must not overlap, since each field is cut out of the same word: 0x12 splits into
// strokes 0x02, one direction, and mix-original 0x10, on.
constexpr PxFlagField kPencilExtFields[] = {
    Field("strokes", 0x0F, kPencilStrokes,
          "dark and bright parts stroked at 135 and 45 degrees, or one direction"),
    Field("mix-original", 0x10, kPencilMix, "the original picture mixed back in")};
constexpr PxFlagValue kPointCanvas[] = {{"image", 0x1}, {"color", 0x2}};
// Shared by the pointillist and the balls fields, which both place it under mask 0xF0; a new value
// or another number here changes both effects.
constexpr PxFlagValue kDots[] = {{"flat", 0x10}, {"balls", 0x20}};
constexpr PxFlagField kPointillistFields[] = {
    Field("canvas", 0x0F, kPointCanvas, "what the dots lie on: the picture or the colour"),
    Field("dots", 0xF0, kDots, "flat dots or stacked balls")};
constexpr PxFlagValue kBallCanvas[] = {{"image", 0x100}, {"pattern", 0x200}};
constexpr PxFlagValue kBallPattern[] = {{"plain", 0x1},
                                        {"column-bands", 0x2},
                                        {"row-bands", 0x3},
                                        {"rings", 0x4},
                                        {"elliptical-rings", 0x5}};
constexpr PxFlagValue kBallColors[] = {{"palette-times-image", 0x1000}, {"mixed", 0x2000}};
// Four fields of four bits each fill the low 16 bits. The default 0x2124 reads from the top as
// mixed colours, the image as canvas, shaded balls and rings; the rings come into play once the
// canvas field is 0x200.
constexpr PxFlagField kBallsFields[] = {
    Field("canvas", 0xF00, kBallCanvas, "what the balls lie on: the picture or a pattern"),
    Field("pattern", 0x0F, kBallPattern, "the canvas pattern"),
    Field("balls", 0xF0, kDots, "flat discs or shaded balls"),
    Field("colors", 0xF000, kBallColors,
          "palette plus brightness times the image, or image and palette mixed by brightness")};

// The lambda of the canvas entry reads these as v[0] to v[6] in this order. In a numeric entry the
// first pair of numbers spans the full range, the second pair a narrower everyday one, and the
// last number is the default: 80 percent for imageAmount.
const PxParamInfo kCanvasParams[] = {
    Picture("texture", "the canvas: a picture of the weave (default: a linen weave of our own)"),
    Uint("imageAmount", "percent", "share of the picture kept; 0 leaves the texture alone", 0, 100,
         0, 100, 80),
    Uint("textureContrast", "percent", "contrast of the texture", 0, 200, 0, 200, 100),
    Int("offsetX", "pixels", "horizontal shift of the texture; 0 or less adds its width once",
        kInt32Min, kInt32Max, 0, 64, 0),
    Int("offsetY", "pixels", "vertical shift of the texture; 0 or less adds its height once",
        kInt32Min, kInt32Max, 0, 64, 0),
    Int("stagger", "pixels", "tiled: shift of each vertical repeat against the one above",
        kInt32Min, kInt32Max, 0, 64, 0),
    NamedFlags("flags",
               "bits 4-7: 0x00 stretch, 0x10 tile; bits 0-3: resize mode 0, 2 or 4 when stretching",
               0x10, kCanvasFields),
};

// The built-in canvas: a plain weave of threads two cells wide, each passing over one crossing
// thread and under the next, rounded across its width, with a little irregularity in the yarn.
// 8-bit gray, 48 x 48 pixels, so that it tiles without a seam.
int32_t MakeWeave(BitmapRecord* texture) {
  // The over-and-under pattern repeats every two cells, 8 pixels, so the side has to be a multiple
  // of 8 for opposite edges to match. Here 48 / 8 gives six whole repeats; a side of 44 would put
  // two equal cells next to each other at the seam.
  constexpr int32_t kSize = 48, kCell = 4;
  // A failure is returned before any row is written, and the record is left for the caller to free
  // in either case.
  int32_t status = PxBitmapCreate(texture, kSize, kSize, 8, PX_ORDER_RGB, 1);
  if (status != STATUS_OK) return status;
  // One byte per pixel at 8 bits, so kSize bytes hold exactly one row.
  uint8_t row[kSize];
  for (int32_t y = 0; y < kSize; ++y) {
    for (int32_t x = 0; x < kSize; ++x) {
      // A checkerboard of cells: pixel (0, 0) lies in cell (0, 0), an even sum, so the vertical
      // thread is on top; pixel (4, 0) lies in cell (1, 0), an odd sum, so the horizontal one is.
      const bool warpOver = ((x / kCell) + (y / kCell)) % 2 == 0;
      // The half pixel samples at pixel centres: 0.125, 0.375, 0.625 and 0.875 of a cell. That
      // keeps the shading symmetric and the sines below above zero, so no pixel column drops to
      // the bare base level.
      const double u = ((x % kCell) + 0.5) / kCell, v = ((y % kCell) + 0.5) / kCell;
      // The half sine is about 0.38 at a thread's edge and 0.92 near its middle, which makes it
      // look round. The axis across the thread is x for a vertical thread and y for a horizontal
      // one, hence the swap of u and v between this line and the next.
      const double across = std::sin(3.1415926535 * (warpOver ? u : v));
      const double along = std::sin(3.1415926535 * (warpOver ? v : u));
      // The irregularity is hashed from the position instead of drawn at random, so the weave is
      // the same on each call and no random state is touched. The casts come before the products
      // because 47 * 73856093 is beyond a signed 32-bit integer, while unsigned arithmetic wraps.
      uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
      // The low bits of the products depend only on the low bits of x and y. Folding high bits
      // down before and after the multiplication spreads the whole position over the value that
      // the remainder below is taken from.
      h ^= h >> 13;
      h *= 0x5bd1e995u;
      h ^= h >> 15;
      // The remainder runs from 0 to 16, so the yarn term runs from -8 to 8 and is centred on
      // zero.
      const double yarn = static_cast<double>(h % 17) - 8.0;
      // At (0, 0) both sines are 0.383 and the hash is 0, so the level is 70 + 120 * 0.383 * 0.815
      // - 8, about 99.4, stored as 99. With these constants levels stay between about 99 and 187;
      // the clamp on the next line matters once they are changed, as a negative or too large
      // double must not be converted to a byte.
      const double level = 70.0 + 120.0 * across * (0.7 + 0.3 * along) + yarn;
      row[x] = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    }
    PxBitmapSetRow(texture, y, row);
  }
  return STATUS_OK;
}

// The reserved flags still take a slot: they are v[2] and are passed on to the export, so the
// entry cannot be dropped without changing the lambda.
const PxParamInfo kPencilParams[] = {
    Uint("amount", "percent", "share of the pencil change applied; 0 leaves the picture", 0, 100, 0,
         100, 100),
    Uint("filterLevel", "level", "breadth of the strokes and length of the hatching", 0, 100, 0,
         100, 30),
    ReservedFlags("flags"),
};

// The first three entries steer the glow filter, the next four the sharpening and the strokes. The
// angle is the one signed value among the eight, and by its text it counts only with the single
// stroke direction, not with the default flags 0x01.
const PxParamInfo kPencilExtParams[] = {
    Uint("dimension", "pixels", "glow filter: side of the square compared with each pixel", 1,
         kUint32Max, 2, 15, 3),
    Uint("gain", "times", "glow filter: multiplier of the mean difference", 0, kUint32Max, 1, 20,
         12),
    Uint("threshold", "levels", "glow filter: weaker lines are left out (up to 255; deeper: more)",
         0, 255, 0, 128, 8),
    Uint("filterValueA", "per mille", "sharpening before the strokes", 0, 1000, 0, 1000, 300),
    Uint("filterValueB", "pixels", "length of the strokes", 0, kUint32Max, 0, 40, 16),
    Uint("filterValueC", "per mille", "sharpening after the strokes", 0, 1000, 0, 1000, 150),
    Int("angle", "1/100 degree", "direction of the strokes in the short pipeline", -18000, 18000,
        -18000, 18000, 4500),
    NamedFlags("flags",
               "0x01 dark and bright parts stroked at 135 and 45 degrees, else 0x02 one stroke "
               "direction; 0x10 mixes the original picture back in",
               0x01, kPencilExtFields),
};

const PxParamInfo kImpressionistParams[] = {
    Uint("horizontalSize", "pixels", "extent of the scatter along the rows; 0 counts as 1", 0,
         kUint32Max, 1, 40, 8),
    Uint("verticalSize", "pixels", "extent of the scatter along the columns; 0 counts as 1", 0,
         kUint32Max, 1, 40, 8),
    ReservedFlags("flags"),
};

// fadeDownward is a switch, yet it takes the full signed range because any nonzero value turns it
// on; the narrower range 0 to 1 is enough to reach both cases.
const PxParamInfo kOceanParams[] = {
    Uint("amplitude", "pixels", "largest displacement of the reflection, reached at the bottom", 0,
         kUint32Max, 0, 60, 12),
    Uint("frequency", "periods", "wave periods over the rectangle's height and over its width", 0,
         kUint32Max, 0, 60, 14),
    Int("fadeDownward", "", "nonzero: the reflection dominates at the horizon and fades downwards",
        kInt32Min, kInt32Max, 0, 1, 1),
    ReservedFlags("flags"),
};

// The real upper limit of both values is the picture's height, which a fixed table cannot hold, so
// the maximum given here is only that of the type.
const PxParamInfo kRevParams[] = {
    Uint("lineSpacing", "rows", "rows left out between two traced rows; at most the height", 0,
         kUint32Max, 0, 30, 5),
    Uint("lineHeight", "rows", "rows by which white raises its dot; at most the height", 0,
         kUint32Max, 0, 60, 10),
    ReservedFlags("flags"),
};

// The default flags 0x12 combine canvas 2, the colour, with flat dots 0x10; `color` therefore
// counts by default and stops counting when the low four bits are 1.
const PxParamInfo kPointillistParams[] = {
    Uint("dotRadius", "pixels", "radius of every dot", 1, kUint32Max, 1, 30, 4),
    Color("color", "canvas colour with canvas 2", 0xF4F0E8),
    NamedFlags(
        "flags",
        "bits 0-3 canvas: 1 the image, 2 `color`; bits 4-7 dots: 0x10 flat, 0x20 stacked balls",
        0x12, kPointillistFields),
};

// Warm and cool tones, as COLORREF (0x00BBGGRR).
const int32_t kBallPalette[] = {0x3050E0, 0x30B0F0, 0x40C080, 0xC08040, 0xA04090, 0xE0E0E0};

// Twelve entries, v[0] to v[11]. The palette is one entry but becomes two arguments, pointer and
// count, so arguments after it sit one place further along than their index. The literal 6 is the
// length of kBallPalette and has to follow it; a larger number would read past the array.
const PxParamInfo kBallsParams[] = {
    Int("ballCount", "balls", "number of balls drawn", kInt32Min, kInt32Max, 0, 20000, 600),
    Uint("ballRadius", "pixels", "mean radius", 1, kUint32Max, 1, 60, 12),
    Uint("radiusVariation", "percent", "spread of the radii around the mean", 0, 100, 0, 100, 50),
    Uint("lightAngle", "1/100 degree", "direction the light comes from, in the picture plane", 0,
         kUint32Max, 0, 36000, 22500),
    Color("highlightColor", "colour laid over each ball by its shading", 0xFFFFFF),
    Color("backColor", "plain canvas colour; first colour of the patterns", 0x201810),
    Color("backColor2", "second colour of the patterns", 0x705840),
    List("palette", "COLORREF", "ball colours (0x00BBGGRR)", kBallPalette, 6, 0, 0xFFFFFF),
    // 255 at most on 8-bit rows, 65535 on 16-bit ones (4095 at 12 bits): the bound depends on
    // the picture.
    Uint("ballBrightness", "level", "brightness mixed into each ball colour (0-255, 0-65535 deep)",
         0, kUint32Max, 0, 255, 96),
    Uint("brightnessVariation", "percent", "random spread of the brightness", 0, 100, 0, 100, 40),
    Uint("patternFrequency", "1/100 half period", "half cosine periods of the canvas pattern", 0,
         kUint32Max, 0, 2000, 600),
    NamedFlags(
        "flags",
        "0x100 canvas is the image, 0x200 canvas by bits 0-3 (1 plain, 2 column bands, 3 row "
        "bands, 4 rings, 5 elliptical rings); 0x10 flat discs, 0x20 balls; 0x1000 palette plus "
        "brightness times the image, 0x2000 image and palette mixed by brightness",
        0x2124, kBallsFields),
};

constexpr PxParamSetting kPencilNone[] = {Set("amount", 0)};
const PxArgumentSet kPencilUnchanged = Variant("amount 0", kPencilNone);

// 0x12 picks one stroke direction and mixes the original in. The angle, -30 degrees here, is set
// along with it because that pipeline is the one that uses it.
constexpr PxParamSetting kPencilExtShort[] = {Set("flags", 0x12), Set("angle", -3000)};
const PxArgumentSet kPencilExtVariants[] = {
    Variant("one direction, original mixed back", kPencilExtShort)};

// Both extents have to be 1: a scatter one pixel long can pick nothing but the pixel itself, while
// either default of 8 would still move pixels.
constexpr PxParamSetting kImpressionistNone[] = {Set("horizontalSize", 1), Set("verticalSize", 1)};
const PxArgumentSet kImpressionistUnchanged = Variant("sizes 1 and 1", kImpressionistNone);

constexpr PxParamSetting kOceanRising[] = {Set("fadeDownward", 0)};
const PxArgumentSet kOceanVariants[] = {Variant("reflection growing downwards", kOceanRising)};

// 0x21 is stacked balls, 0x20, on the image, 0x1, so the canvas colour plays no part.
constexpr PxParamSetting kPointillistBalls[] = {Set("flags", 0x21)};
const PxArgumentSet kPointillistVariants[] = {Variant("balls on the image", kPointillistBalls)};

// 0x1214 splits into multiplied colours 0x1000, pattern canvas 0x200, flat discs 0x10 and rings
// 0x4. The next set, 0x2225, takes the other colour and ball modes, and both use the pattern
// canvas that the default flags leave out.
constexpr PxParamSetting kBallsRings[] = {Set("flags", 0x1214)};
constexpr PxParamSetting kBallsEllipses[] = {Set("flags", 0x2225)};
const PxArgumentSet kBallsVariants[] = {Variant("rings, flat discs, multiplied", kBallsRings),
                                        Variant("elliptical rings, balls, mixed", kBallsEllipses)};

// Leaving bit 0x10 out is what selects stretching; only then does the resize mode in the low bits,
// 2 for linear, count.
constexpr PxParamSetting kCanvasStretch[] = {Set("flags", 0x02), Set("offsetX", 5)};
// Flags are left at their default 0x10 on purpose: the stagger applies to tiled textures only.
constexpr PxParamSetting kCanvasStagger[] = {Set("stagger", 7), Set("offsetY", 3)};
constexpr PxParamSetting kCanvasTextureOnly[] = {Set("imageAmount", 0), Set("flags", 0x04)};
const PxArgumentSet kCanvasVariants[] = {
    Variant("stretched, linear", kCanvasStretch), Variant("staggered repeats", kCanvasStagger),
    Variant("texture alone, smooth stretch", kCanvasTextureOnly)};

// Entries are positional. Those that stop early, as rev-effect does after its lambda, leave the
// remaining members at their initial values, so a variant list or an unchanged case can be added
// only at the end and in order.
const PxEffectInfo kArtisticEffects[] = {
    {"canvas", "Px_CanvasBitmap", kFamily, "Paints the picture on a textured canvas",
     CountOf(kCanvasParams), kCanvasParams, STATUS_BAD_BITMAP, 0,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       BitmapRecord weave;
       // Needed even when the caller supplies a texture: the free at the end runs on this record
       // in both cases and must find it zeroed, not filled with stack garbage.
       std::memset(&weave, 0, sizeof(weave));
       BitmapRecord* texture = v[0].bitmap;
       // A null texture selects the built-in weave. It is made anew for each call, so calls share
       // nothing.
       if (!texture) {
         const int32_t status = MakeWeave(&weave);
         if (status != STATUS_OK) {
           PxBitmapFree(&weave);
           return status;
         }
         texture = &weave;
       }
       // The status is held in a variable because the weave has to outlive this call and still be
       // freed before returning.
       const int32_t status = Px_CanvasBitmap(
           b, texture, static_cast<uint32_t>(v[1].value), static_cast<uint32_t>(v[2].value),
           static_cast<int32_t>(v[3].value), static_cast<int32_t>(v[4].value),
           static_cast<int32_t>(v[5].value), static_cast<uint32_t>(v[6].value));
       // Releases only the local record; a texture passed in v[0] stays with the caller.
       PxBitmapFree(&weave);
       return status;
     },
     CountOf(kCanvasVariants), kCanvasVariants},
    {"colored-pencil", "Px_ColoredPencilBitmap", kFamily,
     "Redraws the picture as coloured pencil strokes on white paper", CountOf(kPencilParams),
     kPencilParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ColoredPencilBitmap(b, static_cast<uint32_t>(v[0].value),
                                     static_cast<uint32_t>(v[1].value),
                                     static_cast<uint32_t>(v[2].value));
     },
     0, nullptr, &kPencilUnchanged, PX_UNCHANGED_OK},
    {"colored-pencil-ext", "Px_ColoredPencilBitmapExt", kFamily,
     "A pencil drawing from strokes along two directions and the picture's edges as lines",
     CountOf(kPencilExtParams), kPencilExtParams, STATUS_BAD_PARAMETER, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Only v[6] is cast to a signed type, so that an angle such as -3000 arrives negative.
       return Px_ColoredPencilBitmapExt(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<uint32_t>(v[4].value), static_cast<uint32_t>(v[5].value),
           static_cast<int32_t>(v[6].value), static_cast<uint32_t>(v[7].value));
     },
     CountOf(kPencilExtVariants), kPencilExtVariants},
    {"impressionist", "Px_ImpressionistBitmap", kFamily,
     "Breaks the picture into short random strokes along the rows and columns",
     CountOf(kImpressionistParams), kImpressionistParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ImpressionistBitmap(b, static_cast<uint32_t>(v[0].value),
                                     static_cast<uint32_t>(v[1].value),
                                     static_cast<uint32_t>(v[2].value));
     },
     0, nullptr, &kImpressionistUnchanged, PX_UNCHANGED_ANSWER},
    {"ocean", "Px_OceanBitmap", kFamily,
     "Turns the lower half into rippled water reflecting the upper half", CountOf(kOceanParams),
     kOceanParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_OceanBitmap(b, static_cast<uint32_t>(v[0].value),
                             static_cast<uint32_t>(v[1].value), static_cast<int32_t>(v[2].value),
                             static_cast<uint32_t>(v[3].value));
     },
     CountOf(kOceanVariants), kOceanVariants},
    {"rev-effect", "Px_RevEffectBitmap", kFamily,
     "Redraws the picture as raised white lines on black, lifted by their brightness",
     CountOf(kRevParams), kRevParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_RevEffectBitmap(b, static_cast<uint32_t>(v[0].value),
                                 static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value));
     }},
    {"pointillist", "Px_PointillistBitmap", kFamily,
     "Repaints the picture as round anti-aliased dots of the colours below them",
     CountOf(kPointillistParams), kPointillistParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PointillistBitmap(b, static_cast<uint32_t>(v[0].value),
                                   static_cast<COLORREF>(v[1].value),
                                   static_cast<uint32_t>(v[2].value));
     },
     CountOf(kPointillistVariants), kPointillistVariants},
    {"colored-balls", "Px_ColoredBallsBitmap", kFamily,
     "Scatters shaded balls of random size and palette colour over the picture or a pattern",
     CountOf(kBallsParams), kBallsParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The palette's length is its count; a negative list length is no palette.
       const uint32_t count = v[7].listCount < 0 ? 0u : static_cast<uint32_t>(v[7].listCount);
       // The list's signed 32-bit elements are handed over in place as COLORREF, without a copy.
       // The count above is checked first because -1 cast straight to unsigned would announce
       // 4294967295 colours.
       return Px_ColoredBallsBitmap(
           b, static_cast<int32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value), static_cast<COLORREF>(v[5].value),
           static_cast<COLORREF>(v[6].value), reinterpret_cast<const COLORREF*>(v[7].list), count,
           static_cast<uint32_t>(v[8].value), static_cast<uint32_t>(v[9].value),
           static_cast<uint32_t>(v[10].value), static_cast<uint32_t>(v[11].value));
     },
     CountOf(kBallsVariants), kBallsVariants},
};

}  // namespace

// Hands out a pointer into the static table, which lives as long as the program and must not be
// freed; the count comes from the array's size, so a new entry needs no change here.
Family ArtisticEffects() {
  return {kArtisticEffects, sizeof(kArtisticEffects) / sizeof(kArtisticEffects[0])};
}

}  // namespace pxfx::catalog
