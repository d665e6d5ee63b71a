// Catalog entries of the plane and plane bend effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Describes two corridor effects, one with flat planes and one with bent planes, as rows of a
// table with parameters, argument sets and a calling lambda. Both keep their choice of planes and
// of background in one flags word, which the field tables split into named parts. The parameter
// lists are alike up to stretchPercent; the bend has bendPercent after it, so from index 7 on the
// same setting sits one place later in its lambda. A change to either list must be followed in the
// lambda that reads it by position.
constexpr PxFlagValue kLeftPlane[] = {{"off", 0x00}, {"on", 0x10}};
constexpr PxFlagValue kRightPlane[] = {{"off", 0x00}, {"on", 0x20}};
constexpr PxFlagValue kUpperPlane[] = {{"off", 0x00}, {"on", 0x40}};
constexpr PxFlagValue kLowerPlane[] = {{"off", 0x00}, {"on", 0x80}};
// Each plane is a field of one bit with its own off and on, so the four can be combined freely.
// 0xF0 turns on all of them and 0x30 the two walls.
constexpr PxFlagField kPlaneFields[] = {
    kBackgroundField, Field("left-plane", 0x10, kLeftPlane, "the plane on the left"),
    Field("right-plane", 0x20, kRightPlane, "the plane on the right"),
    Field("upper-plane", 0x40, kUpperPlane, "the plane above (the ceiling)"),
    Field("lower-plane", 0x80, kLowerPlane, "the plane below (the floor)")};
// Here the four plane bits form one field with two named values, since the bend works on a pair:
// 0x30 is 0x10 + 0x20, left and right, and 0xC0 is 0x40 + 0x80, upper and lower.
constexpr PxFlagValue kPlaneBendPairs[] = {{"walls", 0x30}, {"floor-ceiling", 0xC0}};
constexpr PxFlagField kPlaneBendFields[] = {
    kBackgroundField,
    Field("planes", 0xF0, kPlaneBendPairs, "the pair of planes: left and right, or upper and lower")};

// The radial wave effects use the same text for their family, so the two spellings have to stay
// alike for the effects to share one name.
constexpr const char* kFamily = "Waves, shear and planes";

// The order is the index order of the lambda in the plane row. The default flags 0xF1 are the four
// planes, 0xF0, with background 1, the fill colour.
const PxParamInfo kPlaneParams[] = {
    Point("center", "vanishing point of the corridor", 500, 500),
    Int("depthOffset", "pixels", "moves the picture's copies along the corridor", kInt32Min,
        kInt32Max, -2000, 2000, 0),
    Int("viewDistance", "pixels", "distance from the eye to the image plane", kInt32Min, kInt32Max,
        10, 1000, 150),
    Uint("planeDistance", "pixels", "distance from the eye to each of the four planes", 0,
         kUint32Max, 10, 1000, 120),
    Int("repeatCount", "copies", "copies of the picture along the depth, -1 without end", -1,
        kInt32Max, -1, 20, -1),
    Int("angle", "1/100 degree", "shapes the view rays", -36000, 36000, -36000, 36000, 0),
    Uint("stretchPercent", "percent", "scale of the depth", 0, kUint32Max, 10, 400, 100),
    Uint("fadeStartPercent", "percent", "share of the fade colour at the eye", 0, 100, 0, 100, 0),
    Uint("fadeEndPercent", "percent", "share of the fade colour at the fade distance", 0, 100, 0,
         100, 100),
    NonZero(Int("fadeDistance", "100 pixels", "ray length at which the fade ends; 0 is refused",
                kInt32Min, kInt32Max, 1, 100, 15)),
    Color("fadeColor", "colour far pixels fade into", 0x000000),
    Color("fillColor", "colour of pixels that see no plane (background mode 1)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 and 8-15 background: 1 fill colour, 2 unchanged; planes 0x10 left, 0x20 "
               "right, 0x40 upper, 0x80 lower",
               0xF1, kPlaneFields),
};
// 0x12 is the left plane, 0x10, with background 2, unchanged. A repeatCount of 3 shows four
// copies, since the first one is not counted.
constexpr PxParamSetting kPlaneLeft[] = {Set("flags", 0x12), Set("stretchPercent", 250),
                                         Set("repeatCount", 3), Set("depthOffset", 30)};
// 0xC1 is upper and lower, 0x40 + 0x80, with background 1. The view distance 0 and the fade
// distance -4, in units of 100 pixels, lie outside the suggested ranges but inside the hard ones;
// only a fade distance of 0 is refused.
constexpr PxParamSetting kPlaneFloor[] = {Set("flags", 0xC1), Set("angle", 4500),
                                          Set("viewDistance", 0), Set("fadeStartPercent", 40),
                                          Set("fadeDistance", -4)};
const PxArgumentSet kPlaneVariants[] = {
    Variant("the left wall alone, unchanged background, stretched, four copies", kPlaneLeft),
    Variant("floor and ceiling, slanted rays, eye on the image plane, negative fade", kPlaneFloor)};

// The picture stays unchanged where a ray meets neither plane: with the fill colour the band
// about the vanishing point covered over a quarter of the result.
const PxParamInfo kPlaneBendParams[] = {
    Point("center", "vanishing point of the corridor", 350, 500),
    Int("depthOffset", "pixels", "moves the picture's copies along the corridor", kInt32Min,
        kInt32Max, -2000, 2000, 0),
    Int("viewDistance", "pixels", "distance from the eye to the image plane", kInt32Min, kInt32Max,
        10, 1000, 150),
    Uint("planeDistance", "pixels", "distance from the eye to each plane", 0, kUint32Max, 10, 1000,
         120),
    Int("repeatCount", "copies", "copies of the picture along the depth, -1 without end", -1,
        kInt32Max, -1, 20, -1),
    Int("angle", "1/100 degree", "shapes the view rays", -36000, 36000, -36000, 36000, 0),
    Uint("stretchPercent", "percent", "scale of the depth", 0, kUint32Max, 10, 400, 100),
    Uint("bendPercent", "percent", "exponent of the bend; 100 bends linearly", 100, kUint32Max, 100,
         500, 200),
    Uint("fadeStartPercent", "percent", "share of the fade colour at the eye", 0, 100, 0, 100, 0),
    Uint("fadeEndPercent", "percent", "share of the fade colour at the fade distance", 0, 100, 0,
         100, 100),
    NonZero(Int("fadeDistance", "100 pixels", "ray length at which the fade ends; 0 is refused",
                kInt32Min, kInt32Max, 1, 100, 15)),
    Color("fadeColor", "colour far pixels fade into", 0x000000),
    Color("fillColor", "colour of pixels that see no plane (background mode 1)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 and 8-15 background: 1 fill colour, 2 unchanged; one pair of planes: "
               "0x40 upper and 0x80 lower, or 0x10 left and 0x20 right (drawn transposed)",
               0xC2, kPlaneBendFields),
};
// 0x32 is 0x10 + 0x20 for the walls and 2 for the unchanged background; repeatCount 2 makes three
// copies, the first not being counted.
constexpr PxParamSetting kPlaneBendWalls[] = {Set("flags", 0x32), Set("repeatCount", 2)};
// A bendPercent of 100 is the lowest value allowed and makes the bend linear. The depth is scaled
// to half by 50, and the rays are slanted by -30 degrees.
constexpr PxParamSetting kPlaneBendFloor[] = {Set("flags", 0x41), Set("bendPercent", 100),
                                              Set("stretchPercent", 50), Set("angle", -3000)};
const PxArgumentSet kPlaneBendVariants[] = {
    Variant("the walls, drawn transposed, unchanged background, three copies", kPlaneBendWalls),
    Variant("the floor alone bent linearly, shrunk, slanted rays", kPlaneBendFloor)};

const PxEffectInfo kPlaneEffects[] = {
    {"plane", "Px_PlaneBitmap", kFamily,
     "Lays the picture on the floor, ceiling and walls of an endless corridor",
     CountOf(kPlaneParams), kPlaneParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Thirteen values in list order. The casts follow the parameters' signs: depthOffset,
       // viewDistance, repeatCount, angle and fadeDistance can be negative, and repeatCount needs
       // it for -1, copies without end.
       return Px_PlaneBitmap(b, v[0].point, static_cast<int32_t>(v[1].value),
                             static_cast<int32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
                             static_cast<int32_t>(v[4].value), static_cast<int32_t>(v[5].value),
                             static_cast<uint32_t>(v[6].value), static_cast<uint32_t>(v[7].value),
                             static_cast<uint32_t>(v[8].value), static_cast<int32_t>(v[9].value),
                             static_cast<COLORREF>(v[10].value), static_cast<COLORREF>(v[11].value),
                             static_cast<uint32_t>(v[12].value));
     },
     CountOf(kPlaneVariants), kPlaneVariants},
    {"plane-bend", "Px_PlaneBendBitmap", kFamily,
     "Lays the picture on a pair of corridor planes bent toward the vanishing point",
     CountOf(kPlaneBendParams), kPlaneBendParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // Index 7 is bendPercent, which the plane effect lacks. The fade shares are therefore v[8]
       // and v[9], the fade distance v[10], the colours v[11] and v[12], and the flags v[13].
       return Px_PlaneBendBitmap(
           b, v[0].point, static_cast<int32_t>(v[1].value), static_cast<int32_t>(v[2].value),
           static_cast<uint32_t>(v[3].value), static_cast<int32_t>(v[4].value),
           static_cast<int32_t>(v[5].value), static_cast<uint32_t>(v[6].value),
           static_cast<uint32_t>(v[7].value), static_cast<uint32_t>(v[8].value),
           static_cast<uint32_t>(v[9].value), static_cast<int32_t>(v[10].value),
           static_cast<COLORREF>(v[11].value), static_cast<COLORREF>(v[12].value),
           static_cast<uint32_t>(v[13].value));
     },
     CountOf(kPlaneBendVariants), kPlaneBendVariants},
};

}  // namespace

// The length follows from the array, and the rows outlive the call because they are static.
Family PlaneEffects() { return {kPlaneEffects, sizeof(kPlaneEffects) / sizeof(kPlaneEffects[0])}; }

}  // namespace pxfx::catalog
