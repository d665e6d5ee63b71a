// Catalog entries of the artistic filters.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Artistic filters";

const PxParamInfo kImpressionistParams[] = {
    Uint("horizontalSize", "pixels", "extent of the scatter along the rows; 0 counts as 1", 0,
         kUint32Max, 1, 40, 8),
    Uint("verticalSize", "pixels", "extent of the scatter along the columns; 0 counts as 1", 0,
         kUint32Max, 1, 40, 8),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kOceanParams[] = {
    Uint("amplitude", "pixels", "largest displacement of the reflection, reached at the bottom", 0,
         kUint32Max, 0, 60, 12),
    Uint("frequency", "periods", "wave periods over the rectangle's height and over its width", 0,
         kUint32Max, 0, 60, 14),
    Int("fadeDownward", "", "nonzero: the reflection dominates at the horizon and fades downwards",
        kInt32Min, kInt32Max, 0, 1, 1),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kRevParams[] = {
    Uint("lineSpacing", "rows", "rows left out between two traced rows; at most the height", 0,
         kUint32Max, 0, 30, 5),
    Uint("lineHeight", "rows", "rows by which white raises its dot; at most the height", 0,
         kUint32Max, 0, 60, 10),
    Flags("flags", "reserved, must be 0", 0),
};

const PxEffectInfo kArtisticEffects[] = {
    {"impressionist", "Px_ImpressionistBitmap", kFamily,
     "Breaks the picture into short random strokes along the rows and columns",
     CountOf(kImpressionistParams), kImpressionistParams, STATUS_BAD_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_ImpressionistBitmap(b, static_cast<uint32_t>(v[0].value),
                                     static_cast<uint32_t>(v[1].value),
                                     static_cast<uint32_t>(v[2].value));
     }},
    {"ocean", "Px_OceanBitmap", kFamily,
     "Turns the lower half into rippled water reflecting the upper half", CountOf(kOceanParams),
     kOceanParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_OceanBitmap(b, static_cast<uint32_t>(v[0].value),
                             static_cast<uint32_t>(v[1].value), static_cast<int32_t>(v[2].value),
                             static_cast<uint32_t>(v[3].value));
     }},
    {"rev-effect", "Px_RevEffectBitmap", kFamily,
     "Redraws the picture as raised white lines on black, lifted by their brightness",
     CountOf(kRevParams), kRevParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_RevEffectBitmap(b, static_cast<uint32_t>(v[0].value),
                                 static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value));
     }},
};

}  // namespace

Family ArtisticEffects() {
  return {kArtisticEffects, sizeof(kArtisticEffects) / sizeof(kArtisticEffects[0])};
}

}  // namespace pxfx::catalog
