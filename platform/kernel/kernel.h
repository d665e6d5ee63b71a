// Kernel layer: bitmap storage and formats, tracked memory, row orientation, the status callback
// and whole-bitmap operations. The effects use it only through these names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pxfx/types.h"

// ---- tracked memory ------------------------------------------------------------------------

// A block of count x size bytes, not cleared, or null. A product that does not fit in size_t is a
// failed allocation, never a small block. A zero-byte request gives a valid block of its own that
// must be freed like any other.
void* AllocTracked(size_t count, size_t size, int line, const char* file);
// The same with the arguments the other way round (size, count).
void* AllocTrackedBlock(size_t size, size_t count, int line, const char* file);
// Releases a block of AllocTracked, AllocTrackedBlock or AllocRowBuffer; null does nothing.
void FreeTracked(void* block, int line, const char* file);

void FillBytes(void* destination, int value, size_t size);
void CopyBytes(void* destination, const void* source, size_t size);

struct TrackedBlockInfo {
  const void* block;
  size_t size;
  int line;
  const char* file;
};

size_t TrackedLiveCount();
size_t TrackedLiveBytes();
size_t TrackedPeakBytes();
void TrackedResetPeak();
std::vector<TrackedBlockInfo> TrackedLiveBlocks();
void TrackedSetLimit(size_t bytes);  // 0: no limit
// Fault injection: the k-th allocation from now fails (k >= 1); 0 cancels a pending failure.
void TrackedFailAllocation(unsigned k);
// True while an injected failure has not been reached yet.
bool TrackedFailurePending();

// ---- bitmaps -------------------------------------------------------------------------------

// In place (destination null, flags 0): presents the bitmap's rows in `perspective` (1..8) with
// the picture unchanged; 5..8 exchange Width and Height; any other value is kept as given and
// presents the rows as 1 does, so a caller's value always comes back. size is 176, 0 or the
// record's StructSize. With a destination record and flags 7: makes an independent copy of the
// bitmap in the destination, presented in `perspective`.
int32_t ChangeViewPerspective(BitmapRecord* destination, BitmapRecord* bitmap, uint32_t size,
                              int32_t perspective, uint32_t flags);

int32_t IsGrayscaleBitmap(const BitmapRecord* bitmap);

// Installs the pair and gives back the previous one; either out pointer may be null.
void SwapStatusCallback(PxStatusCallback callback, void* userData, PxStatusCallback* oldCallback,
                        void** oldUserData);
// The pair in effect on the calling thread (its own, else the process-wide one), for the pass
// machinery.
void CurrentStatusCallback(PxStatusCallback* callback, void** userData);
// Gives the calling thread a callback of its own (null: back to the process-wide one). While it
// is set, SwapStatusCallback on this thread swaps the thread's pair.
void SetThreadStatusCallback(PxStatusCallback callback, void* userData);

int32_t NotifyBitmapChanged(BitmapRecord* bitmap);

// The destination becomes an independent allocated copy of the source, region included.
int32_t CopyBitmap(BitmapRecord* destination, const BitmapRecord* source, uint32_t size);
// A record over the host's own rows (stride bytes apart, at least a row's bytes), top-down in
// orientation 1, with no region. The kernel never frees a wrapped buffer; a copy of the record
// gets pixels of its own.
int32_t WrapBitmap(BitmapRecord* bitmap, void* pixels, int32_t width, int32_t height, int32_t stride,
                   int32_t bitsPerPixel, int32_t colorOrder);
// The destination (whatever it held, which is not released) becomes an independent allocated
// bitmap of width x height holding that rectangle of the source's current view, in the source's
// format and presented top-down; the part of the source's region over the rectangle comes along.
// The rectangle must lie inside the source (STATUS_BAD_PARAMETER otherwise).
int32_t CopyBitmapRect(BitmapRecord* destination, const BitmapRecord* source, uint32_t size,
                       int32_t left, int32_t top, int32_t width, int32_t height);
// Releases pixel data and region; the record stays, with Flags bit 0 clear.
int32_t FreeBitmap(BitmapRecord* bitmap);
// Fills an empty record (no pixels yet) of width x height at bitsPerPixel, rows top-down.
int32_t InitBitmap(BitmapRecord* bitmap, uint32_t size, int32_t width, int32_t height,
                   int32_t bitsPerPixel);
// Gives an initialised record zeroed pixel data.
int32_t AllocBitmapData(BitmapRecord* bitmap, int32_t kind);
// Paints every pixel with one colour, converted to the stored format.
int32_t FillBitmap(BitmapRecord* bitmap, COLORREF color);
int32_t CreateBitmap(BitmapRecord* bitmap, uint32_t size, int32_t kind, int32_t width,
                     int32_t height, int32_t bitsPerPixel, int32_t colorOrder,
                     const void* palette, int32_t viewPerspective, int32_t reserved1,
                     int32_t reserved2);

// Resamples the picture, as the current view presents it, to width x height in place; the result
// is stored in the view's own orientation and keeps the format, the flags and (scaled to the new
// size) the region. Modes: 0 box, 2 linear, 4 smooth cubic; every mode averages over all the old
// pixels a new one covers when shrinking, so nothing aliases. A zero width or height gives a
// bitmap without pixels; enlarging a bitmap without pixels gives zeros. Negative sizes and other
// modes are STATUS_BAD_PARAMETER.
int32_t ResizeBitmap(BitmapRecord* bitmap, int32_t width, int32_t height, int32_t mode);
// Turns the bitmap into gray levels (2R + 5G + B + 4) >> 3 of `bits` 8 (an 8-bit gray bitmap)
// or 16 (16-bit gray, ColorOrder 2) in place, keeping its orientation and region.
int32_t ConvertToGray(BitmapRecord* bitmap, int32_t bits);
// Copies `count` palette entries from `first` on into `palette`: the gray ramp of an 8-bit
// bitmap, zeros for formats without a palette.
int32_t GetBitmapPalette(const BitmapRecord* bitmap, int32_t first, int32_t count,
                         RGBQUAD* palette);

// ---- layout, for the display and image-utility layers ---------------------------------------

// Bytes one stored pixel takes (1, 2, 3, 4, 6 or 8); 0 for a format the kernel does not hold.
int BytesPerStoredPixel(int32_t bitsPerPixel);

// Where view pixel (x, y) lies in storage: stored column = cx + x * xx + y * xy, stored row =
// cy + x * yx + y * yy. The same map addresses the region mask, which has the stored layout.
struct ViewMap {
  int32_t cx, xx, xy;
  int32_t cy, yx, yy;
  int32_t StoredColumn(int32_t x, int32_t y) const { return cx + x * xx + y * xy; }
  int32_t StoredRow(int32_t x, int32_t y) const { return cy + x * yx + y * yy; }
};
ViewMap MakeViewMap(const BitmapRecord* bitmap);

// Address of view pixel (x, y) and the byte step from one view pixel to the next along its row.
uint8_t* ViewPixel(const BitmapRecord* bitmap, const ViewMap& map, int32_t x, int32_t y);
ptrdiff_t ViewPixelStep(const BitmapRecord* bitmap, const ViewMap& map);
