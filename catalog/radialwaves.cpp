// Catalog entries of the radial wave, zoom wave and zigzag effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

// Describes three effects that move pixels around a centre point: turned rings, a star of pushes,
// and ripples. Each has a parameter list, two variants, and one further argument set that leaves
// the picture unchanged, which its table row refers to by address. The lambdas read the values by
// their position in the lists and pass them to the Px_ functions. The units of some parameters
// depend on the mode bits in flags, so an argument set that changes the mode often has to change
// the amount with it.
constexpr PxFlagField kEdgeWavelengthFields[] = {kEdgeModeField, kWavelengthModeField};
constexpr PxFlagValue kZigZagStyles[] = {{"twist", 0x00}, {"shift", 0x10}};
// The edge mode uses bits 0-3 and the style bits 4-7, so the two are added: 0x11 is shift with
// repeated edge pixels, 0x02 is twist with unchanged edges.
constexpr PxFlagField kZigZagFields[] = {
    kEdgeModeField,
    Field("style", 0xF0, kZigZagStyles, "twist around the centre or shift out from it")};

// The same text as the family of the plane effects; a change here alone would part the two.
constexpr const char* kFamily = "Waves, shear and planes";

// The default flags 0x11 read the wavelength as periods, so its default 3 means three waves across
// the far radius.
const PxParamInfo kRadWaveParams[] = {
    Uint("amplitude", "percent of 90 degrees", "largest turn of the rings; 0 and 1 leave the image",
         0, 100, 2, 60, 20),
    Uint("wavelength", "percent or periods",
         "wavelength in percent of the far radius (mode 0x00) or periods across it (mode 0x10)", 1,
         kUint32Max, 1, 20, 3),
    Int("angle", "1/100 degree", "phase of the wave at the centre", -36000, 36000, -36000, 36000,
        0),
    Point("center", "centre of the rings; at most one pixel outside the rectangle", 500, 500),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 edge: 0 fill colour, 1 edge pixels repeat, 2 unchanged; bits 4-7 "
               "wavelength: 0x00 percent, 0x10 periods",
               0x11, kEdgeWavelengthFields),
};
// Mode 0x00 reads the wavelength in percent, so it is set along with the flags: the default 3
// would mean 3 percent of the far radius instead of three periods.
constexpr PxParamSetting kRadWavePercent[] = {Set("flags", 0x00), Set("wavelength", 30)};
// An amplitude of 100 percent of 90 degrees turns the rings by up to 90 degrees. 0x12 is
// wavelength in periods with unchanged edges, and 9000 starts the wave a quarter period in.
constexpr PxParamSetting kRadWaveCorner[] = {Set("flags", 0x12), Set("angle", 9000),
                                             SetPoint("center", 200, 200), Set("amplitude", 100)};
const PxArgumentSet kRadWaveVariants[] = {
    Variant("percent, colour fill", kRadWavePercent),
    Variant("full turn off centre, unchanged edges", kRadWaveCorner)};
// Amplitude 1 is below the suggested minimum of 2 but allowed, and like 0 it leaves the image as
// it is.
constexpr PxParamSetting kRadWaveFlat[] = {Set("amplitude", 1)};
const PxArgumentSet kRadWaveUnchanged = Variant("amplitude 1", kRadWaveFlat);

// This effect has no flags word: the edge mode is a plain number from 0 to 2 and comes last. With
// the default amplitude 12 and centerPercent 20, the push at the centre is 2.4 pixels at most.
const PxParamInfo kZoomWaveParams[] = {
    Uint("amplitude", "pixels", "largest push towards or away from the centre", 1, kUint32Max, 1,
         40, 12),
    NonZero(Int("frequency", "waves", "waves once round the centre; not 0, the sign turns them",
                kInt32Min, kInt32Max, -24, 24, 8)),
    Int("angle", "1/100 degree", "phase of the waves", -36000, 36000, -36000, 36000, 0),
    Uint("centerPercent", "percent", "push at the centre in percent of the push at the far radius",
         0, 100, 0, 100, 20),
    Point("center", "centre of the waves; at most one pixel outside the rectangle", 500, 500),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    Int("edgeMode", "", "sources off the bitmap: 0 fill colour, 1 edge pixels repeat, 2 unchanged",
        0, 2, 0, 2, 1),
};
// The negative frequency turns the five waves the other way, and edge mode 0 brings the fill
// colour into use.
constexpr PxParamSetting kZoomWaveBack[] = {Set("frequency", -5), Set("edgeMode", 0)};
// 100 percent makes the push at the centre as strong as at the far radius; the phase is 45
// degrees.
constexpr PxParamSetting kZoomWaveEven[] = {Set("edgeMode", 2), Set("centerPercent", 100),
                                            Set("angle", 4500)};
const PxArgumentSet kZoomWaveVariants[] = {
    Variant("turned waves, colour fill", kZoomWaveBack),
    Variant("as strong at the centre, unchanged edges", kZoomWaveEven)};
// The amplitude cannot be 0 here, as its lowest value is 1, so the unchanged case is reached by
// combining the smallest amplitude with a single wave.
constexpr PxParamSetting kZoomWaveFlat[] = {Set("amplitude", 1), Set("frequency", 1)};
const PxArgumentSet kZoomWaveUnchanged = Variant("amplitude 1 at frequency 1", kZoomWaveFlat);

// The style in flags decides what amplitude and wavelength mean. The default 0x11 is the shift
// style, so 30 is a displacement control there and not a share of 90 degrees.
const PxParamInfo kZigZagParams[] = {
    Uint("amplitude", "percent of 90 degrees or pixels",
         "style 0x00: largest twist (1-100); style 0x10: displacement control; 0 leaves the image",
         0, kUint32Max, 1, 100, 30),
    Uint("damping", "1/1000", "fade of the ripples with the distance from the centre", 0, 1000, 0,
         1000, 400),
    NonZero(Int("wavelength", "periods or ripples",
                "style 0x00: periods from the centre to the far radius; style 0x10: ripple "
                "density; not 0",
                kInt32Min, kInt32Max, 1, 60, 12)),
    Int("angle", "1/100 degree", "phase of the ripples", -36000, 36000, -36000, 36000, 0),
    Point("center", "centre of the ripples; at most one pixel outside the rectangle", 500, 500),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    NamedFlags("flags",
               "bits 0-3 edge: 0 fill colour, 1 edge pixels repeat, 2 unchanged; bits 4-7 style: "
               "0x00 twist around the centre, 0x10 shift out from the centre",
               0x11, kZigZagFields),
};
// In the twist style the amplitude is a percentage of 90 degrees, so 40 allows a twist of up to 36
// degrees.
constexpr PxParamSetting kZigZagTwist[] = {Set("flags", 0x00), Set("amplitude", 40)};
// 0x12 is the shift style with unchanged edges. Damping 0 keeps the ripples from fading with the
// distance, and the wavelength may be negative but not 0.
constexpr PxParamSetting kZigZagBack[] = {Set("flags", 0x12), Set("wavelength", -7),
                                          Set("damping", 0)};
const PxArgumentSet kZigZagVariants[] = {
    Variant("twist around the centre, colour fill", kZigZagTwist),
    Variant("undamped, turned wavelength, unchanged edges", kZigZagBack)};
// Amplitude 0 is allowed by the hard range, though the suggested one starts at 1, and leaves the
// image as it is.
constexpr PxParamSetting kZigZagFlat[] = {Set("amplitude", 0)};
const PxArgumentSet kZigZagUnchanged = Variant("amplitude 0", kZigZagFlat);

// The last two members of each row belong together: the address of the argument set that changes
// nothing and PX_UNCHANGED_ANSWER. The status differs between rows: zig-zag has
// STATUS_NULL_BITMAP, the other two STATUS_BAD_BITMAP, so a copied row needs it checked.
const PxEffectInfo kRadialWaveEffects[] = {
    {"rad-wave", "Px_RadWaveBitmap", kFamily,
     "Turns concentric rings back and forth about a centre point", CountOf(kRadWaveParams),
     kRadWaveParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_RadWaveBitmap(b, static_cast<uint32_t>(v[0].value),
                               static_cast<uint32_t>(v[1].value), static_cast<int32_t>(v[2].value),
                               v[3].point, static_cast<COLORREF>(v[4].value),
                               static_cast<uint32_t>(v[5].value));
     },
     CountOf(kRadWaveVariants), kRadWaveVariants, &kRadWaveUnchanged, PX_UNCHANGED_ANSWER},
    {"zoom-wave", "Px_ZoomWaveBitmap", kFamily,
     "Pushes the picture in and out from a centre point in a star of waves",
     CountOf(kZoomWaveParams), kZoomWaveParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The centre is the fifth argument after the bitmap, and the edge mode goes over as a
       // signed number where the other two effects pass unsigned flags.
       return Px_ZoomWaveBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<int32_t>(v[1].value),
           static_cast<int32_t>(v[2].value), static_cast<uint32_t>(v[3].value), v[4].point,
           static_cast<COLORREF>(v[5].value), static_cast<int32_t>(v[6].value));
     },
     CountOf(kZoomWaveVariants), kZoomWaveVariants, &kZoomWaveUnchanged, PX_UNCHANGED_ANSWER},
    {"zig-zag", "Px_ZigZagBitmap", kFamily,
     "Ripples spreading from a centre point like rings on water, fading with the distance",
     CountOf(kZigZagParams), kZigZagParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_REMAPS,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ZigZagBitmap(b, static_cast<uint32_t>(v[0].value),
                              static_cast<uint32_t>(v[1].value), static_cast<int32_t>(v[2].value),
                              static_cast<int32_t>(v[3].value), v[4].point,
                              static_cast<COLORREF>(v[5].value), static_cast<uint32_t>(v[6].value));
     },
     CountOf(kZigZagVariants), kZigZagVariants, &kZigZagUnchanged, PX_UNCHANGED_ANSWER},
};

}  // namespace

// Pointer and length describe the static table above; the length is computed, so added rows are
// included.
Family RadialWaveEffects() {
  return {kRadialWaveEffects, sizeof(kRadialWaveEffects) / sizeof(kRadialWaveEffects[0])};
}

}  // namespace pxfx::catalog
