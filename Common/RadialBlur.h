// The window the radial and zoom blurs share: the far radius from the processed rectangle, and a
// worker that holds only the 2t + 1 bitmap rows a sample can reach (or the whole bitmap once that
// is not smaller), reads one row per output row into the oldest buffer and turns the ring into an
// ordered view without moving pixels. Rows above and below the bitmap repeat its first and last.
#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/framework.h"

namespace pxfx {

// R = sqrt(dxMax^2 + dyMax^2) truncated, the squares formed in 64 bits and summed as doubles.
int64_t FarRadius(const RECT& rect, int32_t cx, int32_t cy);

struct BlurFrame {
  int32_t bits, channels;
  int32_t width, height;
  RECT rect;
  int64_t windowRows;  // W
  int64_t rowIndex;    // of the output row in the view: t, or y itself in whole mode
  bool whole;
};

// Calls row(channels, out) with the frame's channel count as a constant and the output row in the
// frame's sample type, so each blur picks its row routine's instance in one place.
template <typename Row>
void ForFrameFormat(const BlurFrame& f, uint8_t* out, Row&& row) {
  if (f.bits == 16) {
    auto* o = reinterpret_cast<uint16_t*>(out);
    if (f.channels == 1)
      row(std::integral_constant<int, 1>{}, o);
    else
      row(std::integral_constant<int, 3>{}, o);
  } else {
    if (f.channels == 1)
      row(std::integral_constant<int, 1>{}, out);
    else
      row(std::integral_constant<int, 3>{}, out);
  }
}

struct BlurJob {
  const char* file = nullptr;
  void* user = nullptr;
  int64_t t = 0;  // half the window: W = 2t + 1
  // Allocates the effect's own tables (after the row buffers, before the output row); a status
  // other than 1 ends the worker with it.
  int32_t (*alloc)(void* user, const BlurFrame& frame) = nullptr;
  // Fills them once the pass has started.
  void (*prepare)(void* user, const BlurFrame& frame) = nullptr;
  // Computes output row y from the view (view[frame.rowIndex] is row y; whole mode: view[r] is
  // bitmap row r); writes columns left .. right - 1.
  void (*row)(void* user, const BlurFrame& frame, uint8_t* const* view, int32_t y,
              uint8_t* out) = nullptr;
};

// Opens row access (flags 2), allocates the two pointer arrays and the window rows, the effect's
// tables and the output row, starts the region or whole pass and computes every row of the
// processed rectangle. Everything is released and the access closed on every path.
int32_t RunBlurWindow(BitmapRecord* bitmap, const BlurJob& job);

}  // namespace pxfx
