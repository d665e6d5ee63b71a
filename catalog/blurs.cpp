// Catalog entries of the blurs, the wind, the glows and the vignette.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Describes six effects as constant data: each has a table of parameters, a few argument sets that
// override some defaults, and a lambda that unpacks an array of PxParamValue into the arguments of
// one exported function. The order of a parameter table is a contract: the catalog fills slot i
// from row i and the lambda reads slot i by number, so a row added, removed or moved needs the
// lambda changed with it. Argument sets find their rows by name instead, so a renamed parameter
// needs its Set calls renamed too. BlurEffects hands the finished array to the public catalog.
constexpr const char* kFamily = "Light, blur, glow and shadow";

// The numbers of a row run hard minimum, hard maximum, suggested minimum, suggested maximum,
// default. So dimension has the hard range 1 to 4294967295, is suggested from 2 to 15 and starts
// at 5.
const PxParamInfo kGlowFilterParams[] = {
    Uint("dimension", "pixels", "side of the square neighbourhood compared with each pixel", 1,
         kUint32Max, 2, 15, 5),
    Uint("gain", "times", "multiplier of the mean difference", 0, kUint32Max, 1, 20, 5),
    Uint("threshold", "levels",
         "results that do not pass it turn black (up to 255 on 8-bit rows, 65535 on 16-bit, "
         "4095 on 12-bit gray)",
         0, 255, 0, 128, 24),
    ReservedFlags("flags"),
};

// The centre's default is in thousandths of the bitmap's sizes, not in pixels: 500, 500 on a 640 x
// 480 bitmap becomes the point 320, 240 when PxDefaultValues fills the slot.
const PxParamInfo kRadialBlurParams[] = {
    Uint("length", "samples",
         "samples averaged for a pixel at the far radius (fewer nearer the centre); below 2 "
         "changes nothing",
         0, kUint32Max, 2, 200, 32),
    Int("strength", "", "angle of the arc: atan2(strength, far radius / length); 0 changes nothing",
        0, kInt32Max, 0, 100, 3),
    Point("center", "centre of the spin", 500, 500),
    ReservedFlags("flags"),
};

// The rows match those of the radial blur in name and order, but strength means something else: it
// only scales the spacing, so 0 still blurs, and its hard maximum is 100.
const PxParamInfo kZoomBlurParams[] = {
    Uint("length", "samples",
         "samples averaged for a pixel at the far radius (fewer nearer the centre); below 2 "
         "changes nothing",
         0, kUint32Max, 2, 200, 32),
    Int("strength", "tenths", "growth of the sample spacing with the distance, 0 to 100", 0, 100, 0,
        100, 20),
    Point("center", "centre of the zoom", 500, 500),
    ReservedFlags("flags"),
};

// The angle may make one full turn either way, since 36000 hundredths are 360 degrees. Lengths 1
// and 2 lie in the hard range but below the suggested one, as they have no effect.
const PxParamInfo kWindParams[] = {
    Uint("length", "pixels",
         "longest streak; lanes draw theirs from 1 to it (below 3 changes nothing)", 1, kUint32Max,
         3, 200, 40),
    Int("angle", "1/100 degree", "direction the wind blows towards (0 right, 9000 up)", -36000,
        36000, -36000, 36000, 0),
    Uint("opacity", "percent", "how fully a pixel takes the upwind colour", 0, 100, 0, 100, 70),
    ReservedFlags("flags"),
};

// Even squares reach one pixel further right and down; threshold 0 keeps every difference.
constexpr PxParamSetting kGlowEven[] = {Set("dimension", 4), Set("threshold", 0)};
// Gain is not named in the set, so it keeps its default of 20: settings are laid over a full row
// of defaults.
const PxArgumentSet kGlowVariants[] = {Variant("even square, no threshold", kGlowEven)};
constexpr PxParamSetting kGlowOne[] = {Set("dimension", 1)};
// A square of one pixel holds no neighbour to differ from. This is the single hard-range value
// below the suggested minimum of 2.
const PxArgumentSet kGlowUnchanged = Variant("dimension 1", kGlowOne);

// A wide arc about a point near a corner: the window holds the whole bitmap.
constexpr PxParamSetting kRadialWide[] = {SetPoint("center", 150, 750), Set("strength", 400)};
// Strength 400 lies above the suggested 100 but within the hard range. On a 1000 x 800 bitmap the
// centre lands at 150, 600.
const PxArgumentSet kRadialVariants[] = {Variant("wide arc about a corner", kRadialWide)};
constexpr PxParamSetting kRadialFlat[] = {Set("strength", 0)};
const PxArgumentSet kRadialUnchanged = Variant("strength 0", kRadialFlat);

// Strength 0 takes away the growth of the spacing while length stays at its default of 32, so this
// set still blurs and belongs with the variants.
constexpr PxParamSetting kZoomUnscaled[] = {Set("strength", 0), SetPoint("center", 850, 150)};
const PxArgumentSet kZoomVariants[] = {Variant("unscaled offsets near a corner", kZoomUnscaled)};
constexpr PxParamSetting kZoomShort[] = {Set("length", 1)};
// Length has to be the neutral setting here, because strength 0, which serves the radial blur,
// does not switch this effect off.
const PxArgumentSet kZoomUnchanged = Variant("length 1", kZoomShort);

// The two wind sets take opacity to both ends of its range, 0 and 100, which the default of 70
// does not reach.
constexpr PxParamSetting kWindUp[] = {Set("angle", 9000), Set("opacity", 0)};
// With 0 to the right and 9000 up, a negative angle turns downwards: -13500 is -135 degrees,
// halfway between down and left.
constexpr PxParamSetting kWindSlant[] = {Set("angle", -13500), Set("opacity", 100)};
const PxArgumentSet kWindVariants[] = {Variant("upwards, opacity 0", kWindUp),
                                       Variant("down and left, opacity 100", kWindSlant)};
constexpr PxParamSetting kWindShort[] = {Set("length", 2)};
const PxArgumentSet kWindUnchanged = Variant("length 2", kWindShort);

// The values fill the low four bits alone; 5 to 15 have no name of their own and act as none.
constexpr PxFlagValue kVignetteShapes[] = {
    {"square", 0x0}, {"rectangle", 0x1}, {"circle", 0x2}, {"ellipse", 0x3}, {"none", 0x4}};
constexpr PxFlagValue kVignetteModes[] = {{"inside", 0x00}, {"outside", 0x10}};
// The masks must not overlap, so that each field can be read or replaced without touching the
// other: 18 is 0x12, which gives shape 2 (circle) and mode 0x10 (outside).
constexpr PxFlagField kVignetteFields[] = {
    Field("shape", 0x0F, kVignetteShapes,
          "the edges' shape; none (4, as every value to 15) leaves the picture unchanged"),
    Field("mode", 0x10, kVignetteModes,
          "the blend within the outer edge, or beyond the inner edge with the middle kept")};
// The type is a word of two fields, 0 to 19: the export refuses every other value.
constexpr PxParamInfo VignetteType() {
  PxParamInfo p = NamedFlags("vignetteType",
                             "bits 0-3 shape: 0 square, 1 rectangle, 2 circle, 3 ellipse (4-15 "
                             "none); +16 outside mode",
                             18, kVignetteFields);
  // NamedFlags leaves both maxima at the 32-bit limit, so they are lowered here. 19 is 0x13, an
  // ellipse in outside mode; none together with outside would be 20 and falls beyond the range.
  p.hardMax = p.suggestedMax = 19;
  return p;
}

// The radius is a pair of lengths carried in a Point row, so its defaults scale with the picture
// as well: 300, 300 on a 1000 x 800 bitmap gives 300 across and 240 down.
const PxParamInfo kVignetteParams[] = {
    Point("center", "centre (x, y), 0 to the processed rectangle's width and height", 500, 500),
    Int("fade", "percent", "band width relative to the radius; its sign picks the direction", -100,
        100, -100, 100, 50),
    Uint("curve", "", "exponent of the blend: 0 gives 0.5, 100 gives 4.96", 0, 100, 0, 100, 20),
    Point("radius", "radiusX, radiusY: radius (square, circle), half sizes (rectangle), semi-axes",
          300, 300),
    Color("color", "the vignette colour", 0x000000),
    VignetteType(),
    ReservedFlags("flags"),
};
// A filled middle: an ellipse in inside mode with the fade below 0; a ring square at fade 0.
constexpr PxParamSetting kVignetteMiddle[] = {Set("vignetteType", 3), Set("fade", -60)};
constexpr PxParamSetting kVignetteSquare[] = {Set("vignetteType", 0), Set("fade", 0)};
// 17 is 0x11: rectangle (1) plus outside mode (0x10).
constexpr PxParamSetting kVignetteRectangle[] = {Set("vignetteType", 17), Set("curve", 100)};
// The default type, 18, is a circle in outside mode. These sets add the other three drawn shapes,
// and the first two also reach inside mode.
const PxArgumentSet kVignetteVariants[] = {Variant("ellipse, filled middle", kVignetteMiddle),
                                           Variant("square, fade 0", kVignetteSquare),
                                           Variant("rectangle outside, steep", kVignetteRectangle)};
// Shapes 4 to 15 change nothing but still run their (empty) pass: there is no unchanged set.

const PxParamInfo kDiffuseGlowParams[] = {
    Int("level", "per mille",
        "which pixels glow: above 0 the brightest, below 0 the darkest, 0 none", -1000, 1000, -1000,
        1000, 350),
    Uint("glowAmount", "per mille", "how strongly the blurred mask holds the colour back", 0, 1000,
         0, 1000, 900),
    Uint("spread", "per mille", "size of the blur", 0, 1000, 0, 1000, 300),
    Uint("noise", "per mille", "grain of the glow (8-bit rows only)", 0, 1000, 0, 1000, 150),
    Color("color", "the glow colour", 0xFFFFFF),
    ReservedFlags("flags"),
};
// Each setting leaves the default's side: a level below 0 picks dark pixels instead of bright
// ones, noise 0 drops the grain, and spread goes to its maximum.
constexpr PxParamSetting kDiffuseDark[] = {Set("level", -400), Set("noise", 0),
                                           Set("spread", 1000)};
const PxArgumentSet kDiffuseVariants[] = {
    Variant("dark pixels glow, no grain, widest", kDiffuseDark)};

// The fields are filled by position, so their order must follow PxEffectInfo. The order of the
// entries sets their index in the public catalog. The lambdas must stay free of captures to be
// stored as plain function pointers.
const PxEffectInfo kBlurEffects[] = {
    {"radial-blur", "Px_RadialBlurBitmap", kFamily,
     "Spin blur: each pixel averages samples on its own circle about the centre",
     CountOf(kRadialBlurParams), kRadialBlurParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Slot 2 is read through its point member because row 2 is a Point; scalar rows, flags
       // included, are read through value.
       return Px_RadialBlurBitmap(b, static_cast<uint32_t>(v[0].value),
                                  static_cast<int32_t>(v[1].value), v[2].point,
                                  static_cast<uint32_t>(v[3].value));
     },
     CountOf(kRadialVariants), kRadialVariants, &kRadialUnchanged, PX_UNCHANGED_OK},
    {"zoom-blur", "Px_ZoomBlurBitmap", kFamily,
     "Zoom blur: each pixel averages samples on the line through it and the centre",
     CountOf(kZoomBlurParams), kZoomBlurParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ZoomBlurBitmap(b, static_cast<uint32_t>(v[0].value),
                                static_cast<int32_t>(v[1].value), v[2].point,
                                static_cast<uint32_t>(v[3].value));
     },
     CountOf(kZoomVariants), kZoomVariants, &kZoomUnchanged, PX_UNCHANGED_OK},
    {"glow-filter", "Px_GlowFilterBitmap", kFamily,
     "Edges and texture glow on black: each sample becomes its mean difference from its square",
     CountOf(kGlowFilterParams), kGlowFilterParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_GlowFilterBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value));
     },
     CountOf(kGlowVariants), kGlowVariants, &kGlowUnchanged, PX_UNCHANGED_ANSWER},
    {"wind", "Px_WindBitmap", kFamily,
     "Bright detail blows across the picture in streaks of random length", CountOf(kWindParams),
     kWindParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_WindBitmap(b, static_cast<uint32_t>(v[0].value), static_cast<int32_t>(v[1].value),
                            static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value));
     },
     CountOf(kWindVariants), kWindVariants, &kWindUnchanged, PX_UNCHANGED_ANSWER},
    {"vignette", "Px_VignetteBitmap", kFamily,
     "Blends the picture towards a colour by distance from a centre: square, rectangle, circle "
     "or ellipse",
     CountOf(kVignetteParams), kVignetteParams, STATUS_NULL_BITMAP, PX_TRAIT_EFFECT_BOUNDS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The export takes its settings in a structure, so the slots are gathered in a local one
       // that lives only until the call returns. The braces zero every member before the known
       // ones are set.
       VignetteParams p{};
       p.structSize = sizeof(VignetteParams);
       p.x = v[0].point.x;
       p.y = v[0].point.y;
       p.fade = static_cast<int32_t>(v[1].value);
       p.curve = static_cast<uint32_t>(v[2].value);
       // A Point slot holds signed coordinates, while the structure wants the two radii unsigned.
       p.radiusX = static_cast<uint32_t>(v[3].point.x);
       p.radiusY = static_cast<uint32_t>(v[3].point.y);
       p.color = static_cast<COLORREF>(v[4].value);
       p.vignetteType = static_cast<uint32_t>(v[5].value);
       // The reserved flags are the seventh slot and travel as a separate argument, not inside the
       // structure.
       return Px_VignetteBitmap(b, &p, static_cast<uint32_t>(v[6].value));
     },
     CountOf(kVignetteVariants), kVignetteVariants, nullptr, PX_UNCHANGED_NONE},
    {"diffuse-glow", "Px_DiffuseGlowBitmap", kFamily,
     "A soft, grainy glow of one colour spreads from the brightest (or darkest) pixels",
     CountOf(kDiffuseGlowParams), kDiffuseGlowParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The colour is a scalar slot like the others, so it too comes from value and is cast to
       // COLORREF.
       return Px_DiffuseGlowBitmap(
           b, static_cast<int32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value), static_cast<int32_t>(v[5].value));
     },
     CountOf(kDiffuseVariants), kDiffuseVariants, nullptr, PX_UNCHANGED_NONE},
};

}  // namespace

// Returns a view of the static array, which the caller must not free. The count is taken from the
// array itself, so a new entry needs no change here.
Family BlurEffects() { return {kBlurEffects, sizeof(kBlurEffects) / sizeof(kBlurEffects[0])}; }

}  // namespace pxfx::catalog
