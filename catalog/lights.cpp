// Catalog entries of the light, flare, bump map, shadow and functional light effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Light, blur, glow and shadow";

const PxParamInfo kShadowParams[] = {
    Uint("direction", "",
         "where the light comes from: 0 left, then in steps of 45 degrees round to 7", 0, 7, 0, 7,
         1),
    Uint("threshold", "levels",
         "samples darker than this keep their value (up to 255 on 8-bit rows, 65535 on 16-bit, "
         "4095 on 12-bit gray)",
         0, 255, 0, 255, 0),
    Uint("grayMode", "",
         "0: each channel shadowed from its own values; 1: one shadow from the gray levels", 0, 1,
         0, 1, 0),
};

constexpr PxParamSetting kShadowGray[] = {Set("grayMode", 1), Set("direction", 5),
                                          Set("threshold", 60)};
const PxArgumentSet kShadowVariants[] = {
    Variant("gray levels, from below right, threshold 60", kShadowGray)};

const PxEffectInfo kLightEffects[] = {
    {"add-shadow", "Px_AddShadowBitmap", kFamily,
     "Embosses the picture with a relief shadow from one of eight directions",
     CountOf(kShadowParams), kShadowParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_AddShadowBitmap(b, static_cast<uint32_t>(v[0].value),
                                 static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value));
     },
     CountOf(kShadowVariants), kShadowVariants},
};

}  // namespace

Family LightEffects() { return {kLightEffects, sizeof(kLightEffects) / sizeof(kLightEffects[0])}; }

}  // namespace pxfx::catalog
