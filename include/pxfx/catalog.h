/* pxfx catalog: a read-only description of every effect, for building dialogs, command lines and
   test drivers without knowing the effects one by one. */
#ifndef PXFX_CATALOG_H
#define PXFX_CATALOG_H

#include "pxfx/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum PxParamType {
  PX_PARAM_INT = 0,   /* signed 32-bit */
  PX_PARAM_UINT = 1,  /* unsigned 32-bit */
  PX_PARAM_FLAGS = 2, /* unsigned 32-bit bit set, shown in hex */
  PX_PARAM_COLOR = 3, /* COLORREF */
  PX_PARAM_POINT = 4, /* POINT in bitmap coordinates */
  PX_PARAM_LIST = 5   /* array of signed 32-bit values and its length */
} PxParamType;

typedef struct PxParamInfo {
  const char* name;        /* e.g. "maxScratchLength" */
  PxParamType type;
  const char* unit;        /* "pixels", "1/100 degree", "per mille", ... or "" */
  const char* description; /* one line; bit meanings for PX_PARAM_FLAGS */
  int64_t hardMin, hardMax;           /* what the export accepts (INT, UINT, FLAGS, COLOR) */
  int64_t suggestedMin, suggestedMax; /* a useful range for sliders */
  int64_t defaultValue;               /* INT, UINT, FLAGS, COLOR */
  int32_t defaultX, defaultY;         /* POINT: thousandths of the bitmap's width and height */
  const int32_t* defaultList;         /* LIST */
  int32_t defaultListCount;
  int32_t listMin, listMax;           /* LIST: suggested range of each value */
} PxParamInfo;

typedef struct PxParamValue {
  int64_t value;       /* INT, UINT, FLAGS, COLOR */
  POINT point;         /* POINT */
  const int32_t* list; /* LIST */
  int32_t listCount;
} PxParamValue;

/* PxEffectInfo.traits */
#define PX_TRAIT_TESTS_STORAGE 0x1u   /* refuses Flags bit 9 (STATUS_UNSUPPORTED_STORAGE) */
#define PX_TRAIT_EFFECT_BOUNDS 0x2u   /* processed rectangle from the effect bounds */
#define PX_TRAIT_TIME_SEEDED 0x4u     /* seeds the generator from the clock: output varies per call */
#define PX_TRAIT_DRAWS_RANDOM 0x8u    /* draws from the generator (seed it to reproduce) */

#define PX_MAX_PARAMS 32

typedef struct PxEffectInfo {
  const char* name;        /* command name, e.g. "aging" */
  const char* exportName;  /* e.g. "Px_AgingBitmap" */
  const char* family;      /* e.g. "Textures and surface filters" */
  const char* description; /* one line */
  int32_t paramCount;
  const PxParamInfo* params;
  int32_t nullBitmapStatus; /* what a null bitmap pointer yields */
  uint32_t traits;          /* PX_TRAIT_* */
  /* Calls the export with values[0 .. paramCount - 1] in the order of `params`. */
  int32_t(PXFX_CALL* invoke)(BitmapRecord* bitmap, const PxParamValue* values);
} PxEffectInfo;

PXFX_API int32_t PXFX_CALL PxEffectCount(void);
PXFX_API const PxEffectInfo* PXFX_CALL PxEffectAt(int32_t index);
PXFX_API const PxEffectInfo* PXFX_CALL PxFindEffect(const char* name);
/* The i-th parameter of an effect (null when out of range), and the size of one PxParamValue:
   for hosts that cannot rely on this header's layout (a Python ctypes layer, say), since later
   versions may add fields at the ends of these records. */
PXFX_API const PxParamInfo* PXFX_CALL PxEffectParam(const PxEffectInfo* effect, int32_t index);
PXFX_API int32_t PXFX_CALL PxParamValueSize(void);
/* Calls the effect with values[0 .. paramCount - 1]; STATUS_BAD_PARAMETER for a null effect. */
PXFX_API int32_t PXFX_CALL PxInvokeEffect(const PxEffectInfo* effect, BitmapRecord* bitmap,
                                          const PxParamValue* values);
/* Fills values with the defaults; points are placed on `bitmap` (or on a 1000 x 1000 one when
   bitmap is null). */
PXFX_API void PXFX_CALL PxDefaultValues(const PxEffectInfo* effect, const BitmapRecord* bitmap,
                                        PxParamValue* values);

#ifdef __cplusplus
}
#endif

#endif
