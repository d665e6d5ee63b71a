// Display layer: the region of a bitmap (the mask of pixels an effect may change) and its
// bounds. Coordinates are those of the bitmap's current view.
#pragma once

#include <cstdint>

#include "pxfx/types.h"

// The region: a byte per stored pixel (nonzero inside), laid out like the stored pixels, and its
// bounding rectangle in stored coordinates. Owned by the bitmap record; the kernel copies and
// frees it with the pixels.
struct PxRegion {
  int32_t storedWidth, storedHeight;
  RECT storedBounds;  // empty when no pixel is inside
  uint8_t* mask;      // storedWidth * storedHeight bytes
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

// Kernel-side helpers: duplicate and release a region block.
PxRegion* DuplicateRegion(const PxRegion* region);
void ReleaseRegion(PxRegion* region);
