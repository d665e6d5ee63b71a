/* pxfx host API: what a program needs around the effects: bitmaps, pixels, regions, progress,
   the random generator and the memory tracker. */
#ifndef PXFX_HOST_H
#define PXFX_HOST_H

#include "pxfx/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Creates an allocated bitmap with zeroed pixels, rows laid out in viewPerspective (1..8).
   Formats: 8 (gray), 12 and 16 (gray, colorOrder PX_ORDER_GRAY), 24, 32, 48, 64 (colorOrder
   PX_ORDER_RGB or PX_ORDER_BGR). `bitmap` is overwritten; free it with PxBitmapFree. */
PXFX_API int32_t PXFX_CALL PxBitmapCreate(BitmapRecord* bitmap, int32_t width, int32_t height,
                                          int32_t bitsPerPixel, int32_t colorOrder,
                                          int32_t viewPerspective);

/* Makes a record over the host's own pixels, with no copy: `height` rows of `width` pixels in the
   layout PxBitmapRowBytes describes, `stride` bytes apart (at least a row's bytes; padding is never
   touched), top-down (orientation 1). Effects change the host's buffer in place. PxBitmapFree
   releases only what the library allocated (a region, say), never the host's buffer, which must
   outlive the record. Returns STATUS_OK, STATUS_NULL_BITMAP or STATUS_BAD_PARAMETER. */
PXFX_API int32_t PXFX_CALL PxBitmapWrap(BitmapRecord* bitmap, void* pixels, int32_t width,
                                        int32_t height, int32_t stride, int32_t bitsPerPixel,
                                        int32_t colorOrder);

/* Releases the pixels and the region; the record is left empty (Flags bit 0 clear). */
PXFX_API void PXFX_CALL PxBitmapFree(BitmapRecord* bitmap);

/* Bytes of one row in the bitmap's pixel format (Width pixels):
   8 bits: one byte; 12 and 16 bits: one uint16_t (a 12-bit level is 0..4095);
   24 and 32 bits: three or four bytes in ColorOrder (alpha last); 48 and 64 bits: three or four
   uint16_t in ColorOrder (alpha last). Rows are numbered in the current ViewPerspective. */
PXFX_API int32_t PXFX_CALL PxBitmapRowBytes(const BitmapRecord* bitmap);
PXFX_API int32_t PXFX_CALL PxBitmapGetRow(const BitmapRecord* bitmap, int32_t y, void* pixels);
PXFX_API int32_t PXFX_CALL PxBitmapSetRow(BitmapRecord* bitmap, int32_t y, const void* pixels);

/* Regions limit which pixels an effect may change. Coordinates are in the current view. */
PXFX_API int32_t PXFX_CALL PxSetRegionRect(BitmapRecord* bitmap, const RECT* rect);
PXFX_API int32_t PXFX_CALL PxSetRegionEllipse(BitmapRecord* bitmap, const RECT* bounds);
/* mask: Height rows of Width bytes, `stride` bytes apart; nonzero bytes are inside. */
PXFX_API int32_t PXFX_CALL PxSetRegionMask(BitmapRecord* bitmap, const uint8_t* mask,
                                           int32_t stride);
PXFX_API void PXFX_CALL PxRemoveRegion(BitmapRecord* bitmap);

/* Changes the row orientation in place (1..8); the picture itself does not change. */
PXFX_API int32_t PXFX_CALL PxSetViewPerspective(BitmapRecord* bitmap, int32_t viewPerspective);

/* The process-wide progress callback; pass null to remove it. */
PXFX_API void PXFX_CALL PxSetStatusCallback(PxStatusCallback callback, void* userData);
/* A progress callback for the calling thread only: every effect called on this thread reports to
   it (and stops when it answers other than 1) instead of the process-wide one, so a host running
   effects on several threads hears each call apart. Null returns the thread to the process-wide
   callback. Effects that silence the callback around a nested effect do so for the calling
   thread's own callback while it is set, and for the process-wide one otherwise. */
PXFX_API void PXFX_CALL PxSetThreadStatusCallback(PxStatusCallback callback, void* userData);

/* Threads the effects may use for one call: 1 by default (every effect runs on the calling thread,
   exactly as without threads), n > 1 for up to n, 0 for every core; negative values are refused
   (STATUS_BAD_PARAMETER). Process-wide. The output is the same bytes at every count; progress is
   reported on the calling thread, in the order a single thread would report it. A call made from
   inside the host's own OpenMP parallel region always runs on the calling thread alone; a host that
   calls effects from several threads of its own keeps 1 or shares the cores out (each calling
   thread gets its own team). */
PXFX_API int32_t PXFX_CALL PxSetThreadCount(int32_t threads);
/* The count in effect: the value set, or the number of cores for 0. */
PXFX_API int32_t PXFX_CALL PxGetThreadCount(void);

/* Seeds the calling thread's generator (the one the effects draw from). */
PXFX_API void PXFX_CALL PxSeedRandom(uint32_t seed);
/* Effects that seed themselves from the calendar clock (aging) read this value instead while
   `enabled` is nonzero, so their output can be reproduced; 0 returns to the real clock. The pin
   holds for the calling thread only, like the generator: pin it on the thread that calls the
   effect, and each thread may pin its own value. */
PXFX_API void PXFX_CALL PxPinCalendarClock(int32_t enabled, uint32_t seconds);

/* Memory tracker. */
PXFX_API size_t PXFX_CALL PxLiveAllocationCount(void);
PXFX_API size_t PXFX_CALL PxLiveAllocationBytes(void);
PXFX_API size_t PXFX_CALL PxPeakAllocationBytes(void);
PXFX_API void PXFX_CALL PxResetPeakAllocationBytes(void);
/* Refuses any tracked allocation that would take the live total above `bytes` (0: no limit). */
PXFX_API void PXFX_CALL PxSetAllocationLimit(size_t bytes);
/* A testing aid, so that a host's own tests can walk its error paths with the library underneath:
   the k-th tracked allocation from now on (k >= 1, counted across all threads) fails as if memory
   had run out; 0 cancels a failure not yet reached. Raising k from 1 until
   PxAllocationFailurePending still answers 1 after a call meets every allocation of that call. */
PXFX_API void PXFX_CALL PxFailAllocation(uint32_t k);
/* 1 while the failure PxFailAllocation set has not been reached, else 0. */
PXFX_API int32_t PXFX_CALL PxAllocationFailurePending(void);

/* "STATUS_OUT_OF_RANGE" and the like; "status N" for values the library does not name. */
PXFX_API const char* PXFX_CALL PxStatusName(int32_t status);

#ifdef __cplusplus
}
#endif

#endif
