// Catalog entries of the tiles, mosaics and cells.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Tiles, mosaics and cells";

// Flag values are stored in place, not shifted down: a switch under mask 0x02 is on at 0x02. Each
// of the three on/off tables therefore fits one mask and cannot stand in for another.
constexpr PxFlagValue kOff1[] = {{"off", 0x00}, {"on", 0x01}};
constexpr PxFlagValue kOff2[] = {{"off", 0x00}, {"on", 0x02}};
constexpr PxFlagValue kOff100[] = {{"off", 0x000}, {"on", 0x100}};
constexpr PxFlagValue kCellValue[] = {{"maximum", 0x0}, {"minimum", 0x1}, {"average", 0x2}};
// Neither shape is 0: a word with both bits clear matches no name here, so each flags setting for
// pixelate states 0x10 or 0x20 itself.
constexpr PxFlagValue kCellShape[] = {{"rectangular", 0x10}, {"polar", 0x20}};
constexpr PxFlagValue kCellWidthIs[] = {{"count", 0x100}, {"size", 0x200}};
constexpr PxFlagValue kCellHeightIs[] = {{"count", 0x400}, {"size", 0x800}};
// The four masks do not overlap, so a word splits one way only. The default 0xA12 reads as 0x2
// average, 0x10 rectangular, 0x200 width as a size and 0x800 height as a size.
constexpr PxFlagField kPixelateFields[] = {
    Field("cell-value", 0x0F, kCellValue, "what a cell shows: its maximum, minimum or average"),
    Field("cells", 0xF0, kCellShape, "rectangular cells, or sectors of rings about the centre"),
    Field("width-is", 0x300, kCellWidthIs, "cellWidth as a count of cells or as a size"),
    Field("height-is", 0xC00, kCellHeightIs, "cellHeight as a count of cells or as a size")};
constexpr PxFlagValue kRingAngles[] = {{"random", 0x00}, {"stepped", 0x10}};
constexpr PxFlagValue kRingSizeIs[] = {{"ring-width", 0x100}, {"outer-radius", 0x200}};
// The default 0x101 splits into edge mode 1 (nearest pixel), random angles since 0x10 is clear,
// and 0x100 for a ring width.
constexpr PxFlagField kRingFields[] = {
    Field("edge-mode", 0x0F, kFillModeValues,
          "sources beyond the edge: the fill colour, the nearest pixel, or unchanged"),
    Field("angles", 0x10, kRingAngles, "ring turns drawn at random or growing by the step"),
    Field("size-is", 0x300, kRingSizeIs, "sizeValue as the ring width or the outer radius")};
// Shared by puzzle and dice. Neither choice is 0, so a flags word has to set 0x10 or 0x20 to say
// what the two numbers mean.
constexpr PxFlagValue kPieceValues[] = {{"sizes", 0x10}, {"counts", 0x20}};
constexpr PxFlagField kPuzzleFields[] = {
    Field("borders", 0x01, kOff1, "borders round the pieces"),
    Field("shuffle", 0x02, kOff2, "pieces swapped at random"),
    Field("values", 0x30, kPieceValues, "the two values as piece sizes or as counts"),
    Field("fit", 0x100, kOff100, "whole pieces only")};
// The puzzle's fields without the shuffle: bit 0x02 has no name here, and the other masks mean the
// same in both effects.
constexpr PxFlagField kDiceFields[] = {
    Field("borders", 0x01, kOff1, "borders round the pieces"),
    Field("values", 0x30, kPieceValues, "the two values as piece sizes or as counts"),
    Field("fit", 0x100, kOff100, "whole pieces only")};
constexpr PxFlagValue kMosaicPattern[] = {{"grid", 0x0}, {"rings", 0x1}, {"none", 0x2}};
// Used by both mosaics. The gray mode is one less than the digit in bits 4-7: 0x10 is mode 0 and
// 0x20 is mode 1, which leaves 0 free to mean no shadow.
constexpr PxFlagValue kMosaicShadow[] = {
    {"off", 0x00}, {"gray-mode-0", 0x10}, {"gray-mode-1", 0x20}};
constexpr PxFlagField kMosaicFields[] = {
    Field("pattern", 0x0F, kMosaicPattern, "the lines: a grid, rings and rays, or none"),
    Field("shadow", 0xF0, kMosaicShadow, "a shadow, in gray mode 0 or 1")};
constexpr PxFlagValue kRomanLayout[] = {{"grid", 0x0}, {"rings", 0x1}, {"medallion", 0x2}};
constexpr PxFlagField kRomanFields[] = {
    Field("layout", 0x0F, kRomanLayout, "the stones: a grid, rings, or a medallion on a grid"),
    Field("shadow", 0xF0, kMosaicShadow, "a shadow, in gray mode 0 or 1")};

// The order is a contract: the pixelate lambda in kTileEffects reads these by position, v[0] to
// v[4], so a row moved or inserted here must be matched there. A number row gives a wide range, a
// narrower one and the default, for cellWidth all of int32_t, 1 to 200, and 14.
const PxParamInfo kPixelateParams[] = {
    Int("cellWidth", "pixels, cells, degrees or sectors",
        "rectangular: cell width (or column count with 0x100); polar: sector angle (or sector "
        "count with 0x100)",
        kInt32Min, kInt32Max, 1, 200, 14),
    Int("cellHeight", "pixels or cells",
        "rectangular: cell height (or row count with 0x400); polar: ring width (or ring count "
        "with 0x400)",
        kInt32Min, kInt32Max, 1, 200, 14),
    Uint("opacity", "percent", "share of the cell value in each pixel; 0 changes nothing", 0, 100,
         1, 100, 100),
    Point("center", "polar cells: the centre, at most one pixel outside the rectangle", 500, 500),
    NamedFlags(
        "flags",
        "bits 0-3 cell value: 0 maximum, 1 minimum, 2 average; 0x10 rectangular cells, 0x20 "
        "polar cells; 0x100 cellWidth is a count, 0x200 a size; 0x400 cellHeight is a count, "
        "0x800 a size (one of the four must be set)",
        0xA12, kPixelateFields),
};

// The wide range of distance covers negative shifts, which kFragmentBack uses although the narrow
// range starts at 0. The reserved flags keep slot 2 because the export still takes them.
const PxParamInfo kFragmentParams[] = {
    Int("distance", "pixels", "shift of each of the four copies, across and down", kInt32Min,
        kInt32Max, 0, 50, 6),
    Uint("opacity", "percent", "the mean of the copies is scaled by this share", 0, 100, 0, 100,
         100),
    ReservedFlags("flags"),
};

// Ten rings of ten pixels turned at random; a source beyond the edge repeats the nearest pixel.
const PxParamInfo kRingParams[] = {
    Point("center", "centre of the rings, inside the bitmap (its right and bottom edges included)",
          500, 500),
    Uint("sizeValue", "pixels",
         "ring width (flags 0x100) or outer radius (0x200); 2 to the bitmap's diagonal", 0,
         kUint32Max, 2, 400, 10),
    Uint("countValue", "rings", "number of rings; 1 to half the bitmap's diagonal", 0, kUint32Max,
         1, 60, 10),
    Uint("seed", "", "seed of the random angles, 0 to 500; 0 takes the tick count", 0, kUint32Max,
         0, 500, 7),
    Color("fillColor", "colour for sources beyond the edge (edge mode 0)", 0x000000),
    Int("angle", "1/100 degree", "step between rings with flags 0x10", kInt32Min, kInt32Max, -18000,
        18000, 1500),
    NamedFlags(
        "flags",
        "bits 0-1 edge mode: 0 colour, 1 nearest pixel, 2 unchanged; 0x10 angles grow by the "
        "step, else random; 0x100 the size is the ring width, 0x200 the outer radius",
        0x101, kRingFields),
};

// 0xA20 is 0x0 maximum, 0x20 polar, 0x200 and 0x800 both as sizes. cellWidth is then an angle, 45
// degrees or 8 sectors to the full turn, and cellHeight a ring width of 4 pixels.
constexpr PxParamSetting kPixelatePolar[] = {Set("flags", 0xA20), Set("cellWidth", 45),
                                             Set("cellHeight", 4)};
// 0x511 is 0x1 minimum, 0x10 rectangular, 0x100 and 0x400 both as counts: 3 columns by 2 rows.
constexpr PxParamSetting kPixelateCounted[] = {Set("flags", 0x511), Set("cellWidth", 3),
                                               Set("cellHeight", 2), Set("opacity", 50)};
// 0x522 is 0x2 average, 0x20 polar and both numbers as counts, so the 8 is a number of sectors
// where kPixelatePolar gives degrees.
constexpr PxParamSetting kPixelatePolarCounted[] = {Set("flags", 0x522), Set("cellWidth", 8),
                                                    Set("cellHeight", 3)};
// Together with the defaults these reach all three cell values, and both shapes with sizes as well
// as with counts.
const PxArgumentSet kPixelateVariants[] = {
    Variant("polar cells, maximum", kPixelatePolar),
    Variant("counted columns and rows, minimum, half opacity", kPixelateCounted),
    Variant("counted sectors and rings, average", kPixelatePolarCounted)};

// A shift of -3 lies below the narrow range of 0 to 50 but inside the wide one. Opacity 60 scales
// the mean down: a mean of 200 becomes 120.
constexpr PxParamSetting kFragmentBack[] = {Set("distance", -3), Set("opacity", 60)};
const PxArgumentSet kFragmentVariants[] = {Variant("a negative distance, darker", kFragmentBack)};

// The sweeps' 15 x 11 pictures have a diagonal of 18: at most 9 rings.
constexpr PxParamSetting kRingGrowing[] = {Set("flags", 0x210), Set("sizeValue", 16),
                                           Set("countValue", 4), Set("angle", 2500)};
// 0x102 is edge mode 2 (unchanged), random angles and a ring width: 5 rings of 3 pixels reach 15
// pixels from the centre, within the diagonal of 18.
constexpr PxParamSetting kRingKeep[] = {Set("flags", 0x102), Set("sizeValue", 3),
                                        Set("countValue", 5)};
// 0x203 is 0x200 for an outer radius plus edge mode 3. Both numbers sit at their limits for a 15 x
// 11 picture: radius 18 is the diagonal and 9 rings is half of it, which gives 18 / 9 = 2 pixels a
// ring.
constexpr PxParamSetting kRingNarrow[] = {Set("flags", 0x203), Set("sizeValue", 18),
                                          Set("countValue", 9)};
const PxArgumentSet kRingVariants[] = {
    Variant("growing angles out to a radius, colour fill", kRingGrowing),
    Variant("random angles, unchanged edges", kRingKeep),
    Variant("rings raised to 2 pixels, edge mode 3", kRingNarrow)};

// Six columns and four rows: square pieces on a 3:2 picture.
const PxParamInfo kPuzzleParams[] = {
    Uint("horizontalValue", "pieces or pixels",
         "piece columns (flags 0x20) or piece width (0x10); 1 to the rectangle's width", 0,
         kUint32Max, 1, 40, 6),
    Uint("verticalValue", "pieces or pixels",
         "piece rows (flags 0x20) or piece height (0x10); 1 to the rectangle's height", 0,
         kUint32Max, 1, 40, 4),
    Uint("seed", "", "seed of the shuffle, 0 to 500; 0 takes the tick count", 0, kUint32Max, 0, 500,
         7),
    NamedFlags(
        "flags",
        "0x01 borders, 0x02 shuffle, 0x10 the values are piece sizes, 0x20 counts (one of the "
        "two), 0x100 fit whole pieces (without a region the picture takes the fitted size)",
        0x23, kPuzzleFields),
    Color("borderColor", "colour of the borders round the pieces", 0x202020),
};

// Same slots in the same order as kPuzzleParams, with the seed driving the turns instead of the
// shuffle. The default 0x21 is borders plus counts, and 6 by 4 cuts a 600 x 400 picture into
// squares of 100.
const PxParamInfo kDiceParams[] = {
    Uint("horizontalValue", "pieces or pixels",
         "piece columns (flags 0x20) or piece width (0x10); 1 to the rectangle's width", 0,
         kUint32Max, 1, 40, 6),
    Uint("verticalValue", "pieces or pixels",
         "piece rows (flags 0x20) or piece height (0x10); 1 to the rectangle's height", 0,
         kUint32Max, 1, 40, 4),
    Uint("seed", "", "seed of the turns, 0 to 500; 0 takes the tick count", 0, kUint32Max, 0, 500,
         7),
    NamedFlags("flags",
               "0x01 borders, 0x10 the values are piece sizes, 0x20 counts (one of the two), 0x100 "
               "fit whole pieces (without a region the picture takes the fitted size)",
               0x21, kDiceFields),
    Color("borderColor", "colour of the borders round the pieces", 0x202020),
};

// 0x11 is borders and piece sizes with the shuffle off. A 15 x 11 picture holds 3 whole pieces of
// 4 x 3 each way, with 3 columns and 2 rows of pixels left over.
constexpr PxParamSetting kPuzzleSizes[] = {Set("flags", 0x11), Set("horizontalValue", 4),
                                           Set("verticalValue", 3)};
// 0x12 is shuffle and piece sizes. Pieces of 4 x 4 fit a 15 x 11 picture 3 times across and 2
// times down and leave 3 pixels both ways. Seed 0 takes the tick count, so two runs need not
// match.
constexpr PxParamSetting kPuzzleRemainders[] = {Set("flags", 0x12), Set("horizontalValue", 4),
                                                Set("verticalValue", 4), Set("seed", 0)};
const PxArgumentSet kPuzzleVariants[] = {
    Variant("piece sizes, borders on the unshuffled picture", kPuzzleSizes),
    Variant("partial pieces shuffled, seeded from the clock", kPuzzleRemainders)};

// A square piece still fills its own place after a quarter turn. At 4 x 4 a 15 x 11 picture keeps
// strips of 3 pixels, because 15 - 3 * 4 and 11 - 2 * 4 are both 3.
constexpr PxParamSetting kDiceSquares[] = {Set("flags", 0x11), Set("horizontalValue", 4),
                                           Set("verticalValue", 4)};
// A 3 x 2 piece would not cover its own place after a quarter turn, hence the mirroring the
// variant is named for. With 0x10 alone there are no borders.
constexpr PxParamSetting kDiceOblong[] = {Set("flags", 0x10), Set("horizontalValue", 3),
                                          Set("verticalValue", 2), Set("seed", 0)};
const PxArgumentSet kDiceVariants[] = {
    Variant("square pieces with strips, borders", kDiceSquares),
    Variant("oblong pieces mirrored, seeded from the clock", kDiceOblong)};

// Light grout lines added over the picture on a black mask, then a relief shadow from them.
const PxParamInfo kMosaicParams[] = {
    Uint("mixPercent", "percent", "weight of both the mask and the picture in the sum", 0, 100, 0,
         100, 100),
    Uint("lineWidth", "pixels", "pen width of the grout lines", 1, 15, 1, 15, 3),
    Uint("tileWidth", "pixels or degrees",
         "grid: distance between vertical lines; rings: angle between rays (1 to 360)", 1,
         kUint32Max, 4, 200, 32),
    Uint("tileHeight", "pixels",
         "grid: distance between horizontal lines; rings: distance between rings (at most the "
         "diagonal)",
         1, kUint32Max, 4, 200, 32),
    Point("center", "rings: the centre, inside the processed rectangle (from its corner)", 500,
          500),
    NamedFlags(
        "patternFlags",
        "bits 0-3: 0 grid, 1 rings and rays, 2-15 no lines; bits 4-7: 1 or 2 a shadow in gray "
        "mode 0 or 1; at most 0x21",
        0x10, kMosaicFields),
    Uint("shadowParamA", "", "shadow direction, 0 to 7", 0, kUint32Max, 0, 7, 3),
    Uint("shadowParamB", "", "shadow threshold, 0 to 255", 0, kUint32Max, 0, 255, 16),
    Color("lineColor", "colour of the grout lines", 0xA0A0A0),
    Color("backgroundColor", "colour of the mask between the lines", 0x000000),
};

// A named function because this export takes a record rather than a list of arguments. It copies
// v[0] to v[9] in the order of kMosaicParams, so the two must be changed together, and hands back
// the export's status as it is.
int32_t PXFX_CALL InvokeMosaic(BitmapRecord* b, const PxParamValue* v) {
  MosaicTilesRecord r{};
  // r{} has zeroed every field, so the size has to be written by hand.
  r.structSize = sizeof(MosaicTilesRecord);
  r.mixPercent = static_cast<uint32_t>(v[0].value);
  r.lineWidth = static_cast<uint32_t>(v[1].value);
  r.tileWidth = static_cast<uint32_t>(v[2].value);
  r.tileHeight = static_cast<uint32_t>(v[3].value);
  // One point slot fills two fields: both coordinates come from v[4], and the flags follow at
  // v[5], not v[6].
  r.centerX = v[4].point.x;
  r.centerY = v[4].point.y;
  r.patternFlags = static_cast<uint32_t>(v[5].value);
  r.shadowParamA = static_cast<uint32_t>(v[6].value);
  r.shadowParamB = static_cast<uint32_t>(v[7].value);
  r.lineColor = static_cast<COLORREF>(v[8].value);
  r.backgroundColor = static_cast<COLORREF>(v[9].value);
  return Px_MosaicTilesBitmap(b, &r, 0);
}

// The sweeps' pictures are 15 x 11: rings 4 apart reach their diagonal.
constexpr PxParamSetting kMosaicRings[] = {Set("patternFlags", 0x21), Set("tileWidth", 30),
                                           Set("tileHeight", 4), Set("lineWidth", 1)};
// 0x00 is a grid with no shadow. At mixPercent 50 the mask and the picture each count half: a
// picture value of 200 over the gray 0x80 (128) gives 100 + 64 = 164 between the lines.
constexpr PxParamSetting kMosaicHalf[] = {Set("patternFlags", 0x00), Set("mixPercent", 50),
                                          Set("backgroundColor", 0x808080), Set("tileWidth", 5),
                                          Set("tileHeight", 4)};
constexpr PxParamSetting kMosaicBlank[] = {Set("patternFlags", 0x02)};
const PxArgumentSet kMosaicVariants[] = {
    Variant("rings and rays, shadow from the gray levels", kMosaicRings),
    Variant("grid mixed half and half with a gray mask, no shadow", kMosaicHalf),
    Variant("no lines: the plain mask", kMosaicBlank)};

// Stones of 5 pixels and 2 of grout: 7-pixel tiles.
const PxParamInfo kRomanParams[] = {
    Uint("stoneWidth", "pixels",
         "stone width (grid) or stone length along a ring and ring spacing; 2 to half the "
         "rectangle's width (grid) or to a quarter of its diagonal (rings)",
         0, kUint32Max, 2, 60, 5),
    Uint("stoneHeight", "pixels", "stone height of the grid; 2 to half the rectangle's height", 0,
         kUint32Max, 2, 60, 5),
    Uint("groutWidth", "pixels", "gap between the stones, 1 to 15", 0, kUint32Max, 1, 15, 2),
    Uint("shadowDirection", "", "shadow direction 0 to 7 (flags 0x10 or 0x20)", 0, kUint32Max, 0, 7,
         3),
    Uint("shadowThreshold", "", "shadow threshold 0 to 255 (flags 0x10 or 0x20)", 0, kUint32Max, 0,
         255, 16),
    Color("groutColor", "colour of the grout between the stones", 0x303030),
    NamedFlags("flags",
               "bits 0-3 layout: 0 a grid, 1 rings, 2 a medallion of rings on a grid (3-15 change "
               "nothing); 0x10 or 0x20: a shadow in gray mode 0 or 1; at most 0x22",
               0x10, kRomanFields),
};

// The default stoneWidth of 5 is too large for a 15 x 11 picture: rings allow at most a quarter of
// the diagonal, and 18 / 4 gives 4. Stones of 2 with grout of 1 repeat every 3 pixels.
constexpr PxParamSetting kRomanRings[] = {Set("flags", 0x21), Set("stoneWidth", 2),
                                          Set("groutWidth", 1)};
// 0x02 is the medallion with no shadow. On a 15 x 11 picture the stone height of 3 stays under its
// limit of 5, half of 11.
constexpr PxParamSetting kRomanMedallion[] = {Set("flags", 0x02), Set("stoneWidth", 2),
                                              Set("stoneHeight", 3)};
const PxArgumentSet kRomanVariants[] = {
    Variant("rings of stones, shadow from the gray levels", kRomanRings),
    Variant("a medallion on a grid, no shadow", kRomanMedallion)};

// Each row joins a short name, the export, its parameter table and a callable that unpacks the
// value slots into the export's arguments. The compiler does not check slot numbers against the
// table, so edit both together. Rows stop after the variants here; those in catalog/waves.cpp fill
// two more members.
const PxEffectInfo kTileEffects[] = {
    {"pixelate", "Px_PixelateBitmap", kFamily,
     "Blocks of one colour: the maximum, minimum or average of rectangular or polar cells",
     CountOf(kPixelateParams), kPixelateParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PixelateBitmap(b, static_cast<int32_t>(v[0].value),
                                static_cast<int32_t>(v[1].value), static_cast<uint32_t>(v[2].value),
                                v[3].point, static_cast<uint32_t>(v[4].value));
     },
     CountOf(kPixelateVariants), kPixelateVariants},
    {"fragment", "Px_FragmentBitmap", kFamily,
     "Four diagonally shifted copies averaged, as through a cracked lens (8-bit images)",
     CountOf(kFragmentParams), kFragmentParams, STATUS_NULL_BITMAP, PX_TRAIT_EFFECT_BOUNDS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_FragmentBitmap(b, static_cast<int32_t>(v[0].value),
                                static_cast<uint32_t>(v[1].value),
                                static_cast<uint32_t>(v[2].value));
     },
     CountOf(kFragmentVariants), kFragmentVariants},
    {"ring-effect", "Px_RingEffectBitmap", kFamily,
     "Concentric rings round a centre, each turned by its own angle (random or growing)",
     CountOf(kRingParams), kRingParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Seven slots become eight arguments after b, since v[0] is split into x and y. The step
       // angle in v[5] has to stay signed, as its range includes negative steps.
       return Px_RingEffectBitmap(
           b, v[0].point.x, v[0].point.y, static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value), static_cast<int32_t>(v[5].value),
           static_cast<uint32_t>(v[6].value));
     },
     CountOf(kRingVariants), kRingVariants},
    {"puzzle", "Px_PuzzleEffectBitmap", kFamily,
     "Cuts the picture into a grid of pieces, shuffles them and draws their borders",
     CountOf(kPuzzleParams), kPuzzleParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PuzzleEffectBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value));
     },
     CountOf(kPuzzleVariants), kPuzzleVariants},
    {"dice", "Px_DiceEffectBitmap", kFamily,
     "Cuts the picture into a grid of pieces and turns or mirrors each at random",
     CountOf(kDiceParams), kDiceParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_DiceEffectBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value));
     },
     CountOf(kDiceVariants), kDiceVariants},
    {"mosaic-tiles", "Px_MosaicTilesBitmap", kFamily,
     "Tiles: wavy grout lines in a grid or in rings and rays, mixed in, with a relief shadow",
     CountOf(kMosaicParams), kMosaicParams, STATUS_NULL_BITMAP,
     PX_TRAIT_EFFECT_BOUNDS | PX_TRAIT_DRAWS_RANDOM, InvokeMosaic, CountOf(kMosaicVariants),
     kMosaicVariants},
    {"roman-mosaic", "Px_RomanMosaicBitmap", kFamily,
     "Small stones of the picture's colours set in grout: a grid, rings or a medallion",
     CountOf(kRomanParams), kRomanParams, STATUS_NULL_BITMAP,
     PX_TRAIT_EFFECT_BOUNDS | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The colour comes before the flags here, v[5] then v[6], the reverse of puzzle and dice.
       // Both are plain 32-bit numbers, so a swap would still compile.
       return Px_RomanMosaicBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<uint32_t>(v[4].value), static_cast<COLORREF>(v[5].value),
           static_cast<uint32_t>(v[6].value));
     },
     CountOf(kRomanVariants), kRomanVariants},
};

}  // namespace

// The count is worked out from the array, so a new row in kTileEffects needs no change here. The
// table is static, so the address handed out stays valid for the whole run.
Family TileEffects() { return {kTileEffects, sizeof(kTileEffects) / sizeof(kTileEffects[0])}; }

}  // namespace pxfx::catalog
