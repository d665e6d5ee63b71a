// Catalog entries of the geometric remapping effects built on the bilinear samplers: swirl,
// spherize, punch, ripple and the glass effect.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Describes five geometric remapping effects as data: each has a parameter table, argument sets
// that try other settings, and a lambda that unpacks the values and calls the export. The lambda
// is tied to its table by position alone: v[i] is the i-th entry of that effect's parameters, so
// inserting or reordering a parameter means renumbering the lambda. The argument sets go by
// parameter name instead, and list just the settings that differ from the defaults. RemapEffects
// hands out the finished table with its length.
constexpr PxFlagField kFillPassFields[] = {kFillModeField, kCenterPassField};
// There is no entry for 0, so an axis has to state which way its value is read. The values already
// sit in their bit position, which is why the vertical pair is 0x10 and 0x20.
constexpr PxFlagValue kGlassAcross[] = {{"count", 0x1}, {"width", 0x2}};
constexpr PxFlagValue kGlassDown[] = {{"count", 0x10}, {"height", 0x20}};
// The masks cover separate nibbles, so each axis is chosen on its own: 0x21 splits into 0x1, a
// count across, and 0x20, a height down.
constexpr PxFlagField kGlassFields[] = {
    Field("horizontal-is", 0x0F, kGlassAcross, "horizontalValue is a count of cells or a width"),
    Field("vertical-is", 0xF0, kGlassDown, "verticalValue is a count of cells or a height")};

constexpr const char* kFamily = "Geometric remapping";

// Since ln(R / r) is 0 at r = R and grows without bound toward the centre, the twist fades out at
// the rim and is strongest in the middle. The default 400 is 4 degrees, and the narrower range
// ends at 30 degrees either way.
const PxParamInfo kSwirlParams[] = {
    Int("angle", "1/100 degree",
        "twist; the turn grows with ln(R / r), the sign gives the sense; 0 leaves the image",
        kInt32Min, kInt32Max, -3000, 3000, 400),
    Point("center", "centre of the swirl; at most one pixel outside the rectangle", 500, 500),
    ReservedFlags("flags"),
};
// Turns against the default sense, at -25 degrees, and moves the centre away from 500, 500 so that
// the two sides are no longer symmetric.
constexpr PxParamSetting kSwirlBackwards[] = {Set("angle", -2500), SetPoint("center", 200, 200)};
const PxArgumentSet kSwirlVariants[] = {Variant("backwards, off centre", kSwirlBackwards)};
constexpr PxParamSetting kSwirlFlat[] = {Set("angle", 0)};
// The table entry keeps the address of this set, so it must be an object that lives as long as the
// table.
const PxArgumentSet kSwirlUnchanged = Variant("angle 0", kSwirlFlat);

// With flags at 0, sources off the rectangle take the fill colour and the pass through the centre
// is on. The colour plays no part in fill modes 1 and 2.
const PxParamInfo kSpherizeParams[] = {
    Int("amount", "percent", "positive bulges, negative pinches; 0 leaves the image", -500, 500,
        -100, 100, 100),
    Point("center", "centre of the sphere; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    NamedFlags("flags",
          "bits 0-3 fill mode: 0 colour, 1 nearest edge pixel, 2 unchanged; 0x10 no pass "
          "through the centre; other values of bits 4-7 are refused",
          0, kFillPassFields),
};
constexpr PxParamSetting kSpherizePinch[] = {Set("amount", -100), Set("flags", 0x01)};
// 0x12 is 0x10, no pass through the centre, plus fill mode 2. The amount of 300 lies beyond the
// narrower range of 100 but within the hard limit of 500.
constexpr PxParamSetting kSpherizeStraight[] = {Set("amount", 300), Set("flags", 0x12)};
// Together with the default flags of 0, these sets reach all three fill modes and both states of
// bit 0x10.
const PxArgumentSet kSpherizeVariants[] = {
    Variant("pinch, edge pixels", kSpherizePinch),
    Variant("strong bulge without the pass through the centre, unchanged edges",
            kSpherizeStraight)};
constexpr PxParamSetting kSpherizeFlat[] = {Set("amount", 0)};
const PxArgumentSet kSpherizeUnchanged = Variant("amount 0", kSpherizeFlat);

// The ramp rate stands between amount and centre, so from there on the indices are one higher than
// in the spherize table: the centre is v[2] here, not v[1].
const PxParamInfo kPunchParams[] = {
    Int("amount", "percent",
        "positive draws the picture toward the centre, negative pushes it "
        "out; 0 leaves the image",
        -500, 500, -100, 100, 80),
    Uint("rampRate", "per mille",
         "how fast a positive amount reaches full strength with distance; "
         "0 with a positive amount leaves the image",
         0, 1000, 1, 200, 20),
    Point("center", "centre of the punch; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    NamedFlags("flags",
          "bits 0-3 fill mode: 0 colour, 1 nearest edge pixel, 2 unchanged; 0x10 no pass "
          "through the centre; other values of bits 4-7 are refused",
          0, kFillPassFields),
};
// A negative amount does not use the ramp rate, so that setting stays at its default.
constexpr PxParamSetting kPunchOut[] = {Set("amount", -80), Set("flags", 0x01)};
// A ramp rate of 1000 is the hard limit, five times the end of the narrower range.
constexpr PxParamSetting kPunchStraight[] = {Set("amount", 300), Set("rampRate", 1000),
                                             Set("flags", 0x12)};
const PxArgumentSet kPunchVariants[] = {
    Variant("pushed out, edge pixels", kPunchOut),
    Variant("strong and steep without the pass through the centre, unchanged edges",
            kPunchStraight)};
// Amount 0 is enough by itself; the ramp rate of 20 left in place has nothing to scale.
constexpr PxParamSetting kPunchFlat[] = {Set("amount", 0)};
const PxArgumentSet kPunchUnchanged = Variant("amount 0", kPunchFlat);

// The fill mode is a parameter of its own here, not a part of a flags word, and its default is the
// nearest edge pixel rather than the colour. The phase covers one full turn either way, 36000
// being 360 degrees.
const PxParamInfo kRippleParams[] = {
    Int("amplitude", "pixels", "largest displacement; 0 leaves the image", 0, kInt32Max, 1, 40, 8),
    Int("waveCount", "waves", "waves from the centre to the farthest corner", 1, kInt32Max, 1, 40,
        10),
    Int("phase", "1/100 degree", "phase of the wave", -36000, 36000, -36000, 36000, 0),
    Uint("damping", "per mille", "how fast the waves die out with distance; 0 not at all", 0, 1000,
         0, 1000, 50),
    Point("center", "centre of the ripples; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    Uint("fillMode", "", "sources off the rectangle: 0 colour, 1 nearest edge pixel, 2 unchanged",
         0, 2, 0, 2, 1),
};
// Without damping the waves reach the border at full strength, where sources fall off the
// rectangle and the colour fill shows.
constexpr PxParamSetting kRippleColour[] = {Set("fillMode", 0), Set("damping", 0)};
// A phase of -9000 is a quarter turn back.
constexpr PxParamSetting kRippleKeep[] = {Set("fillMode", 2), Set("phase", -9000),
                                          Set("amplitude", 20)};
const PxArgumentSet kRippleVariants[] = {
    Variant("undamped, colour fill", kRippleColour),
    Variant("strong, turned phase, unchanged edges", kRippleKeep)};
constexpr PxParamSetting kRippleFlat[] = {Set("amplitude", 0)};
const PxArgumentSet kRippleUnchanged = Variant("amplitude 0", kRippleFlat);

// The hard ranges start at 1 although a count needs at least 2, because one range has to serve
// both readings and a cell size of 1 is valid.
const PxParamInfo kGlassParams[] = {
    Int("horizontalValue", "cells or pixels",
        "cells across the rectangle (flags 0x1, at least 2) or cell width (0x2); at most half "
        "the width",
        1, kInt32Max, 2, 64, 5),
    Int("verticalValue", "cells or pixels",
        "cells down the rectangle (flags 0x10, at least 2) or cell height (0x20); at most half "
        "the height",
        1, kInt32Max, 2, 64, 5),
    NamedFlags("flags",
          "bits 0-3: 1 horizontalValue is a count, 2 a width; bits 4-7: 0x10 verticalValue is a "
          "count, 0x20 a height; bits 8-15 must be 0",
          0x11, kGlassFields),
};
constexpr PxParamSetting kGlassSizes[] = {Set("horizontalValue", 4), Set("verticalValue", 3),
                                          Set("flags", 0x22)};
// Three cells across the rectangle, each four pixels high: 0x21 reads the first value as a count
// and the second as a height.
constexpr PxParamSetting kGlassMixed[] = {Set("horizontalValue", 3), Set("verticalValue", 4),
                                          Set("flags", 0x21)};
const PxArgumentSet kGlassVariants[] = {Variant("cell sizes", kGlassSizes),
                                        Variant("a count across, a height down", kGlassMixed)};
// Cells one pixel wide show each pixel itself.
constexpr PxParamSetting kGlassFlat[] = {Set("horizontalValue", 1), Set("verticalValue", 1),
                                         Set("flags", 0x22)};
// The size flags 0x22 are essential: under the default 0x11 the same values would be counts of 1,
// below the minimum of 2.
const PxArgumentSet kGlassUnchanged = Variant("cells of one pixel", kGlassFlat);

// Each parameter or variant array is given next to its CountOf, and both must name the same array.
// Mind the status when copying an entry: glass-effect carries STATUS_NULL_BITMAP, the other four
// STATUS_BAD_BITMAP.
const PxEffectInfo kRemapEffects[] = {
    {"swirl", "Px_SwirlBitmap", kFamily,
     "Twists the picture inside the inscribed ellipse about a centre point", CountOf(kSwirlParams),
     kSwirlParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The same value member serves signed and unsigned parameters, so each argument is cast to
       // the type the export takes; a point is read from its own member.
       return Px_SwirlBitmap(b, static_cast<int32_t>(v[0].value), v[1].point,
                             static_cast<uint32_t>(v[2].value));
     },
     CountOf(kSwirlVariants), kSwirlVariants, &kSwirlUnchanged, PX_UNCHANGED_OK},
    {"spherize", "Px_SpherizeBitmap", kFamily,
     "Maps the inscribed ellipse onto a sphere: a bulge out of the centre or a pinch into it",
     CountOf(kSpherizeParams), kSpherizeParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_SpherizeBitmap(b, static_cast<int32_t>(v[0].value), v[1].point,
                                static_cast<COLORREF>(v[2].value),
                                static_cast<uint32_t>(v[3].value));
     },
     CountOf(kSpherizeVariants), kSpherizeVariants, &kSpherizeUnchanged, PX_UNCHANGED_OK},
    {"punch", "Px_PunchBitmap", kFamily,
     "Punches the picture in toward a centre point or pushes it out, inside the inscribed ellipse",
     CountOf(kPunchParams), kPunchParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PunchBitmap(b, static_cast<int32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
                             v[2].point, static_cast<COLORREF>(v[3].value),
                             static_cast<uint32_t>(v[4].value));
     },
     CountOf(kPunchVariants), kPunchVariants, &kPunchUnchanged, PX_UNCHANGED_OK},
    {"ripple", "Px_RippleBitmap", kFamily,
     "Concentric damped waves spreading from a centre point, as on water", CountOf(kRippleParams),
     kRippleParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The fill mode takes the last place, where the spherize and punch calls pass their flags.
       return Px_RippleBitmap(b, static_cast<int32_t>(v[0].value), static_cast<int32_t>(v[1].value),
                              static_cast<int32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
                              v[4].point, static_cast<COLORREF>(v[5].value),
                              static_cast<uint32_t>(v[6].value));
     },
     CountOf(kRippleVariants), kRippleVariants, &kRippleUnchanged, PX_UNCHANGED_OK},
    {"glass-effect", "Px_GlassEffectBitmap", kFamily,
     "The picture seen through a wall of glass blocks, each cell showing its own part at half size",
     CountOf(kGlassParams), kGlassParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_GlassEffectBitmap(b, static_cast<int32_t>(v[0].value),
                                   static_cast<int32_t>(v[1].value),
                                   static_cast<uint32_t>(v[2].value));
     },
     CountOf(kGlassVariants), kGlassVariants, &kGlassUnchanged, PX_UNCHANGED_OK},
};

}  // namespace

// The length follows from the array, so a new entry is picked up without a change here.
Family RemapEffects() { return {kRemapEffects, sizeof(kRemapEffects) / sizeof(kRemapEffects[0])}; }

}  // namespace pxfx::catalog
