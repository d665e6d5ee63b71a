// Functional light: checks the bitmap and its 48-byte record, turns the rows top-down and hands
// both to one of the image-utility library's three lighting functions, chosen by the record's
// function bits (0x1000 point light, 0x2000 linear light, 0x4000 band light; the first set one
// wins). The lighting itself, and what the record's inner fields mean, are told with those
// functions (platform/imageutil/lighting.cpp).
//
// A null bitmap or record is refused with STATUS_NULL_BITMAP before any field is read.
#include "framework/framework.h"
#include "pxfx/effects.h"

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_FunctionalLightBitmap(BitmapRecord* bitmap,
                                                               const FunctionalLightParams* params,
                                                               uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!params) return STATUS_NULL_BITMAP;
  if (params->structSize != PX_FUNCTIONAL_LIGHT_PARAMS_SIZE) return STATUS_BAD_STRUCT_SIZE;
  PerspectiveGuard perspective(bitmap, 1);
  const uint32_t f = params->functionFlags;
  if (f & PX_LIGHT_FUNCTION_POINT) return FunctionalLightA(bitmap, params);
  if (f & PX_LIGHT_FUNCTION_LINEAR) return FunctionalLightB(bitmap, params);
  if (f & PX_LIGHT_FUNCTION_BAND) return FunctionalLightC(bitmap, params);
  return STATUS_BAD_PARAMETER;
}
