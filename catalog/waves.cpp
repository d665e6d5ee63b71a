// Catalog entries of the wave and free-hand wave effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Shapes are stored in place in bits 8-11. Sine is 0, so it is what a word without shape bits
// gives.
constexpr PxFlagValue kWaveShapes[] = {
    {"sine", 0x000}, {"cosine", 0x100}, {"square", 0x200}, {"triangle", 0x300}};
// The first two fields are shared with the free-hand wave; the shape adds bits 8-11. 0x212 reads
// as edge mode 2, 0x10 periods and 0x200 square.
constexpr PxFlagField kWaveFields[] = {kEdgeModeField, kWavelengthModeField,
                                       Field("shape", 0xF00, kWaveShapes, "the wave's shape")};
// No shape field: the free-hand wave takes its shape as a list.
constexpr PxFlagField kEdgeWavelengthFields[] = {kEdgeModeField, kWavelengthModeField};

constexpr const char* kFamily = "Waves, shear and planes";

// The wave lambda below reads these by position, v[0] to v[6], so keep both in the same order.
// Angles are in hundredths of a degree: the default 3000 is 30 degrees.
const PxParamInfo kWaveParams[] = {
    Uint("amplitude", "pixels", "displacement control: one wave moves pixels by about half of it",
         0, kUint32Max, 2, 100, 24),
    Uint("wavelength", "percent or periods",
         "wavelength in percent of the extent (mode 0x00, 1-100) or periods across it (mode 0x10)",
         0, kUint32Max, 1, 100, 20),
    Int("angle", "1/100 degree", "direction of the waves", -18000, 18000, -18000, 18000, 3000),
    Uint("acrossPercent", "percent", "share of the wave that runs across the angle direction", 0,
         100, 0, 100, 100),
    Uint("alongPercent", "percent", "share of the wave that runs along the angle direction", 0, 100,
         0, 100, 100),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 edge: 0 fill colour, 1 edge pixels repeat, 2 unchanged; bits 4-7 "
               "wavelength: 0x00 percent, 0x10 periods; bits 8-11 shape: 0x000 sine, 0x100 "
               "cosine, 0x200 square, 0x300 triangle",
               0x001, kWaveFields),
};
constexpr PxParamSetting kWaveCosine[] = {Set("flags", 0x100), Set("angle", -6000)};
// 0x10 in the flags turns the wavelength from percent into periods, so 3 means three waves across
// the extent rather than 3 percent of it.
constexpr PxParamSetting kWaveSquare[] = {Set("flags", 0x212), Set("wavelength", 3),
                                          Set("alongPercent", 40)};
// With acrossPercent 0 only the along part is left, and 9000 points it at 90 degrees.
constexpr PxParamSetting kWaveTriangle[] = {Set("flags", 0x301), Set("angle", 9000),
                                            Set("acrossPercent", 0)};
// With the default sine, these cover all four shapes, all three edge modes and both wavelength
// modes.
const PxArgumentSet kWaveVariants[] = {Variant("cosine, backwards angle, colour fill", kWaveCosine),
                                       Variant("square, periods, unchanged edges", kWaveSquare),
                                       Variant("triangle along a right angle only", kWaveTriangle)};
// An amplitude of 1 moves no pixel: 0.707 of it truncates to 0.
constexpr PxParamSetting kWaveFlat[] = {Set("amplitude", 1)};
const PxArgumentSet kWaveUnchanged = Variant("amplitude 1", kWaveFlat);

// One period: a quick rise, a slow fall and a flat stretch.
const int32_t kHandWaveShape[] = {0, 800, 1000, 600, 200, -200, -600, -1000, -500, 0, 0, 0};

// The 12 is the length of kHandWaveShape written by hand and must follow it. An entry moves pixels
// by its value times scale / 100000: the peak of 1000 at the default 1500 gives 15 pixels. A
// wavelength of 25 percent fits four periods into the extent.
const PxParamInfo kHandWaveParams[] = {
    List("amplitudes", "scale / 100000 pixels", "one period of the wave shape, evenly spread",
         kHandWaveShape, 12, kInt32Min, kInt32Max),
    Uint("scale", "1/100000 pixel", "shift of an amplitude value of 1", 1, kUint32Max, 100, 5000,
         1500),
    Uint("wavelength", "percent or periods",
         "period in percent of the extent (mode 0x00) or periods across it (mode 0x10)", 1,
         kUint32Max, 1, 100, 25),
    Int("angle", "1/100 degree", "direction along which the shape repeats", -36000, 36000, -36000,
        36000, 0),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 edge: 0 fill colour, 1 edge pixels repeat, 2 unchanged; bits 4-7 "
               "wavelength: 0x00 percent, 0x10 periods",
               0x01, kEdgeWavelengthFields),
};
constexpr PxParamSetting kHandWaveUpright[] = {Set("angle", 9000), Set("flags", 0x10),
                                               Set("wavelength", 3)};
// 0x02 leaves the wavelength in percent, so the default 25 still holds, and -4500 is 45 degrees
// backwards.
constexpr PxParamSetting kHandWaveSlant[] = {Set("angle", -4500), Set("flags", 0x02)};
const PxArgumentSet kHandWaveVariants[] = {
    Variant("a right angle, periods, colour fill", kHandWaveUpright),
    Variant("slanted backwards, unchanged edges", kHandWaveSlant)};
// Zero times any scale is zero, so this shape shifts no pixel, whatever the other settings.
const int32_t kFlatShape[] = {0, 0, 0, 0};
constexpr PxParamSetting kHandWaveFlat[] = {SetList("amplitudes", kFlatShape)};
const PxArgumentSet kHandWaveUnchanged = Variant("a flat shape", kHandWaveFlat);

// Both rows end with two extra members: settings expected to leave the picture as it was, and the
// PX_UNCHANGED_ANSWER constant stored with them.
const PxEffectInfo kWaveEffects[] = {
    {"wave", "Px_WaveBitmap", kFamily,
     "Displaces the picture by two crossing waves: sine, cosine, square or triangle",
     CountOf(kWaveParams), kWaveParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_WaveBitmap(b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
                            static_cast<int32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
                            static_cast<uint32_t>(v[4].value), static_cast<COLORREF>(v[5].value),
                            static_cast<uint32_t>(v[6].value));
     },
     CountOf(kWaveVariants), kWaveVariants, &kWaveUnchanged, PX_UNCHANGED_ANSWER},
    {"free-hand-wave", "Px_FreeHandWaveBitmap", kFamily,
     "Displaces the picture by a wave of the caller's own shape", CountOf(kHandWaveParams),
     kHandWaveParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The export counts its values unsigned: a negative list length is no list at all.
       const uint32_t count = v[0].listCount < 0 ? 0u : static_cast<uint32_t>(v[0].listCount);
       // Six slots become seven arguments after b: v[0] supplies both the list and its length,
       // which has already been raised to 0 if negative.
       return Px_FreeHandWaveBitmap(
           b, v[0].list, count, static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value),
           static_cast<COLORREF>(v[4].value), static_cast<uint32_t>(v[5].value));
     },
     CountOf(kHandWaveVariants), kHandWaveVariants, &kHandWaveUnchanged, PX_UNCHANGED_ANSWER},
};

}  // namespace

// The count follows the array, so a new row needs no change here.
Family WaveEffects() { return {kWaveEffects, sizeof(kWaveEffects) / sizeof(kWaveEffects[0])}; }

}  // namespace pxfx::catalog
