// Catalog entry of the drawn star.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Describes the star effect as table data: a parameter list with ranges and defaults, two
// alternative argument sets, and a lambda that packs the values into a StarRecord for
// Px_DrawStarBitmap. The lambda reads v by position, v[k] being entry k of kStarParams counted
// from 0, so inserting or moving a parameter means renumbering the lambda. The argument sets refer
// to parameters by their name strings, so a renamed parameter must be renamed there too.
// DrawingEffects hands the finished table to the caller.
constexpr const char* kFamily = "Drawing";

// A gold, faceted five-pointed star standing on one point, in the middle of the picture.
const PxParamInfo kStarParams[] = {
    Point("center", "centre of the star, within the processed rectangle", 500, 500),
    Int("pointCount", "", "number of points", 1, kInt32Max, 3, 24, 5),
    Int("width", "pixels", "width of the star", 0, kInt32Max, 10, 2000, 300),
    Int("height", "pixels", "height of the star", 0, kInt32Max, 10, 2000, 300),
    Uint("innerPercent", "percent", "inner radius in percent of the outer one", 0, 100, 0, 100, 42),
    Int("angle", "1/100 degree", "turn of the star (27000: a point straight up)", -36000, 36000,
        -36000, 36000, 27000),
    Int("angle2", "1/100 degree", "further turn of the inner vertices, twisting the arms", -36000,
        36000, -36000, 36000, 0),
    Int("adjust1", "percent", "curvature of the curved edges (starFlags 0)", -100, 100, -100, 100,
        35),
    Int("adjust2", "percent", "tip cut: straight above 0, rounded below", -100, 100, -100, 100, 0),
    Int("adjust3", "", "light direction of the facets, or how fast the radial shade turns", -100,
        100, -100, 100, 0),
    Int("adjust4", "percent", "contrast of the shading", -100, 100, -100, 100, 60),
    Color("color1", "colour of the lit parts", 0x20D0FF),
    Color("color2", "colour of the shaded parts", 0x1050B0),
    Uint("intensityPercent", "percent", "coverage of the star", 0, kUint32Max, 0, 100, 100),
    Uint("starFlags", "",
         "0 curved and radially shaded, 1 straight and faceted, 0x11 faceted "
         "and darkened toward the centre",
         0, kUint32Max, 0, 17, 1),
    ReservedFlags("flags"),
};
// Angles are in hundredths of a degree, so 1500 twists the arms by 15 degrees; the negative
// adjust2 picks rounded tips.
constexpr PxParamSetting kStarCurved[] = {Set("starFlags", 0), Set("adjust2", -40),
                                          Set("angle2", 1500)};
// 0x11 is 17, the top of the suggested range of starFlags. The width is named but not the height,
// 300 by default, which makes a narrow star.
constexpr PxParamSetting kStarDeep[] = {Set("starFlags", 0x11), Set("adjust2", 30),
                                        Set("pointCount", 8), Set("width", 40)};
const PxArgumentSet kStarVariants[] = {Variant("curved, rounded tips, twisted", kStarCurved),
                                       Variant("eight points, cut tips, deep facets", kStarDeep)};

const PxEffectInfo kDrawingEffects[] = {
    {"star", "Px_DrawStarBitmap", kFamily,
     "A shaded star with an antialiased outline, straight and faceted or curved",
     CountOf(kStarParams), kStarParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       auto i = [&](int k) { return static_cast<int32_t>(v[k].value); };
       // Positional initialisation: the order must follow the members of StarRecord, and the
       // leading 0 comes from no parameter. The colours are COLORREFs with red in the low byte, so
       // the default 0x20D0FF is red 0xFF, green 0xD0, blue 0x20.
       const StarRecord star{0,
                             v[0].point.x,
                             v[0].point.y,
                             i(1),
                             i(2),
                             i(3),
                             static_cast<uint32_t>(v[4].value),
                             i(5),
                             i(6),
                             i(7),
                             i(8),
                             i(9),
                             i(10),
                             static_cast<COLORREF>(v[11].value),
                             static_cast<COLORREF>(v[12].value),
                             static_cast<uint32_t>(v[13].value),
                             static_cast<uint32_t>(v[14].value)};
       // The last parameter, flags, is no member of the record and travels as an argument of its
       // own.
       return Px_DrawStarBitmap(b, &star, static_cast<uint32_t>(v[15].value));
     },
     CountOf(kStarVariants), kStarVariants},
};

}  // namespace

// The count is taken from the array's size, so a further entry needs no change here. The array has
// static storage, so the pointer stays valid after the return.
Family DrawingEffects() {
  return {kDrawingEffects, sizeof(kDrawingEffects) / sizeof(kDrawingEffects[0])};
}

}  // namespace pxfx::catalog
