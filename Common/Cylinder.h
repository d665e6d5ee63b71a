// One-dimensional linear sampling along a working row, shared by the cylinder and the line
// bending, whose sources never leave the row they write.
#pragma once

#include <cstdint>

#include "framework/framework.h"

namespace pxfx {

// Samples `row` (width pixels, `channels` samples each) at column x between pixel trunc(x) and
// the next one (the last pixel stands in for the one past it) into `out`; the single gray
// sample, or the first three samples, are written and a fourth is left alone. Columns outside
// the row are taken as its nearest end, so no sample outside the row is ever read.
void LinearSample8(const uint8_t* row, int32_t channels, int32_t width, double x, uint8_t* out);
void LinearSample16(const uint16_t* row, int32_t channels, int32_t width, double x, uint16_t* out);

// One name for both depths, for routines written as a template over the sample type.
inline void LinearSample(const uint8_t* row, int32_t channels, int32_t width, double x,
                         uint8_t* out) {
  LinearSample8(row, channels, width, x, out);
}
inline void LinearSample(const uint16_t* row, int32_t channels, int32_t width, double x,
                         uint16_t* out) {
  LinearSample16(row, channels, width, x, out);
}

// ---- the line pass -------------------------------------------------------------------------
//
// The cylinder and the line bending move pixels along their own row only: each row of the
// processed rectangle is read twice (a source and a destination that starts as the row itself),
// the effect rewrites the destination's pixels from the source, and the destination is written
// back. The pass opens row access (flags 2), refuses a null or unallocated bitmap with
// STATUS_BAD_BITMAP, works out the processed rectangle in the current view, keeps both rows in
// tracked buffers with four bytes per channel of slack, releases everything and closes the access
// on every path.

struct LinePassFrame {
  int32_t bits;      // RowBitsPerChannel: 8 or 16
  int32_t channels;  // RowChannels: 1 or 3
  int32_t width;     // Width of the bitmap in the current view
  RECT rect;         // the processed rectangle in the current view
};

struct LinePassJob {
  const char* file = nullptr;  // the calling effect's allocation tag
  void* user = nullptr;
  // Called once, before any buffer is allocated, with the frame the rows will share.
  void (*prepare)(void* user, const LinePassFrame& frame) = nullptr;
  // Row y: `source` is the row as read, `destination` the same row, to be changed in place.
  // Both hold 16-bit samples when frame.bits is 16.
  void (*row)(void* user, const LinePassFrame& frame, int32_t y, const uint8_t* source,
              uint8_t* destination) = nullptr;
};

int32_t RunLinePass(BitmapRecord* bitmap, const LinePassJob& job);

}  // namespace pxfx
