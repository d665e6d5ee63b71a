// Catalog entries of the wave and free-hand wave effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Waves, shear and planes";

const PxParamInfo kWaveParams[] = {
    Uint("amplitude", "pixels", "displacement control: one wave moves pixels by about half of it",
         0, kUint32Max, 2, 100, 24),
    Uint("wavelength", "percent or periods",
         "wavelength in percent of the extent (mode 0x00, 1-100) or periods across it (mode 0x10)",
         0, kUint32Max, 1, 100, 20),
    Int("angle", "1/100 degree", "direction of the waves", -18000, 18000, -18000, 18000, 3000),
    Uint("acrossPercent", "percent", "share of the wave that runs across the angle direction", 0,
         100, 0, 100, 100),
    Uint("alongPercent", "percent", "share of the wave that runs along the angle direction", 0,
         100, 0, 100, 100),
    Color("fillColor", "colour of pixels whose source is off the bitmap (edge mode 0)", 0x000000),
    Flags("flags",
          "bits 0-3 edge: 0 fill colour, 1 edge pixels repeat, 2 unchanged; bits 4-7 wavelength: "
          "0x00 percent, 0x10 periods; bits 8-11 shape: 0x000 sine, 0x100 cosine, 0x200 square, "
          "0x300 triangle",
          0x001),
};

const PxEffectInfo kWaveEffects[] = {
    {"wave", "Px_WaveBitmap", kFamily,
     "Displaces the picture by two crossing waves: sine, cosine, square or triangle",
     CountOf(kWaveParams), kWaveParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_WaveBitmap(b, static_cast<uint32_t>(v[0].value),
                            static_cast<uint32_t>(v[1].value), static_cast<int32_t>(v[2].value),
                            static_cast<uint32_t>(v[3].value), static_cast<uint32_t>(v[4].value),
                            static_cast<COLORREF>(v[5].value), static_cast<uint32_t>(v[6].value));
     }},
};

}  // namespace

Family WaveEffects() { return {kWaveEffects, sizeof(kWaveEffects) / sizeof(kWaveEffects[0])}; }

}  // namespace pxfx::catalog
