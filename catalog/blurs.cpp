// Catalog entries of the blurs, the wind, the glows and the vignette.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Light, blur, glow and shadow";

const PxParamInfo kGlowFilterParams[] = {
    Uint("dimension", "pixels", "side of the square neighbourhood compared with each pixel", 1,
         kUint32Max, 2, 15, 5),
    Uint("gain", "times", "multiplier of the mean difference", 0, kUint32Max, 1, 20, 5),
    Uint("threshold", "levels",
         "results that do not pass it turn black (up to 255 on 8-bit rows, 65535 on 16-bit, "
         "4095 on 12-bit gray)",
         0, 255, 0, 128, 24),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kRadialBlurParams[] = {
    Uint("length", "samples",
         "samples averaged for a pixel at the far radius (fewer nearer the centre); below 2 "
         "changes nothing",
         0, kUint32Max, 2, 200, 32),
    Int("strength", "", "angle of the arc: atan2(strength, far radius / length); 0 changes nothing",
        0, kInt32Max, 0, 100, 3),
    Point("center", "centre of the spin", 500, 500),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kZoomBlurParams[] = {
    Uint("length", "samples",
         "samples averaged for a pixel at the far radius (fewer nearer the centre); below 2 "
         "changes nothing",
         0, kUint32Max, 2, 200, 32),
    Int("strength", "tenths", "growth of the sample spacing with the distance, 0 to 100", 0, 100, 0,
        100, 20),
    Point("center", "centre of the zoom", 500, 500),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kWindParams[] = {
    Uint("length", "pixels",
         "longest streak; lanes draw theirs from 1 to it (below 3 changes nothing)", 1, kUint32Max,
         3, 200, 40),
    Int("angle", "1/100 degree", "direction the wind blows towards (0 right, 9000 up)", -36000,
        36000, -36000, 36000, 0),
    Uint("opacity", "percent", "how fully a pixel takes the upwind colour", 0, 100, 0, 100, 70),
    Flags("flags", "reserved, must be 0", 0),
};

const PxEffectInfo kBlurEffects[] = {
    {"radial-blur", "Px_RadialBlurBitmap", kFamily,
     "Spin blur: each pixel averages samples on its own circle about the centre",
     CountOf(kRadialBlurParams), kRadialBlurParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_RadialBlurBitmap(b, static_cast<uint32_t>(v[0].value),
                                  static_cast<int32_t>(v[1].value), v[2].point,
                                  static_cast<uint32_t>(v[3].value));
     }},
    {"zoom-blur", "Px_ZoomBlurBitmap", kFamily,
     "Zoom blur: each pixel averages samples on the line through it and the centre",
     CountOf(kZoomBlurParams), kZoomBlurParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ZoomBlurBitmap(b, static_cast<uint32_t>(v[0].value),
                                static_cast<int32_t>(v[1].value), v[2].point,
                                static_cast<uint32_t>(v[3].value));
     }},
    {"glow-filter", "Px_GlowFilterBitmap", kFamily,
     "Edges and texture glow on black: each sample becomes its mean difference from its square",
     CountOf(kGlowFilterParams), kGlowFilterParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_GlowFilterBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value));
     }},
    {"wind", "Px_WindBitmap", kFamily,
     "Bright detail blows across the picture in streaks of random length", CountOf(kWindParams),
     kWindParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_WindBitmap(b, static_cast<uint32_t>(v[0].value), static_cast<int32_t>(v[1].value),
                            static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value));
     }},
};

}  // namespace

Family BlurEffects() { return {kBlurEffects, sizeof(kBlurEffects) / sizeof(kBlurEffects[0])}; }

}  // namespace pxfx::catalog
