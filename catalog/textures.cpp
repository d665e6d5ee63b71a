// Catalog entries of the generated textures and surface filters.
#include <cstdlib>

#include "catalog/catalog.h"
#include "display/display.h"

namespace pxfx::catalog {
namespace {

// Describes six generated textures and surface filters as data, each with its parameters, argument
// sets and a lambda that passes the values to the export. Values reach a lambda by position, so
// v[i] must match the i-th parameter of that effect's table, while the argument sets address
// parameters by name and leave the others at their defaults. Most lambdas just cast and forward;
// the plasma one packs a parameter struct, and the bricks one first fits the brick to the
// processed rectangle. TextureEffects returns the table with its length.
constexpr PxFlagValue kAgingV[] = {{"off", 0x0}, {"on", 0x1}};
// The value for on is the bit in its place within the flags word, not 1, so the chosen values of
// all fields can simply be combined with OR.
constexpr PxFlagValue kAgingH[] = {{"off", 0x0}, {"on", 0x2}};
constexpr PxFlagValue kAgingDust[] = {{"off", 0x0}, {"on", 0x4}};
constexpr PxFlagValue kAgingPits[] = {{"off", 0x0}, {"on", 0x8}};
// The paint bits choose only how a defect is drawn. Whether it is drawn at all depends on its own
// bit among 0x1 to 0x8, so 0x10 alone adds no scratches.
constexpr PxFlagValue kAgingPaintScratches[] = {{"inverted", 0x00}, {"painted", 0x10}};
constexpr PxFlagValue kAgingPaintDust[] = {{"inverted", 0x00}, {"painted", 0x20}};
constexpr PxFlagValue kAgingPaintPits[] = {{"inverted", 0x00}, {"painted", 0x40}};
// Seven masks of one bit each that do not overlap; together they make 0x7F.
constexpr PxFlagField kAgingFields[] = {
    Field("vertical-scratches", 0x1, kAgingV, "scratches down the picture"),
    Field("horizontal-scratches", 0x2, kAgingH, "scratches across the picture"),
    Field("dust", 0x4, kAgingDust, "dust specks"),
    Field("pits", 0x8, kAgingPits, "pits"),
    Field("scratch-paint", 0x10, kAgingPaintScratches,
          "scratches in their colour, or inverting the picture"),
    Field("dust-paint", 0x20, kAgingPaintDust, "dust in its colour, or inverting the picture"),
    Field("pit-paint", 0x40, kAgingPaintPits, "pits in their colour, or inverting the picture")};

constexpr const char* kFamily = "Textures and surface filters";

// Four patterns fill bits 4 and 5. The mask spans the whole upper nibble, but values above 0x30
// have no name and exceed the limit of 0x33 for the whole word.
constexpr PxFlagValue kWoodPattern[] = {
    {"rings", 0x00}, {"stripes", 0x10}, {"inverted", 0x20}, {"plain", 0x30}};
// The numbering differs from the clouds' blendMode: here 1 is average and 2 is difference, there 1
// is difference and 2 is average. Values cannot be carried over from one effect to the other.
constexpr PxFlagValue kWoodCombine[] = {{"replace", 0x0}, {"average", 0x1}, {"difference", 0x2}};
constexpr PxFlagField kWoodFields[] = {
    Field("pattern", 0xF0, kWoodPattern, "rings, stripes, the inverted profile or plain noise"),
    Field("combine", 0x0F, kWoodCombine, "how the pattern meets the picture")};
constexpr PxFlagValue kPlasmaPattern[] = {
    {"vertical-bands", 0x0}, {"horizontal-bands", 0x1}, {"diagonal", 0x2}, {"grid", 0x3},
    {"rings", 0x4},          {"mixture-1", 0x5},        {"mixture-2", 0x6}};
// Only the last scheme, 0x30, uses the red, green and blue periods; under the other three they
// have no effect.
constexpr PxFlagValue kPlasmaColors[] = {
    {"rainbow", 0x00}, {"sine-1", 0x10}, {"sine-2", 0x20}, {"periods", 0x30}};
// A style is one pattern plus one palette: the default 0x05 is the first mixture in rainbow
// colours, 0x34 is rings in the colours of the periods.
constexpr PxFlagField kPlasmaFields[] = {
    Field("pattern", 0x0F, kPlasmaPattern, "the shape of the index field"),
    Field("colors", 0xF0, kPlasmaColors, "the palette: a rainbow, sine palettes or the periods")};
constexpr PxFlagValue kBevel[] = {{"flat-halves", 0x0}, {"one-ramp", 0x1}, {"two-ramps", 0x2}};
constexpr PxFlagValue kMortarColor[] = {{"gray", 0x00}, {"color", 0x10}};
// The mortar field is a single bit, unlike the nibble-wide bevel field, so bits 0x20 to 0x80
// belong to neither.
constexpr PxFlagField kBricksFields[] = {
    Field("bevel", 0x0F, kBevel, "the profile of the brick edges"),
    Field("mortar-color", 0x10, kMortarColor, "mortar and plates gray or in `color`")};

// The horizontal count comes first, although its flag is 0x2 and the vertical one is 0x1; mixing
// up the two swaps the scratch directions. The default flags 0x3F turn on all four defects and
// paint scratches and dust, while the pits, with 0x40 clear, invert the picture.
const PxParamInfo kAgingParams[] = {
    Uint("hScratchCount", "scratches", "number of horizontal scratches (flags 0x2)", 0, kUint32Max,
         0, 50, 4),
    Uint("vScratchCount", "scratches", "number of vertical scratches (flags 0x1)", 0, kUint32Max, 0,
         50, 12),
    // The export reads the length, the densities and the pit size only for the defects the flags
    // ask for, and refuses these ranges' outsides then; no value outside them means anything.
    Uint("maxScratchLength", "pixels", "longest scratch (at least 2)", 2, kUint32Max, 2, 2000, 300),
    Uint("dustDensity", "per mille", "dust specks per thousand pixels (flags 0x4)", 0, 1000, 0,
         1000, 3),
    Uint("pitDensity", "per mille", "pit starts per thousand pixels (flags 0x8)", 0, 1000, 0, 1000,
         1),
    Uint("maxPitSize", "pixels", "pit walks are shorter than this (at least 1)", 1, kUint32Max, 1,
         100, 12),
    Color("scratchColor", "scratch colour with flags 0x10", 0xE8E8E8),
    Color("dustColor", "dust colour with flags 0x20", 0x202020),
    Color("pitColor", "pit colour with flags 0x40", 0x101010),
    NamedFlags("flags",
               "0x1 vertical scratches, 0x2 horizontal scratches, 0x4 dust, 0x8 pits, 0x10 paint "
               "scratches, 0x20 paint dust, 0x40 paint pits (a clear paint bit inverts); bits "
               "0x80-0x8000 are refused",
               0x3F, kAgingFields),
};
// 0x7F is the four defect bits 0x0F plus the three paint bits 0x70. The dust density is ten times
// the default: 30 per thousand comes to about 300 specks on a picture of 100 by 100 pixels, enough
// to show on a small one.
constexpr PxParamSetting kAgingPainted[] = {Set("flags", 0x7F), Set("dustDensity", 30),
                                            Set("pitDensity", 20), Set("maxScratchLength", 9)};
// With 0x0F each defect is on and each paint bit clear, so the three colours go unused. The pit
// size of 1 is the lowest its range allows.
constexpr PxParamSetting kAgingInverted[] = {Set("flags", 0x0F), Set("dustDensity", 30),
                                             Set("pitDensity", 20), Set("maxPitSize", 1)};
// Grain and contrast loss have no flag of their own, so they are what remains when the word is 0.
constexpr PxParamSetting kAgingGrain[] = {Set("flags", 0x00)};
const PxArgumentSet kAgingVariants[] = {
    Variant("every defect painted", kAgingPainted),
    Variant("every defect inverting, one-step pits", kAgingInverted),
    Variant("grain and contrast only", kAgingGrain)};

// Sky-blue ground with white clouds, averaged with the picture so both show.
const PxParamInfo kCloudsParams[] = {
    Uint("seed", "", "seed of the noise field", 0, kUint32Max, 0, 1000, 7),
    Uint("frequency", "cells", "lattice cells across the larger side at the first octave", 0, 16, 1,
         16, 3),
    Uint("octaves", "", "octaves summed, each twice as fine at half the weight", 0, 16, 1, 10, 7),
    Uint("opacity", "percent", "weight of the difference and average modes", 0, 100, 0, 100, 100),
    Color("color1", "colour of noise value 0", 0xD08830),
    Color("color2", "colour of full-scale noise", 0xFFFFFF),
    Uint("blendMode", "", "0 replace, 1 difference, 2 average", 0, 2, 0, 2, 2),
};

// Wood grain: rings about the middle, brown tones, averaged with the picture.
const PxParamInfo kPerlinParams[] = {
    Uint("seed", "", "seed of the noise field", 0, kUint32Max, 0, 1000, 7),
    Uint("frequency", "cells", "lattice cells across the larger side at the first octave", 0, 16, 1,
         16, 4),
    Uint("octaves", "", "octaves summed, each twice as fine at half the weight", 0, 16, 1, 10, 5),
    Uint("opacity", "percent", "weight of the average and difference modes", 0, 100, 0, 100, 100),
    Color("color1", "colour of pattern value 0", 0x1A3A5A),
    Color("color2", "colour of full-scale pattern", 0x88C8F0),
    Point("origin", "centre of the rings, relative to the processed rectangle's top-left corner",
          500, 500),
    Int("waveFrequency", "1/100 radian per pixel", "angular frequency of rings and stripes",
        kInt32Min, kInt32Max, 1, 50, 8),
    Uint("waveAmplitude", "percent", "gain of rings and stripes, offset of the inverted profile", 0,
         100, 0, 100, 2),
    NamedFlags("flags",
               "bits 4-5 pattern: 0x00 rings, 0x10 stripes, 0x20 inverted, 0x30 plain; bits 0-3 "
               "combine: 0 replace, 1 average, 2 difference, others leave the pixels; at most 0x33",
               0x01, kWoodFields),
};

// A rainbow of the mixed pattern over half of the picture.
const PxParamInfo kPlasmaParams[] = {
    // The periods and the offset are limited by the bitmap's own largest sample value (255, 4095
    // or 65535), so their hard range is the whole type.
    Uint("redPeriod", "palette entries",
         "half period of the red wave in scheme 0x30 (0: no red); at most the largest sample value",
         0, kUint32Max, 0, 255, 40),
    Uint("greenPeriod", "palette entries", "half period of the green wave in scheme 0x30", 0,
         kUint32Max, 0, 255, 90),
    Uint("bluePeriod", "palette entries", "half period of the blue wave in scheme 0x30", 0,
         kUint32Max, 0, 255, 160),
    Uint("keepPercent", "percent", "share of each sample kept; the palette takes the rest", 0, 100,
         0, 100, 45),
    Uint("colorOffset", "palette entries",
         "added to every palette index; at most the bitmap's largest sample value", 0, kUint32Max,
         0, 255, 0),
    Uint("patternScale", "1/100", "spatial scale: a sine of x / s repeats every 2 pi s pixels", 1,
         kUint32Max, 100, 10000, 2400),
    NamedFlags(
        "style",
        "bits 0-3 pattern: 0 vertical bands, 1 horizontal, 2 diagonal, 3 grid, 4 rings, 5 and 6 "
        "mixtures; bits 4-7 colours: 0x00 rainbow, 0x10 and 0x20 sine palettes, 0x30 the three "
        "periods",
        0x05, kPlasmaFields),
    ReservedFlags("flags"),
};

// The opacity is left alone because it weighs only the difference and average modes. Zero octaves
// is the lower limit, where no layer of noise is summed.
constexpr PxParamSetting kCloudsReplace[] = {Set("blendMode", 0), Set("octaves", 0)};
constexpr PxParamSetting kCloudsDifference[] = {Set("blendMode", 1), Set("opacity", 60)};
// The default mode is average, so with these two sets all three blend modes occur.
const PxArgumentSet kCloudsVariants[] = {Variant("replace, no octaves", kCloudsReplace),
                                         Variant("difference", kCloudsDifference)};

// 0x12 is stripes, 0x10, with difference, 0x2. The opacity counts in this mode, and at 40 the
// pattern is weakened.
constexpr PxParamSetting kPerlinStripes[] = {Set("flags", 0x12), Set("opacity", 40)};
// 0x20 has a low nibble of 0, so the inverted profile replaces the picture. For this pattern the
// wave amplitude is an offset rather than a gain, hence 30 in place of the default 2.
constexpr PxParamSetting kPerlinInverted[] = {Set("flags", 0x20), Set("waveAmplitude", 30)};
// 0x31 is plain noise, averaged with the picture. The wave settings and the origin describe rings,
// stripes and the inverted profile, so they are not set here.
constexpr PxParamSetting kPerlinPlain[] = {Set("flags", 0x31), Set("frequency", 0)};
// Counting the default 0x01, rings with average, the sets go through all four patterns and all
// three ways of combining.
const PxArgumentSet kPerlinVariants[] = {Variant("stripes, difference", kPerlinStripes),
                                         Variant("inverted, replace", kPerlinInverted),
                                         Variant("plain, constant field", kPerlinPlain)};

// An offset of 100 stays below 255, the smallest of the possible sample limits, so this set is
// valid at each sample depth.
constexpr PxParamSetting kPlasmaPeriods[] = {Set("style", 0x34), Set("colorOffset", 100)};
// 0x26 is the second mixture with the second sine palette. Keeping 0 percent gives the palette the
// whole weight, so nothing of the picture remains. The periods stay at their defaults, as this
// palette does not use them.
constexpr PxParamSetting kPlasmaNoBlue[] = {Set("style", 0x26), Set("keepPercent", 0)};
const PxArgumentSet kPlasmaVariants[] = {Variant("rings of the three periods", kPlasmaPeriods),
                                         Variant("second mixture, nothing kept", kPlasmaNoBlue)};

// The narrower range starts at 2 because 1 is the neutral case: a neighbourhood of one pixel has
// that pixel as both its maximum and its minimum.
const PxParamInfo kDryParams[] = {
    Int("dimension", "pixels", "side of the square neighbourhood; 1 leaves the picture", 1,
        kInt32Max, 2, 25, 7),
    ReservedFlags("flags"),
};
// An even side has no middle pixel, so the neighbourhood cannot lie evenly about its pixel; this
// set exercises that case.
constexpr PxParamSetting kDryEven[] = {Set("dimension", 2)};
// The side of 40 goes past the narrower range of 25. The title holds for pictures less than 40
// pixels on a side; on larger ones this is just a wide brush.
constexpr PxParamSetting kDryLarge[] = {Set("dimension", 40)};
const PxArgumentSet kDryVariants[] = {Variant("2 x 2", kDryEven),
                                      Variant("larger than the picture", kDryLarge)};
constexpr PxParamSetting kDryOne[] = {Set("dimension", 1)};
const PxArgumentSet kDryUnchanged = Variant("dimension 1", kDryOne);

// Rough bricks lit from the upper left over the picture, ramped bevels.
const PxParamInfo kBricksParams[] = {
    Uint("brickWidth", "pixels", "width of a brick's face; fitted to the rectangle's width", 0,
         kUint32Max, 4, 200, 56),
    Uint("brickHeight", "pixels", "height of a brick's face; fitted to the rectangle's height", 0,
         kUint32Max, 2, 100, 20),
    Uint("offsetX", "pixels", "sideways shift of the pattern", 0, kUint32Max, 0, 200, 0),
    Uint("offsetY", "pixels", "downward shift of the pattern", 0, kUint32Max, 0, 100, 0),
    Uint("edgeWidth", "pixels", "bevel width on each side of a brick", 0, kUint32Max, 0, 20, 3),
    Uint("mortarWidth", "pixels", "gap between bricks", 0, kUint32Max, 0, 20, 4),
    Uint("lightAngle", "degrees", "direction of the light", 0, 360, 0, 360, 135),
    Uint("rowShift", "pixels", "sideways shift of every other row", 0, kUint32Max, 0, 200, 32),
    Uint("mortarRoughness", "", "grain of the mortar (0: smooth)", 0, 300, 0, 300, 160),
    Uint("mortarSmoothing", "pixels", "softening of the mortar's grain", 0, 10, 0, 10, 1),
    Uint("brickRoughness", "", "grain of the brick faces (0: smooth)", 0, 300, 0, 300, 90),
    Uint("brickSmoothing", "pixels", "softening of the faces' grain", 0, 10, 0, 10, 2),
    Color("color", "colour of the mortar and plates with flags 0x10 (else gray)", 0x9AB0C0),
    NamedFlags("flags",
               "bits 0-3 bevel profile: 0 flat halves, 1 one ramp, 2 two ramps; 0x10 use "
               "`color`",
               0x01, kBricksFields),
};
// 0x12 is the mortar colour, 0x10, with two ramps, 0x2. Angles run counter-clockwise from the
// right: the default 135 is upper left, 180 is left and 270 is below, so 250 comes from below and
// slightly left.
constexpr PxParamSetting kBricksColoured[] = {Set("flags", 0x12), Set("lightAngle", 250)};
// 360 is the inclusive upper limit and the same direction as 0. The vertical offset of 7 makes the
// wall start partway through a row, so cut bricks at the top edge are covered too.
constexpr PxParamSetting kBricksFlat[] = {Set("flags", 0x10), Set("lightAngle", 360),
                                          Set("edgeWidth", 1), Set("offsetY", 7)};
// With both roughness values at 0 there is no grain, so the smoothing radii left at their defaults
// have nothing to soften. Likewise the one-ramp profile of the default flags has no width to act
// on.
constexpr PxParamSetting kBricksPlain[] = {Set("lightAngle", 300), Set("mortarRoughness", 0),
                                           Set("brickRoughness", 0), Set("edgeWidth", 0)};
// The default is one ramp with gray mortar; with these sets all three bevel profiles and both
// mortar settings occur.
const PxArgumentSet kBricksVariants[] = {
    Variant("coloured mortar, two ramps, light from below left", kBricksColoured),
    Variant("flat halves one pixel wide, light at 360", kBricksFlat),
    Variant("no bevels, smooth plates", kBricksPlain)};

// The traits must match how an effect gets its randomness: aging is marked as seeded from the
// clock and so differs from run to run, while clouds and perlin take their seed as a parameter and
// carry no such mark. Only dry has a setting that leaves the picture unchanged; the other entries
// stop after their variants and leave those last members at their defaults.
const PxEffectInfo kTextureEffects[] = {
    {"aging", "Px_AgingBitmap", kFamily,
     "Old film: grain, contrast loss, scratches, dust and pits (seeded from the clock)",
     CountOf(kAgingParams), kAgingParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_TIME_SEEDED | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The defect colours v[6] to v[8] are in the order scratch, dust, pit, the same order as
       // the paint bits 0x10, 0x20 and 0x40.
       return Px_AgingBitmap(b, static_cast<uint32_t>(v[0].value),
                             static_cast<uint32_t>(v[1].value), static_cast<uint32_t>(v[2].value),
                             static_cast<uint32_t>(v[3].value), static_cast<uint32_t>(v[4].value),
                             static_cast<uint32_t>(v[5].value), static_cast<COLORREF>(v[6].value),
                             static_cast<COLORREF>(v[7].value), static_cast<COLORREF>(v[8].value),
                             static_cast<uint32_t>(v[9].value));
     },
     CountOf(kAgingVariants), kAgingVariants},
    {"clouds", "Px_CloudsBitmap", kFamily,
     "Seeded fractal clouds between two colours, replacing, differenced with or averaged over the "
     "picture",
     CountOf(kCloudsParams), kCloudsParams, STATUS_NULL_BITMAP, PX_TRAIT_EFFECT_BOUNDS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_CloudsBitmap(b, static_cast<uint32_t>(v[0].value),
                              static_cast<uint32_t>(v[1].value), static_cast<uint32_t>(v[2].value),
                              static_cast<uint32_t>(v[3].value), static_cast<COLORREF>(v[4].value),
                              static_cast<COLORREF>(v[5].value), static_cast<uint32_t>(v[6].value));
     },
     CountOf(kCloudsVariants), kCloudsVariants},
    {"perlin", "Px_PerlinBitmap", kFamily,
     "Seeded fractal noise shaped into rings, stripes or an inverted profile, over the picture",
     CountOf(kPerlinParams), kPerlinParams, STATUS_NULL_BITMAP, PX_TRAIT_EFFECT_BOUNDS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The origin is one parameter but two arguments of the export, so after it the argument
       // positions run one ahead of the indices: the wave frequency is v[7].
       return Px_PerlinBitmap(b, static_cast<uint32_t>(v[0].value),
                              static_cast<uint32_t>(v[1].value), static_cast<uint32_t>(v[2].value),
                              static_cast<uint32_t>(v[3].value), static_cast<COLORREF>(v[4].value),
                              static_cast<COLORREF>(v[5].value), v[6].point.x, v[6].point.y,
                              static_cast<int32_t>(v[7].value), static_cast<uint32_t>(v[8].value),
                              static_cast<uint32_t>(v[9].value));
     },
     CountOf(kPerlinVariants), kPerlinVariants},
    {"plasma", "Px_PlasmaFilterBitmap", kFamily,
     "Plasma colours from sums of sines of the position, blended over the picture",
     CountOf(kPlasmaParams), kPlasmaParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The struct begins with its own size, followed by v[0] to v[6] in table order; a change to
       // the order of the parameters would put values in the wrong members without a compile
       // error. It lives on the stack just for this call.
       const PlasmaParams params{sizeof(PlasmaParams),
                                 static_cast<uint32_t>(v[0].value),
                                 static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value),
                                 static_cast<uint32_t>(v[3].value),
                                 static_cast<uint32_t>(v[4].value),
                                 static_cast<uint32_t>(v[5].value),
                                 static_cast<uint32_t>(v[6].value)};
       // The reserved flags, v[7], are not part of the struct and go as a separate argument.
       return Px_PlasmaFilterBitmap(b, &params, static_cast<uint32_t>(v[7].value));
     },
     CountOf(kPlasmaVariants), kPlasmaVariants},
    {"dry", "Px_DryBitmap", kFamily,
     "Dry brush: each pixel takes its neighbourhood's maximum or minimum, whichever is nearer",
     CountOf(kDryParams), kDryParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_DryBitmap(b, static_cast<int32_t>(v[0].value), static_cast<uint32_t>(v[1].value));
     },
     CountOf(kDryVariants), kDryVariants, &kDryUnchanged, PX_UNCHANGED_ANSWER},
    {"bricks", "Px_BricksTextureBitmap", kFamily,
     "A wall of bevelled, rough bricks and mortar laid over the picture, lit from one side",
     CountOf(kBricksParams), kBricksParams, STATUS_NULL_BITMAP, PX_TRAIT_EFFECT_BOUNDS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Shortens the casts below; the colour, v[12], does not go through it because the export
       // takes a COLORREF.
       auto u = [&](int i) { return static_cast<uint32_t>(v[i].value); };
       // A brick is at most as large as the processed rectangle: the catalog fits larger ones
       // to it, so the defaults serve a picture of any size (the export itself refuses them).
       uint32_t bw = u(0), bh = u(1);
       // The record's fields are read only once the pointer and the structure size are known to be
       // right. Otherwise the sizes go on as given, and the export itself answers for the bad
       // bitmap.
       if (b && b->StructSize == PX_BITMAP_RECORD_SIZE) {
         // Starts from the whole bitmap. The result of GetEffectBounds is not looked at, so if
         // that call leaves the rectangle alone, the brick is fitted to the full size.
         RECT r{0, 0, b->Width, b->Height};
         GetEffectBounds(b, nullptr, &r);
         // Widened to 64 bits before subtracting, as the difference of two 32-bit coordinates can
         // overflow.
         const int64_t w = static_cast<int64_t>(r.right) - r.left;
         // A bitmap's height can be negative, which makes bottom less than top; the absolute value
         // turns a height of -200 into 200 rows.
         const int64_t h = std::llabs(static_cast<int64_t>(r.bottom) - r.top);
         // On a picture 40 pixels wide the default brick of 56 becomes 40. A negative width is
         // taken as 0, because casting it to unsigned would give a huge brick; the height needs no
         // such guard after the absolute value.
         if (bw > w) bw = static_cast<uint32_t>(w < 0 ? 0 : w);
         if (bh > h) bh = static_cast<uint32_t>(h);
       }
       // The fitted sizes stand in for v[0] and v[1]; the other twelve values pass through as
       // given.
       return Px_BricksTextureBitmap(b, bw, bh, u(2), u(3), u(4), u(5), u(6), u(7), u(8), u(9),
                                     u(10), u(11), static_cast<COLORREF>(v[12].value), u(13));
     },
     CountOf(kBricksVariants), kBricksVariants},
};

}  // namespace

// The array sets the length, so an added entry needs no change here.
Family TextureEffects() {
  return {kTextureEffects, sizeof(kTextureEffects) / sizeof(kTextureEffects[0])};
}

}  // namespace pxfx::catalog
