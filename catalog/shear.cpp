// Catalog entries of the perspective and free-hand shear effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr PxFlagValue kShearDirection[] = {{"rows", 0x00}, {"columns", 0x10}};
constexpr PxFlagField kShearFields[] = {
    Field("edge-mode", 0x0F, kFillModeValues,
          "sources beyond the edge: the fill colour, the nearest edge pixel, or unchanged"),
    Field("direction", 0xF0, kShearDirection, "shift rows sideways or columns up and down")};

constexpr const char* kFamily = "Waves, shear and planes";

// A keystone: the picture leans back, its top narrower than its bottom. The corners stay well
// inside the picture so that they also lie inside the bounds of a region drawn on it. The
// unchanged picture shows around the quadrilateral by default: a fill would blacken about four
// fifths of the result.
const PxParamInfo kPerspectiveParams[] = {
    Point("topLeft", "top-left corner of the target quadrilateral (P0), inside the rectangle", 380,
          270),
    Point("topRight", "top-right corner (P1): right of P0, above P3", 620, 270),
    Point("bottomLeft", "bottom-left corner (P2): below P0, left of P3", 252, 795),
    Point("bottomRight", "bottom-right corner (P3)", 748, 795),
    Color("fillColor", "colour outside the quadrilateral in background mode 2", 0x000000),
    Int("backgroundMode", "",
        "outside the quadrilateral: 1 the unchanged picture, 2 the fill colour", 1, 2, 1, 2, 1),
};
// A lean to the side with the top wider than the bottom, over the unchanged picture.
constexpr PxParamSetting kPerspectiveLean[] = {
    SetPoint("topLeft", 300, 300), SetPoint("topRight", 748, 270), SetPoint("bottomLeft", 380, 700),
    SetPoint("bottomRight", 620, 795), Set("backgroundMode", 1)};
constexpr PxParamSetting kPerspectiveFilled[] = {Set("backgroundMode", 2)};
const PxArgumentSet kPerspectiveVariants[] = {
    Variant("leaning sideways over the unchanged picture", kPerspectiveLean),
    Variant("the keystone on the fill colour", kPerspectiveFilled)};

// One S: the rows lean right in the upper half and left in the lower half.
const int32_t kShearCurve[] = {0, 300, 450, 300, 0, -300, -450, -300, 0};

const PxParamInfo kFreeHandShearParams[] = {
    List("amplitudes", "1/1000 of the shift range",
         "shift curve spread from the rectangle's top to its bottom", kShearCurve, 9, -1000, 1000),
    Uint("strength", "percent",
         "shift range as a share of half the rectangle's width; 0 changes nothing", 0, 100, 0, 100,
         50),
    Color("fillColor", "colour for sources beyond the edge (edge mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 edge mode: 0 colour, 1 nearest edge, 2 unchanged; bits 4-7: 0x00 shift "
               "rows sideways, 0x10 shift columns up and down",
               0x01, kShearFields),
};
constexpr PxParamSetting kShearColumns[] = {Set("flags", 0x10)};
constexpr PxParamSetting kShearColumnsKeep[] = {Set("flags", 0x12), Set("strength", 100)};
const PxArgumentSet kShearVariants[] = {
    Variant("columns, colour fill", kShearColumns),
    Variant("columns at full strength, unchanged edges", kShearColumnsKeep)};
constexpr PxParamSetting kShearFlat[] = {Set("strength", 0)};
const PxArgumentSet kShearUnchanged = Variant("strength 0", kShearFlat);

const PxEffectInfo kShearEffects[] = {
    {"perspective", "Px_PerspectiveBitmap", kFamily,
     "Maps the picture onto a quadrilateral of four corners, as a plane seen at a slant",
     CountOf(kPerspectiveParams), kPerspectiveParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       const POINT corners[4] = {v[0].point, v[1].point, v[2].point, v[3].point};
       return Px_PerspectiveBitmap(b, corners, static_cast<COLORREF>(v[4].value),
                                   static_cast<int32_t>(v[5].value));
     },
     CountOf(kPerspectiveVariants), kPerspectiveVariants},
    {"free-hand-shear", "Px_FreeHandShearBitmap", kFamily,
     "Slides rows sideways (or columns up and down) along a curve drawn down the picture",
     CountOf(kFreeHandShearParams), kFreeHandShearParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_FreeHandShearBitmap(
           b, v[0].list, v[0].listCount, static_cast<uint32_t>(v[1].value),
           static_cast<COLORREF>(v[2].value), static_cast<uint32_t>(v[3].value));
     },
     CountOf(kShearVariants), kShearVariants, &kShearUnchanged, PX_UNCHANGED_ANSWER},
};

}  // namespace

Family ShearEffects() { return {kShearEffects, sizeof(kShearEffects) / sizeof(kShearEffects[0])}; }

}  // namespace pxfx::catalog
