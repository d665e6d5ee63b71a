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
  PX_PARAM_LIST = 5,  /* array of signed 32-bit values and its length */
  PX_PARAM_BITMAP = 6 /* a second picture (BitmapRecord*); null stands for the default the
                         description names, derived from the picture the effect works on */
} PxParamType;

/* Fields added after the first release carry a zero default in C++, so that tables written
   before them keep compiling without warnings. */
#ifdef __cplusplus
#define PX_ADDED_FIELD = {}
#else
#define PX_ADDED_FIELD
#endif

/* A flags word described as named fields: each field is the bits of `mask`, and each of its
   values has a name (the value as it stands in the word, already shifted). A field of one bit
   has the values "off" and "on". Hosts can build a menu per field; the tool takes
   --FIELD-NAME VALUE-NAME. */
typedef struct PxFlagValue {
  const char* name;  /* e.g. "triangle" */
  uint32_t value;    /* e.g. 0x300 */
} PxFlagValue;

typedef struct PxFlagField {
  const char* name;        /* kebab-case, e.g. "shape" */
  uint32_t mask;           /* e.g. 0xF00 */
  int32_t valueCount;
  const PxFlagValue* values;
  const char* description; /* one line */
} PxFlagField;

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
  /* INT, UINT: 0 lies between hardMin and hardMax but the export refuses it. */
  int32_t refusesZero PX_ADDED_FIELD;
  int32_t listGroup PX_ADDED_FIELD; /* LIST: values per record when the list holds a sequence of
                                      records (0: one flat list); a tool takes one option each */
  const char* listFields PX_ADDED_FIELD; /* LIST with listGroup: one record's fields, comma
                                            separated */
  /* FLAGS: the word as named fields; 0 and null when it has none. */
  int32_t fieldCount PX_ADDED_FIELD;
  const PxFlagField* fields PX_ADDED_FIELD;
} PxParamInfo;

typedef struct PxParamValue {
  int64_t value;       /* INT, UINT, FLAGS, COLOR */
  POINT point;         /* POINT */
  const int32_t* list; /* LIST */
  int32_t listCount;
  BitmapRecord* bitmap PX_ADDED_FIELD; /* BITMAP: the second picture, or null for its default */
} PxParamValue;

/* One parameter's value in an argument set; the parameters a set does not name keep their
   defaults. */
typedef struct PxParamSetting {
  const char* name;    /* a parameter of the entry */
  int64_t value;       /* INT, UINT, FLAGS, COLOR; POINT: x in thousandths of the width */
  int32_t y;           /* POINT: y in thousandths of the height */
  const int32_t* list; /* LIST */
  int32_t listCount;
} PxParamSetting;

/* A named argument set: the defaults with a few parameters changed. */
typedef struct PxArgumentSet {
  const char* label; /* what the set reaches, e.g. "vertical layout" */
  int32_t settingCount;
  const PxParamSetting* settings;
} PxArgumentSet;

/* PxEffectInfo.unchangedStatus: what the export returns for its `unchanged` argument set, after
   reporting 100 % to the progress callback once. */
#define PX_UNCHANGED_NONE 0   /* the entry names no such set */
#define PX_UNCHANGED_OK 1     /* STATUS_OK, whatever the callback answers */
#define PX_UNCHANGED_ANSWER 2 /* the callback's answer (STATUS_OK without a callback) */

/* PxEffectInfo.traits */
#define PX_TRAIT_TESTS_STORAGE 0x1u   /* refuses Flags bit 9 (STATUS_UNSUPPORTED_STORAGE) */
#define PX_TRAIT_EFFECT_BOUNDS 0x2u   /* processed rectangle from the effect bounds */
#define PX_TRAIT_TIME_SEEDED 0x4u     /* seeds the generator from the clock: output varies per call */
#define PX_TRAIT_DRAWS_RANDOM 0x8u    /* draws from the generator (seed it to reproduce) */
#define PX_TRAIT_REMAPS 0x10u         /* moves pixels: a host may warp an alpha plane with the same
                                         call (a gray bitmap, fill colours 0) to keep cut-outs */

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
  /* Argument sets beyond the defaults that reach the export's other branches (orientations,
     layouts, modes); 0 and null: the defaults only. */
  int32_t variantCount PX_ADDED_FIELD;
  const PxArgumentSet* variants PX_ADDED_FIELD;
  /* An argument set that leaves the picture as it is, and what the export then returns
     (PX_UNCHANGED_*); null and PX_UNCHANGED_NONE when there is none. */
  const PxArgumentSet* unchanged PX_ADDED_FIELD;
  int32_t unchangedStatus PX_ADDED_FIELD;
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

/* Fills values with the defaults, then applies the set's settings (a null set: the defaults
   only). Returns 1, or 0 when a setting names no parameter of the effect. */
PXFX_API int32_t PXFX_CALL PxArgumentSetValues(const PxEffectInfo* effect, const PxArgumentSet* set,
                                               const BitmapRecord* bitmap, PxParamValue* values);

#ifdef __cplusplus
}
#endif

#endif
