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

// Parameter builders, so entries read as one line per parameter. Fields a builder does not set
// stay zero, which every field added later reads as "none".
constexpr PxParamInfo Scalar(const char* name, PxParamType type, const char* unit,
                             const char* description, int64_t hardMin, int64_t hardMax,
                             int64_t suggestedMin, int64_t suggestedMax, int64_t defaultValue) {
  PxParamInfo p{};
  p.name = name;
  p.type = type;
  p.unit = unit;
  p.description = description;
  p.hardMin = hardMin;
  p.hardMax = hardMax;
  p.suggestedMin = suggestedMin;
  p.suggestedMax = suggestedMax;
  p.defaultValue = defaultValue;
  return p;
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
// Flags accept any 32-bit value where the export itself sorts out the bits it refuses.
constexpr PxParamInfo Flags(const char* name, const char* description, int64_t defaultValue) {
  return Scalar(name, PX_PARAM_FLAGS, "", description, 0, kUint32Max, 0, kUint32Max,
                defaultValue);
}
// A flags word with named fields, for menus and --FIELD VALUE on the command line.
template <size_t N>
constexpr PxParamInfo NamedFlags(const char* name, const char* description, int64_t defaultValue,
                                 const PxFlagField (&fields)[N]) {
  PxParamInfo p = Flags(name, description, defaultValue);
  p.fieldCount = static_cast<int32_t>(N);
  p.fields = fields;
  return p;
}
template <size_t N>
constexpr PxFlagField Field(const char* name, uint32_t mask, const PxFlagValue (&values)[N],
                            const char* description) {
  return PxFlagField{name, mask, static_cast<int32_t>(N), values, description};
}

// Fields several effects share.
inline constexpr PxFlagValue kFillModeValues[] = {
    {"color", 0x0}, {"edge", 0x1}, {"unchanged", 0x2}};
inline constexpr PxFlagValue kEdgeModeValues[] = {
    {"fill", 0x0}, {"repeat", 0x1}, {"unchanged", 0x2}};
inline constexpr PxFlagValue kBackgroundValues[] = {{"fill", 0x1}, {"unchanged", 0x2}};
inline constexpr PxFlagValue kCenterPassValues[] = {{"on", 0x00}, {"off", 0x10}};
inline constexpr PxFlagValue kWavelengthModeValues[] = {{"percent", 0x00}, {"periods", 0x10}};
inline constexpr PxFlagField kFillModeField =
    Field("fill-mode", 0x0F, kFillModeValues,
          "sources off the rectangle: the fill colour, the nearest edge pixel, or left unchanged");
inline constexpr PxFlagField kEdgeModeField =
    Field("edge-mode", 0x0F, kEdgeModeValues,
          "sources off the bitmap: the fill colour, edge pixels repeated, or left unchanged");
inline constexpr PxFlagField kBackgroundField =
    Field("background", 0x0F, kBackgroundValues, "pixels that see nothing: fill colour or unchanged");
inline constexpr PxFlagField kCenterPassField =
    Field("center-pass", 0x10, kCenterPassValues, "whether the mapping may pass through the centre");
inline constexpr PxFlagField kWavelengthModeField =
    Field("wavelength-mode", 0xF0, kWavelengthModeValues,
          "the wavelength as a percentage of the size or as a count of periods");

// A flags word with no bit in use yet: only 0 is accepted.
constexpr PxParamInfo ReservedFlags(const char* name) {
  return Scalar(name, PX_PARAM_FLAGS, "", "reserved, must be 0", 0, 0, 0, 0, 0);
}
// A value whose range holds 0 although the export refuses 0 ("not 0, the sign turns it").
constexpr PxParamInfo NonZero(PxParamInfo p) {
  p.refusesZero = 1;
  return p;
}
constexpr PxParamInfo Color(const char* name, const char* description, COLORREF defaultValue) {
  return Scalar(name, PX_PARAM_COLOR, "", description, 0, kUint32Max, 0, 0xFFFFFF,
                defaultValue);
}
// defaultX, defaultY in thousandths of the bitmap's width and height.
constexpr PxParamInfo Point(const char* name, const char* description, int32_t defaultX,
                            int32_t defaultY) {
  PxParamInfo p = Scalar(name, PX_PARAM_POINT, "pixels", description, kInt32Min, kInt32Max,
                         kInt32Min, kInt32Max, 0);
  p.defaultX = defaultX;
  p.defaultY = defaultY;
  return p;
}
constexpr PxParamInfo List(const char* name, const char* unit, const char* description,
                           const int32_t* defaultList, int32_t defaultCount, int32_t listMin,
                           int32_t listMax) {
  PxParamInfo p = Scalar(name, PX_PARAM_LIST, unit, description, kInt32Min, kInt32Max, listMin,
                         listMax, 0);
  p.defaultList = defaultList;
  p.defaultListCount = defaultCount;
  p.listMin = listMin;
  p.listMax = listMax;
  return p;
}
// A list of records of `group` values each (`fields` names them), one tool option per record.
constexpr PxParamInfo Records(const char* name, const char* description, const char* fields,
                              int32_t group, const int32_t* defaultList, int32_t defaultCount) {
  PxParamInfo p = List(name, "", description, defaultList, defaultCount, kInt32Min, kInt32Max);
  p.listGroup = group;
  p.listFields = fields;
  return p;
}
// A second picture; the description says what stands in for it when none is given.
constexpr PxParamInfo Picture(const char* name, const char* description) {
  return Scalar(name, PX_PARAM_BITMAP, "", description, 0, 0, 0, 0, 0);
}

template <typename T, size_t N>
constexpr int32_t CountOf(const T (&)[N]) {
  return static_cast<int32_t>(N);
}

// Argument sets. After its invoke function an entry lists the sets that reach the branches its
// defaults miss (other orientations, layouts, passes, fill and edge modes, defect kinds), then
// the set that leaves the picture as it is and what the export returns for it:
//
//   constexpr PxParamSetting kFooColumns[] = {Set("flags", 0x11)};
//   constexpr PxParamSetting kFooPinch[] = {Set("amount", -80), Set("flags", 0x02)};
//   constexpr PxParamSetting kFooFlat[] = {Set("amount", 0)};
//   const PxArgumentSet kFooVariants[] = {Variant("columns", kFooColumns),
//                                         Variant("pinch, unchanged edges", kFooPinch)};
//   const PxArgumentSet kFooUnchanged = Variant("amount 0", kFooFlat);
//   {"foo", "Px_FooBitmap", kFamily, "...", CountOf(kFooParams), kFooParams, STATUS_BAD_BITMAP,
//    PX_TRAIT_TESTS_STORAGE, [](BitmapRecord* b, const PxParamValue* v) -> int32_t { ... },
//    CountOf(kFooVariants), kFooVariants, &kFooUnchanged, PX_UNCHANGED_OK},
//
// The generic tests run every allocation failing and a stop at every step over each set, on a
// turned view; the unchanged set must report 100 % once and return STATUS_OK
// (PX_UNCHANGED_OK) or the callback's answer (PX_UNCHANGED_ANSWER). An entry without such a set
// leaves the last two fields out. Keep variants few: each one adds a sweep.
//
// Hard ranges are what the export accepts wherever that does not depend on the picture: the
// generic tests call each bound (with the defaults or a set that reaches the check) and one step
// beyond it, and a bound at the type's limit once (stopped at its first progress step); an end
// the picture decides stays at the type's limit and is named in kPictureBounds in
// tests/test_generic.cpp. Use ReservedFlags for a flags word that must be 0 and NonZero for a
// value whose range holds a refused 0.
constexpr PxParamSetting Set(const char* name, int64_t value) {
  return PxParamSetting{name, value, 0, nullptr, 0};
}
// x, y in thousandths of the bitmap's width and height, as the defaults.
constexpr PxParamSetting SetPoint(const char* name, int32_t x, int32_t y) {
  return PxParamSetting{name, x, y, nullptr, 0};
}
template <size_t N>
constexpr PxParamSetting SetList(const char* name, const int32_t (&list)[N]) {
  return PxParamSetting{name, 0, 0, list, static_cast<int32_t>(N)};
}
template <size_t N>
constexpr PxArgumentSet Variant(const char* label, const PxParamSetting (&settings)[N]) {
  return PxArgumentSet{label, static_cast<int32_t>(N), settings};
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
Family LightEffects();     // add shadow, light, bump map, functional light, lens flare
Family TileEffects();      // pixelate, fragment, ...
Family DrawingEffects();   // star

}  // namespace pxfx::catalog
