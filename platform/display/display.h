// Display layer: the region of a bitmap (the mask of pixels an effect may change) and its
// bounds. Coordinates are those of the bitmap's current view.
#pragma once

#include <cstdint>

#include "pxfx/types.h"

// The region: a byte per stored pixel (nonzero inside), laid out like the stored pixels, and its
// bounding rectangle in stored coordinates. Owned by the bitmap record; the kernel copies and
// frees it with the pixels. A moved region (OffsetBitmapRegion) keeps its mask and moves its
// origin, the stored position of mask byte 0, so it may reach beyond the bitmap and come back
// whole.
struct PxRegion {
  int32_t storedWidth, storedHeight;
  RECT storedBounds;  // empty when no pixel is inside
  uint8_t* mask;      // storedWidth * storedHeight bytes
  int32_t originColumn, originRow;
};

int32_t BitmapHasRegion(const BitmapRecord* bitmap);
// The region's bounding rectangle, or (0, 0, Width, Height) without a region. Result unused.
int32_t GetRegionBounds(const BitmapRecord* bitmap, void* reserved, RECT* bounds);
int32_t GetEffectBounds(const BitmapRecord* bitmap, void* reserved, RECT* bounds);

// Builders. mode 1 replaces any region the bitmap had.
int32_t SetRegionFromRect(BitmapRecord* bitmap, void* reserved, const RECT* rect, int32_t mode);
int32_t SetRegionFromEllipse(BitmapRecord* bitmap, const RECT* bounds);
int32_t SetRegionFromMask(BitmapRecord* bitmap, const uint8_t* mask, int32_t stride);
int32_t RemoveRegion(BitmapRecord* bitmap);
// Gives `destination` the part of the source's region that lies over it when its pixel (0, 0)
// is placed on source pixel (left, top); nothing when the source has no region.
int32_t CopyRegionPart(BitmapRecord* destination, const BitmapRecord* source, int32_t left,
                       int32_t top);

// Whether view pixel (x, y) is inside the region (always true without one).
bool RegionContains(const BitmapRecord* bitmap, int32_t x, int32_t y);

// ---- region copies ---------------------------------------------------------------------------

// A copy of a region that can be given to any bitmap: held in view coordinates over its own
// bounds. A tracked object of kind kRegionHandleKind: release it with ReleaseTrackedHandle
// (kRegionHandleKind, handle, ...) and then DeleteTrackedObject (handle, ...).
struct PxRegionHandle;
constexpr int32_t kRegionHandleKind = 3;

// The bitmap's region as a handle; without a region, the whole view.
int32_t GetRegionCopy(const BitmapRecord* bitmap, void* reserved, PxRegionHandle** handle);
// Gives the bitmap a region from a handle, in view coordinates, clipped to the view. Mode 1
// restores a copy taken from this bitmap exactly as it was (without allocating when the
// bitmap's layout is unchanged, so a restore cannot fail); mode 0 applies the handle to the
// region the bitmap has: the new region holds the pixels of both (all of the handle's when the
// bitmap has none). Status.
int32_t SetRegionFromHandle(BitmapRecord* bitmap, void* reserved, PxRegionHandle* handle,
                            int32_t mode);
// Moves the bitmap's region by `down` rows and `across` columns of the view, without losing
// what passes beyond the edges. Nothing to move without a region.
int32_t OffsetBitmapRegion(BitmapRecord* bitmap, int32_t down, int32_t across);
int32_t ReleaseTrackedHandle(int32_t kind, PxRegionHandle* handle, int32_t line, const char* file);
int32_t DeleteTrackedObject(PxRegionHandle* handle, int32_t line, const char* file);

// Kernel-side helpers: duplicate and release a region block.
PxRegion* DuplicateRegion(const PxRegion* region);
void ReleaseRegion(PxRegion* region);
