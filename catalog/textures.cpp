// Catalog entries of the generated textures and surface filters.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Textures and surface filters";

const PxParamInfo kAgingParams[] = {
    Uint("hScratchCount", "scratches", "number of horizontal scratches (flags 0x2)", 0,
         kUint32Max, 0, 50, 4),
    Uint("vScratchCount", "scratches", "number of vertical scratches (flags 0x1)", 0,
         kUint32Max, 0, 50, 12),
    Uint("maxScratchLength", "pixels", "longest scratch; at least 2 when a scratch bit is set",
         0, kUint32Max, 2, 2000, 300),
    Uint("dustDensity", "per mille", "dust specks per thousand pixels (flags 0x4)", 0,
         kUint32Max, 0, 1000, 3),
    Uint("pitDensity", "per mille", "pit starts per thousand pixels (flags 0x8)", 0,
         kUint32Max, 0, 1000, 1),
    Uint("maxPitSize", "pixels", "pit walks are shorter than this; not 0 with pits", 0,
         kUint32Max, 1, 100, 12),
    Color("scratchColor", "scratch colour with flags 0x10", 0xE8E8E8),
    Color("dustColor", "dust colour with flags 0x20", 0x202020),
    Color("pitColor", "pit colour with flags 0x40", 0x101010),
    Flags("flags",
          "0x1 vertical scratches, 0x2 horizontal scratches, 0x4 dust, 0x8 pits, 0x10 paint "
          "scratches, 0x20 paint dust, 0x40 paint pits (a clear paint bit inverts); bits "
          "0x80-0x8000 are refused",
          0x3F),
};

const PxEffectInfo kTextureEffects[] = {
    {"aging", "Px_AgingBitmap", kFamily,
     "Old film: grain, contrast loss, scratches, dust and pits (seeded from the clock)",
     CountOf(kAgingParams), kAgingParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_TIME_SEEDED | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_AgingBitmap(b, static_cast<uint32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
                             static_cast<uint32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
                             static_cast<uint32_t>(v[4].value), static_cast<uint32_t>(v[5].value),
                             static_cast<COLORREF>(v[6].value), static_cast<COLORREF>(v[7].value),
                             static_cast<COLORREF>(v[8].value), static_cast<uint32_t>(v[9].value));
     }},
};

}  // namespace

Family TextureEffects() {
  return {kTextureEffects, sizeof(kTextureEffects) / sizeof(kTextureEffects[0])};
}

}  // namespace pxfx::catalog
