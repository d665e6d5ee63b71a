// The public catalog: every family's entries, in the order the tools list them.
#include "catalog/catalog.h"

#include <cstring>

namespace pxfx::catalog {
namespace {

// Joins the families' arrays into one numbered list and serves lookup, default values and
// invocation through C functions. The order of this table sets the public indices, so moving a
// family renumbers the effects. Nothing is cached: each walk asks the families again. A caller
// finds an entry, provides paramCount values, fills them with PxDefaultValues or
// PxArgumentSetValues and passes them to PxInvokeEffect.
constexpr Family (*kFamilies[])() = {
    RemapEffects,   BendEffects,     WaveEffects, RadialWaveEffects, PlaneEffects, ShearEffects,
    TextureEffects, ArtisticEffects, BlurEffects, LightEffects,      TileEffects, DrawingEffects};

int32_t Count() {
  int32_t n = 0;
  for (auto family : kFamilies) n += static_cast<int32_t>(family().count);
  return n;
}

}  // namespace
}  // namespace pxfx::catalog

using namespace pxfx::catalog;

extern "C" PXFX_API int32_t PXFX_CALL PxEffectCount(void) { return Count(); }

// Walks the families, taking each one's count off the index until it falls inside one. With
// families of 5 and 6 entries, index 7 becomes 2, the third entry of the second family. The
// subtraction happens only when index is at least the count, so it never turns negative.
extern "C" PXFX_API const PxEffectInfo* PXFX_CALL PxEffectAt(int32_t index) {
  if (index < 0) return nullptr;
  for (auto family : kFamilies) {
    const Family f = family();
    if (static_cast<size_t>(index) < f.count) return &f.effects[index];
    index -= static_cast<int32_t>(f.count);
  }
  return nullptr;
}

// Accepts the tool name or the export name, matched exactly and with case; the first match in
// catalog order wins.
extern "C" PXFX_API const PxEffectInfo* PXFX_CALL PxFindEffect(const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0, n = Count(); i < n; ++i) {
    const PxEffectInfo* e = PxEffectAt(i);
    if (std::strcmp(e->name, name) == 0 || std::strcmp(e->exportName, name) == 0) return e;
  }
  return nullptr;
}

extern "C" PXFX_API const PxParamInfo* PXFX_CALL PxEffectParam(const PxEffectInfo* effect,
                                                               int32_t index) {
  if (!effect || index < 0 || index >= effect->paramCount) return nullptr;
  return &effect->params[index];
}

extern "C" PXFX_API int32_t PXFX_CALL PxParamValueSize(void) {
  return static_cast<int32_t>(sizeof(PxParamValue));
}

// The values must follow the order of the effect's parameters and may be null only when it has
// none. The bitmap is passed on unchecked, so the answer to a null one comes from the effect's own
// function.
extern "C" PXFX_API int32_t PXFX_CALL PxInvokeEffect(const PxEffectInfo* effect,
                                                     BitmapRecord* bitmap,
                                                     const PxParamValue* values) {
  if (!effect || !effect->invoke || (effect->paramCount > 0 && !values))
    return STATUS_BAD_PARAMETER;
  return effect->invoke(bitmap, values);
}

namespace {

// Points are picture coordinates with rows counted from the top, as the effects see them once
// they have turned the bitmap upright: a transposed view swaps the two sizes.
POINT PlacePoint(const BitmapRecord* bitmap, int64_t thousandthsX, int64_t thousandthsY) {
  // For a stored 640 x 480 bitmap in a transposed view, w is 480 and h is 640, so 500, 500 gives
  // 240, 320. Without a bitmap both sizes count as 1000 and the thousandths come back unchanged.
  const bool transposed = bitmap && bitmap->ViewPerspective >= 5 && bitmap->ViewPerspective <= 8;
  const int64_t w = bitmap ? (transposed ? bitmap->Height : bitmap->Width) : 1000;
  const int64_t h = bitmap ? (transposed ? bitmap->Width : bitmap->Height) : 1000;
  // The product is formed in 64 bits before the division, which drops the fraction: 333 * 500 /
  // 1000 gives 166.
  return POINT{static_cast<int32_t>(w * thousandthsX / 1000),
               static_cast<int32_t>(h * thousandthsY / 1000)};
}

}  // namespace

extern "C" PXFX_API void PXFX_CALL PxDefaultValues(const PxEffectInfo* effect,
                                                   const BitmapRecord* bitmap,
                                                   PxParamValue* values) {
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    PxParamValue& v = values[i];
    // Clearing the slot first leaves the members its type does not use at zero.
    v = PxParamValue{};
    switch (p.type) {
      case PX_PARAM_POINT:
        v.point = PlacePoint(bitmap, p.defaultX, p.defaultY);
        break;
      case PX_PARAM_LIST:
        // The list is borrowed from the catalog, not copied, so the caller must not free it.
        v.list = p.defaultList;
        v.listCount = p.defaultListCount;
        break;
      default:
        v.value = p.defaultValue;
        break;
    }
  }
}

// Lays the set's settings over the defaults; a null set gives the defaults alone. If two settings
// name the same parameter, the later one wins.
extern "C" PXFX_API int32_t PXFX_CALL PxArgumentSetValues(const PxEffectInfo* effect,
                                                          const PxArgumentSet* set,
                                                          const BitmapRecord* bitmap,
                                                          PxParamValue* values) {
  PxDefaultValues(effect, bitmap, values);
  if (!set) return 1;
  int32_t found = 1;
  for (int32_t s = 0; s < set->settingCount; ++s) {
    const PxParamSetting& setting = set->settings[s];
    int32_t i = 0;
    while (i < effect->paramCount && std::strcmp(effect->params[i].name, setting.name) != 0) ++i;
    if (i == effect->paramCount) {
      // An unknown name makes the result 0, but the remaining settings are still applied.
      found = 0;
      continue;
    }
    PxParamValue& v = values[i];
    switch (effect->params[i].type) {
      case PX_PARAM_POINT:
        v.point = PlacePoint(bitmap, setting.value, setting.y);
        break;
      case PX_PARAM_LIST:
        v.list = setting.list;
        v.listCount = setting.listCount;
        break;
      default:
        v.value = setting.value;
        break;
    }
  }
  return found;
}
