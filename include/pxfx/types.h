/* pxfx: basic types shared by the library, its platform layer and hosts. */
#ifndef PXFX_TYPES_H
#define PXFX_TYPES_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#define PXFX_CALL __stdcall
#if defined(PXFX_BUILDING)
#define PXFX_API __declspec(dllexport)
#else
#define PXFX_API __declspec(dllimport)
#endif
#else
#define PXFX_CALL
#define PXFX_API __attribute__((visibility("default")))

/* Off Windows the library brings its own copies of the three Windows types it speaks in. */
typedef uint32_t COLORREF; /* 0x00BBGGRR */

typedef struct tagRECT {
  int32_t left, top, right, bottom; /* right and bottom are exclusive */
} RECT;

typedef struct tagPOINT {
  int32_t x, y;
} POINT;

typedef struct tagRGBQUAD {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
} RGBQUAD;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes: every export returns one of these, or a status passed back from the platform layer. */
#define STATUS_OK 1
#define STATUS_NO_MEMORY (-1)
#define STATUS_BAD_BITMAP (-2)
#define STATUS_OUT_OF_RANGE (-11)
#define STATUS_BAD_PARAMETER (-13)
#define STATUS_EMPTY_RECT (-56)
#define STATUS_BAD_STRUCT_SIZE (-789)
#define STATUS_NULL_BITMAP (-814)
#define STATUS_UNSUPPORTED_STORAGE (-1360)
#define STATUS_UNSUPPORTED_FORMAT (-1364)
/* Answer a progress callback gives to ask the running effect to stop (any value other than 1 does). */
#define STATUS_USER_ABORT 2

/* Fill modes for source points that fall outside the processed rectangle. */
#define FILL_COLOR 0
#define FILL_EDGE 1
#define FILL_UNCHANGED 2

/* BitmapRecord.Flags bits. */
#define PX_BITMAP_ALLOCATED 0x1u           /* the record owns pixel data */
#define PX_BITMAP_REFUSED_STORAGE 0x200u   /* a storage kind the effects refuse */

/* BitmapRecord.ColorOrder values. */
#define PX_ORDER_RGB 0  /* samples stored red, green, blue (alpha last) */
#define PX_ORDER_BGR 1  /* samples stored blue, green, red (alpha last) */
#define PX_ORDER_GRAY 2 /* 12- or 16-bit gray levels */

#define PX_BITMAP_RECORD_SIZE 176u

/* A pointer slot that takes 8 bytes on 32- and 64-bit builds alike, so the record keeps one size. */
#define PXFX_POINTER_SLOT(type, name) \
  union {                             \
    type name;                        \
    uint64_t name##Slot;              \
  }

struct PxRegion;

/* The bitmap record. The first seven fields are what the effects read; the rest belong to the
   kernel layer and are managed through the host API (pxfx/host.h). */
typedef struct BitmapRecord {
  uint32_t StructSize;     /* must be 176 */
  int32_t Width;           /* pixels per row in the current view */
  int32_t Height;          /* rows in the current view */
  int32_t BitsPerPixel;    /* 8, 12, 16, 24, 32, 48 or 64 */
  uint32_t Flags;          /* PX_BITMAP_* */
  int32_t ViewPerspective; /* EXIF orientation code 1..8 the rows are presented in */
  int32_t ColorOrder;      /* PX_ORDER_* */
  /* Kernel-owned layout: the pixel rows as they lie in memory. */
  int32_t BytesPerLine;       /* stride of the stored rows */
  int32_t StoredWidth;        /* pixels per stored row */
  int32_t StoredHeight;       /* stored rows */
  int32_t StoredPerspective;  /* orientation the stored rows were laid out in */
  int32_t Reserved0;
  PXFX_POINTER_SLOT(uint8_t*, Pixels);
  PXFX_POINTER_SLOT(struct PxRegion*, Region);
  PXFX_POINTER_SLOT(void*, Palette);
  uint8_t Reserved[104];
} BitmapRecord;

#ifdef __cplusplus
static_assert(sizeof(BitmapRecord) == 176, "BitmapRecord must be 176 bytes");
#else
_Static_assert(sizeof(BitmapRecord) == 176, "BitmapRecord must be 176 bytes");
#endif

/* The host's progress callback: percent 0..100; answer 1 to go on, anything else to stop. */
typedef int32_t(PXFX_CALL* PxStatusCallback)(int32_t percent, void* userData);

#ifdef __cplusplus
}
#endif

#endif
