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

const PxEffectInfo kBlurEffects[] = {
    {"glow-filter", "Px_GlowFilterBitmap", kFamily,
     "Edges and texture glow on black: each sample becomes its mean difference from its square",
     CountOf(kGlowFilterParams), kGlowFilterParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_GlowFilterBitmap(
           b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
           static_cast<uint32_t>(v[2].value), static_cast<int32_t>(v[3].value));
     }},
};

}  // namespace

Family BlurEffects() { return {kBlurEffects, sizeof(kBlurEffects) / sizeof(kBlurEffects[0])}; }

}  // namespace pxfx::catalog
