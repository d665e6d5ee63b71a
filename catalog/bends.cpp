// Catalog entries of the polar, tunnel, cylinder and bending effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Registers six effects that move pixels about: polar, tunnel, cylinder and three kinds of bend.
// Flag fields, parameter lists and sample settings come first and are tied together in one
// constant table, whose lambdas turn a value array into the typed call and return its status.
// Values are matched to arguments by position alone, so a list and its lambda have to be changed
// together. Fill mode, background and centre pass are shared fields from the catalog header, used
// here next to fields local to one effect.
constexpr PxFlagField kFillPassFields[] = {kFillModeField, kCenterPassField};
constexpr PxFlagValue kPolarDirection[] = {{"to-polar", 0x00}, {"from-polar", 0x10}};
constexpr PxFlagField kPolarFields[] = {
    kFillModeField,
    Field("direction", 0xF0, kPolarDirection, "rectangular to polar, or polar back to rectangular")};
// Neither value is zero, so a flag word has to name one of them outright; clearing bits 4 to 7
// does not fall back to the height.
constexpr PxFlagValue kTunnelWrap[] = {{"height", 0x10}, {"width", 0x20}};
constexpr PxFlagField kTunnelFields[] = {
    kBackgroundField,
    Field("wrap", 0xF0, kTunnelWrap, "which size of the picture runs around the tunnel")};
// The layout sits in bits 8 to 11 because bit 4 is already taken by the centre pass. 0x101 is thus
// the horizontal layout with edge fill, and a word without these bits is circular.
constexpr PxFlagValue kBendingLayout[] = {
    {"circular", 0x000}, {"horizontal", 0x100}, {"vertical", 0x200}};
constexpr PxFlagField kBendingFields[] = {
    kFillModeField, kCenterPassField,
    Field("layout", 0xF00, kBendingLayout, "bend around a circle, along the rows or the columns")};
// The value for both is the OR of the two single passes, 0x10 | 0x20 = 0x30, and the parameter's
// text extends it to other nonzero values of this field.
constexpr PxFlagValue kPlaneBendPasses[] = {
    {"horizontal", 0x10}, {"vertical", 0x20}, {"both", 0x30}};
constexpr PxFlagField kPlaneBendFields[] = {
    kFillModeField, Field("passes", 0xF0, kPlaneBendPasses, "which passes bend the picture")};

// The unnamed namespace keeps this constant local, so other catalog files can use the same name
// for their own family.
constexpr const char* kFamily = "Geometric remapping";

// The colour counts in fill mode 0 only. The default flags 0x01 repeat the edge instead, so
// changing the colour alone shows nothing.
const PxParamInfo kPolarParams[] = {
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 fill mode: 0 colour, 1 edge, 2 unchanged; bits 4-7: 0x00 rectangular to "
               "polar, 0x10 polar to rectangular",
               0x01, kPolarFields),
};
// 0x10 leaves the fill mode at 0, which brings the fill colour into use; 0x12 below keeps the
// direction and switches to unchanged pixels.
constexpr PxParamSetting kPolarBack[] = {Set("flags", 0x10)};
constexpr PxParamSetting kPolarKeep[] = {Set("flags", 0x12)};
const PxArgumentSet kPolarVariants[] = {
    Variant("polar to rectangular, colour fill", kPolarBack),
    Variant("polar to rectangular, unchanged edges", kPolarKeep)};

// Thirteen entries, v[0] to v[12], in the order of the export's arguments. fadeDistance may be
// negative but not 0, a gap that a minimum and a maximum cannot express, hence the NonZero
// wrapper. Its unit is 100 pixels, so the default 20 ends the fade at a ray length of 2000 pixels.
const PxParamInfo kTunnelParams[] = {
    Point("center", "the tunnel's axis (vanishing point)", 500, 500),
    Int("depthOffset", "pixels", "moves the picture along the tunnel", kInt32Min, kInt32Max, -2000,
        2000, 0),
    Int("viewDistance", "pixels", "distance from the eye to the image plane", kInt32Min, kInt32Max,
        10, 1000, 200),
    Int("tunnelRadius", "pixels", "radius of the tunnel wall", kInt32Min, kInt32Max, 10, 1000, 100),
    Int("repeatCount", "copies", "copies of the picture along the depth, -1 without end", -1,
        kInt32Max, -1, 20, -1),
    Int("rotation", "pixels", "shift of the picture around the tunnel", 0, kInt32Max, 0, 2000, 0),
    Uint("stretchPercent", "percent", "scale of the depth", 0, kUint32Max, 10, 400, 100),
    Uint("fadeStartPercent", "percent", "share of the fade colour at the eye", 0, 100, 0, 100, 0),
    Uint("fadeEndPercent", "percent", "share of the fade colour at the fade distance", 0, 100, 0,
         100, 100),
    NonZero(Int("fadeDistance", "100 pixels", "ray length at which the fade ends; 0 is refused",
                kInt32Min, kInt32Max, 1, 100, 20)),
    Color("fadeColor", "colour far pixels fade into", 0x000000),
    Color("fillColor", "colour of pixels that see no wall (background mode 1)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 background: 1 fill colour, 2 unchanged; bits 4-7 wrap: 0x10 the height "
               "runs around the tunnel, 0x20 the width does",
               0x21, kTunnelFields),
};
// 0x12 turns both flag fields away from the default 0x21: the height runs around the tunnel and
// pixels that see no wall stay as they are, so fillColor is not used.
constexpr PxParamSetting kTunnelAround[] = {Set("flags", 0x12),      Set("stretchPercent", 250),
                                            Set("repeatCount", 2),   Set("rotation", 30),
                                            Set("depthOffset", -40), Set("fadeStartPercent", 30)};
// These values lie outside the narrower ranges, which start at 10, 10 and 1, but inside the full
// signed ranges. The set thus exercises zero and negative geometry that ordinary settings do not
// reach.
constexpr PxParamSetting kTunnelNear[] = {Set("viewDistance", 0), Set("tunnelRadius", -60),
                                          Set("fadeDistance", -5), Set("flags", 0x11)};
const PxArgumentSet kTunnelVariants[] = {
    Variant("the height around, unchanged background, stretched, three copies", kTunnelAround),
    Variant("eye on the image plane, negative radius and fade", kTunnelNear)};

// The sign of the amount chooses between stretching and squeezing, and the orientation is a choice
// of two, so its full range is already 0 to 1.
const PxParamInfo kCylindricalParams[] = {
    Int("amount", "percent", "positive stretches the middle, negative squeezes it", -100, 100, -100,
        100, 100),
    Int("orientation", "", "0 rows about the centre column, 1 columns about the centre row", 0, 1,
        0, 1, 0),
    ReservedFlags("flags"),
};
// Keeps the default amount of 100. With the default run, rows stretched, this set and the next two
// cover both orientations with both signs; the last one goes to the limit of -100.
constexpr PxParamSetting kCylinderColumns[] = {Set("orientation", 1)};
constexpr PxParamSetting kCylinderSqueezed[] = {Set("orientation", 1), Set("amount", -60)};
constexpr PxParamSetting kCylinderRowsSqueezed[] = {Set("amount", -100)};
const PxArgumentSet kCylinderVariants[] = {Variant("columns", kCylinderColumns),
                                           Variant("columns squeezed", kCylinderSqueezed),
                                           Variant("rows squeezed", kCylinderRowsSqueezed)};
// Zero is the point between stretching and squeezing, so it leaves the picture alone in either
// orientation; the default one is kept.
constexpr PxParamSetting kCylinderFlat[] = {Set("amount", 0)};
const PxArgumentSet kCylinderUnchanged = Variant("amount 0", kCylinderFlat);

// The amount is in hundredths: the default 150 stands for 1.5 and the limits for 5 either way. The
// centre matters to the circular layout only, yet it is v[1] in the lambda whatever the layout.
const PxParamInfo kBendingParams[] = {
    Int("amount", "1/100", "positive bulges, negative pinches", -500, 500, -500, 500, 150),
    Point("center", "centre of the circular layout", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 fill mode: 0 colour, 1 edge, 2 unchanged; 0x10 no pass-through; bits 8-11 "
               "layout: 0x000 circular, 0x100 horizontal, 0x200 vertical",
               0x01, kBendingFields),
};
constexpr PxParamSetting kBendingRows[] = {Set("flags", 0x101)};
// 0x200 has zero in the low four bits, so this set also covers the colour fill; -300 is a pinch of
// 3.00.
constexpr PxParamSetting kBendingColumns[] = {Set("flags", 0x200), Set("amount", -300)};
// Adds 0x10, which switches the pass-through off, to fill mode 2; the layout bits are zero, so the
// bend stays circular around the default centre.
constexpr PxParamSetting kBendingStraight[] = {Set("flags", 0x12), Set("amount", -150)};
const PxArgumentSet kBendingVariants[] = {
    Variant("horizontal layout", kBendingRows),
    Variant("vertical layout pinched, colour fill", kBendingColumns),
    Variant("circular pinch without the pass-through, unchanged edges", kBendingStraight)};
constexpr PxParamSetting kBendingFlat[] = {Set("amount", 0)};
const PxArgumentSet kBendingUnchanged = Variant("amount 0", kBendingFlat);

// One and a half waves from the centre outward.
const int32_t kRadBendCurve[] = {0, 700, 1000, 700, 0, -700, -1000, -700, 0};

// A curve value is scaled by magnitude / 1000: with the default 25 the peak of 1000 moves a pixel
// by 25 and the value 700 by 17.5. The literal 9 is the length of kRadBendCurve and has to be kept
// equal to it.
const PxParamInfo kFreeRadBendParams[] = {
    List("bendValues", "1/1000 of magnitude", "displacement curve from the centre outward",
         kRadBendCurve, 9, -1000, 1000),
    Uint("magnitude", "pixels", "displacement of a curve value of 1000; 0 changes nothing", 0,
         kUint32Max, 1, 200, 25),
    Point("center", "centre of the bend", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    NamedFlags("flags", "bits 0-3 fill mode: 0 colour, 1 edge, 2 unchanged; 0x10 no pass-through",
               0x01, kFillPassFields),
};
// Only the pass-through bit is set, so the fill mode becomes 0 and the colour is used in place of
// the default edge.
constexpr PxParamSetting kRadBendStraight[] = {Set("flags", 0x10)};
// Raises the peak displacement from 25 to 60 pixels and moves the centre off the middle, which
// makes sources outside the rectangle more likely and so puts fill mode 2 to use.
constexpr PxParamSetting kRadBendCorner[] = {Set("flags", 0x02), SetPoint("center", 100, 900),
                                             Set("magnitude", 60)};
const PxArgumentSet kRadBendVariants[] = {
    Variant("without the pass-through, colour fill", kRadBendStraight),
    Variant("strong about a corner, unchanged edges", kRadBendCorner)};
// Every curve value is multiplied by the magnitude, so 0 cancels the whole curve whatever it
// holds.
constexpr PxParamSetting kRadBendFlat[] = {Set("magnitude", 0)};
const PxArgumentSet kRadBendUnchanged = Variant("magnitude 0", kRadBendFlat);

// Two full waves across the rectangle.
const int32_t kPlaneBendCurve[] = {0, 1000, 0, -1000, 0, 1000, 0, -1000, 0};

// The default 0x31 runs both passes with edge fill, and its curve swings 30 pixels each way. One
// curve serves the rows and the columns. As above, the 9 has to match the array.
const PxParamInfo kFreePlaneBendParams[] = {
    List("bendValues", "1/1000 of magnitude", "displacement curve across the rectangle",
         kPlaneBendCurve, 9, -1000, 1000),
    Uint("magnitude", "pixels", "displacement of a curve value of 1000", 0, kUint32Max, 0, 200, 30),
    Color("color", "fill colour for sources off the row (fill mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 fill mode: 0 colour, 1 edge, 2 unchanged; bits 4-7: 0x10 horizontal pass, "
               "0x20 vertical pass, other nonzero both",
               0x31, kPlaneBendFields),
};
// Naming a single pass leaves the other axis untouched. 0x10 also selects colour fill, while 0x22
// below pairs the vertical pass with unchanged edges.
constexpr PxParamSetting kPlaneBendRows[] = {Set("flags", 0x10)};
constexpr PxParamSetting kPlaneBendColumns[] = {Set("flags", 0x22)};
const PxArgumentSet kPlaneBendVariants[] = {
    Variant("horizontal pass, colour fill", kPlaneBendRows),
    Variant("vertical pass, unchanged edges", kPlaneBendColumns)};

// All six carry the remapping trait as well as the storage one. The unchanged case and its
// expected result come last in an entry, so an effect without one, such as polar, simply ends
// after its variants.
const PxEffectInfo kBendEffects[] = {
    {"polar", "Px_PolarBitmap", kFamily,
     "Converts between rectangular and polar coordinates about the centre", CountOf(kPolarParams),
     kPolarParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PolarBitmap(b, static_cast<COLORREF>(v[0].value),
                             static_cast<uint32_t>(v[1].value));
     },
     CountOf(kPolarVariants), kPolarVariants},
    {"tunnel", "Px_TunnelBitmap", kFamily,
     "Shows the picture as the wall of a round tunnel seen along its axis", CountOf(kTunnelParams),
     kTunnelParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The centre is passed whole from the point member and takes one slot, so each later index
       // equals its argument's place after the bitmap. Distances, radius, repeats and rotation
       // stay signed because negative values are meaningful for several of them, such as -1 copies
       // for no end.
       return Px_TunnelBitmap(
           b, v[0].point, static_cast<int32_t>(v[1].value), static_cast<int32_t>(v[2].value),
           static_cast<int32_t>(v[3].value), static_cast<int32_t>(v[4].value),
           static_cast<int32_t>(v[5].value), static_cast<uint32_t>(v[6].value),
           static_cast<uint32_t>(v[7].value), static_cast<uint32_t>(v[8].value),
           static_cast<int32_t>(v[9].value), static_cast<COLORREF>(v[10].value),
           static_cast<COLORREF>(v[11].value), static_cast<uint32_t>(v[12].value));
     },
     CountOf(kTunnelVariants), kTunnelVariants},
    {"cylindrical", "Px_CylindricalBitmap", kFamily,
     "Wraps the picture around a cylinder, horizontally or vertically", CountOf(kCylindricalParams),
     kCylindricalParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_CylindricalBitmap(b, static_cast<int32_t>(v[0].value),
                                   static_cast<int32_t>(v[1].value),
                                   static_cast<uint32_t>(v[2].value));
     },
     CountOf(kCylinderVariants), kCylinderVariants, &kCylinderUnchanged, PX_UNCHANGED_OK},
    {"bending", "Px_BendingBitmap", kFamily,
     "Bends the picture about the circle through the corners: around a centre, along rows or "
     "along columns",
     CountOf(kBendingParams), kBendingParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The centre is v[1] here, not v[0] as in the tunnel, and is read from the point member,
       // not from value.
       return Px_BendingBitmap(b, static_cast<int32_t>(v[0].value), v[1].point,
                               static_cast<COLORREF>(v[2].value),
                               static_cast<uint32_t>(v[3].value));
     },
     CountOf(kBendingVariants), kBendingVariants, &kBendingUnchanged, PX_UNCHANGED_OK},
    {"free-rad-bend", "Px_FreeRadBendBitmap", kFamily,
     "Moves pixels toward or away from a centre by a curve of their distance",
     CountOf(kFreeRadBendParams), kFreeRadBendParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // This export takes the list length as signed, so it is passed on as it is, negative values
       // included; the plane bend below needs a conversion first.
       return Px_FreeRadBendBitmap(b, v[0].list, v[0].listCount, static_cast<uint32_t>(v[1].value),
                                   v[2].point, static_cast<COLORREF>(v[3].value),
                                   static_cast<uint32_t>(v[4].value));
     },
     CountOf(kRadBendVariants), kRadBendVariants, &kRadBendUnchanged, PX_UNCHANGED_OK},
    {"free-plane-bend", "Px_FreePlaneBendBitmap", kFamily,
     "Shifts columns and rows along the axes by a curve drawn across the picture",
     CountOf(kFreePlaneBendParams), kFreePlaneBendParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The export counts its values unsigned: a negative list length is no list at all.
       const uint32_t count = v[0].listCount < 0 ? 0u : static_cast<uint32_t>(v[0].listCount);
       // Without the check above, a length of -1 would turn into 4294967295 values to read. The
       // list itself is passed as a pointer and not copied.
       return Px_FreePlaneBendBitmap(b, v[0].list, count, static_cast<uint32_t>(v[1].value),
                                     static_cast<COLORREF>(v[2].value),
                                     static_cast<uint32_t>(v[3].value));
     },
     CountOf(kPlaneBendVariants), kPlaneBendVariants},
};

}  // namespace

// Returns a view of the static table, not a copy; the count follows from the array's size and
// grows with it.
Family BendEffects() { return {kBendEffects, sizeof(kBendEffects) / sizeof(kBendEffects[0])}; }

}  // namespace pxfx::catalog
