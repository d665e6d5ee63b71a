// The catalog's inner table: each family file defines its array of entries.
#pragma once

#include <cstddef>

#include "pxfx/catalog.h"
#include "pxfx/effects.h"

namespace pxfx::catalog {

struct Family {
  const PxEffectInfo* effects;
  size_t count;
};

// Parameter builders, so entries read as one line per parameter.
constexpr PxParamInfo Scalar(const char* name, PxParamType type, const char* unit,
                             const char* description, int64_t hardMin, int64_t hardMax,
                             int64_t suggestedMin, int64_t suggestedMax, int64_t defaultValue) {
  return PxParamInfo{name, type, unit, description, hardMin, hardMax, suggestedMin,
                     suggestedMax, defaultValue, 0, 0, nullptr, 0, 0, 0};
}
constexpr int64_t kInt32Min = -2147483648LL;
constexpr int64_t kInt32Max = 2147483647LL;
constexpr int64_t kUint32Max = 4294967295LL;
constexpr PxParamInfo Int(const char* name, const char* unit, const char* description,
                          int64_t hardMin, int64_t hardMax, int64_t suggestedMin,
                          int64_t suggestedMax, int64_t defaultValue) {
  return Scalar(name, PX_PARAM_INT, unit, description, hardMin, hardMax, suggestedMin,
                suggestedMax, defaultValue);
}
constexpr PxParamInfo Uint(const char* name, const char* unit, const char* description,
                           int64_t hardMin, int64_t hardMax, int64_t suggestedMin,
                           int64_t suggestedMax, int64_t defaultValue) {
  return Scalar(name, PX_PARAM_UINT, unit, description, hardMin, hardMax, suggestedMin,
                suggestedMax, defaultValue);
}
// Flags accept any 32-bit value: the export itself refuses reserved bits.
constexpr PxParamInfo Flags(const char* name, const char* description, int64_t defaultValue) {
  return Scalar(name, PX_PARAM_FLAGS, "", description, 0, kUint32Max, 0, kUint32Max,
                defaultValue);
}
constexpr PxParamInfo Color(const char* name, const char* description, COLORREF defaultValue) {
  return Scalar(name, PX_PARAM_COLOR, "", description, 0, kUint32Max, 0, 0xFFFFFF,
                defaultValue);
}
// defaultX, defaultY in thousandths of the bitmap's width and height.
constexpr PxParamInfo Point(const char* name, const char* description, int32_t defaultX,
                            int32_t defaultY) {
  return PxParamInfo{name, PX_PARAM_POINT, "pixels", description, kInt32Min, kInt32Max,
                     kInt32Min, kInt32Max, 0, defaultX, defaultY, nullptr, 0, 0, 0};
}
constexpr PxParamInfo List(const char* name, const char* unit, const char* description,
                           const int32_t* defaultList, int32_t defaultCount, int32_t listMin,
                           int32_t listMax) {
  return PxParamInfo{name, PX_PARAM_LIST, unit, description, kInt32Min, kInt32Max, listMin,
                     listMax, 0, 0, 0, defaultList, defaultCount, listMin, listMax};
}

template <size_t N>
constexpr int32_t CountOf(const PxParamInfo (&)[N]) {
  return static_cast<int32_t>(N);
}

// One per family file (catalog/<family>.cpp).
Family RemapEffects();     // swirl, spherize, punch, ripple, glass
Family BendEffects();      // polar, tunnel, cylindrical, bending, free radial bend, free plane bend
Family TextureEffects();   // aging, ...
Family WaveEffects();      // wave, free-hand wave
Family RadialWaveEffects();  // radial wave, zoom wave, zigzag
Family PlaneEffects();     // plane, plane bend
Family ShearEffects();     // perspective, free-hand shear
Family ArtisticEffects();  // impressionist, ocean, rev effect, ...
Family BlurEffects();      // glow filter, radial and zoom blur, wind, diffuse glow, vignette
Family TileEffects();      // pixelate, fragment, ...

}  // namespace pxfx::catalog
