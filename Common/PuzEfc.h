// The piece machinery the puzzle and the dice share: the grid of pieces, the working copy of the
// processed rectangle, and the borders painted round every piece.
#pragma once

#include <cstdint>

#include "framework/framework.h"

namespace pxfx::pieces {

constexpr uint32_t kBorders = 0x01;
constexpr uint32_t kPieceSizes = 0x10;
constexpr uint32_t kPieceCounts = 0x20;
constexpr uint32_t kFit = 0x100;

struct Grid {
  uint32_t pw, ph;         // piece width and height
  uint32_t nc, nr;         // columns and rows
  uint32_t width, height;  // W' and H', the size the working copy covers
};

// The grid with fitting (0x100): whole pieces cover W' x H', the rectangle's size rounded to
// the nearest multiple of the piece size (0x10) or of the count (0x20). A size that is already
// a multiple stays as it is.
Grid FittedGrid(uint32_t flags, uint32_t horizontalValue, uint32_t verticalValue, uint32_t W,
                uint32_t H);

// The working copy: the rectangle (left, top, W, H) of the bitmap, fitted to grid.width x
// grid.height when `fit`: with a region the copy is resized, without one the bitmap itself
// takes the new size first. The host's callback is silent meanwhile.
int32_t MakeWorkingCopy(BitmapRecord* bitmap, BitmapRecord* copy, const RECT& rect, bool fit,
                        const Grid& grid);

// Paints the borders round every pw x ph piece of the first width x height pixels of `rows`
// (working rows of the copy): rows y with y mod ph 0 or ph - 1 and row 1 whole, and in every
// row the pixels x with x mod pw 0 or pw - 1 and pixel 1; nothing when a piece is narrower or
// lower than 5 pixels.
void PaintBorders(uint8_t* const* rows, const Grid& grid, int32_t channels, int32_t bits,
                  int32_t colorOrder, COLORREF borderColor);

// Merges the working copy back over the rectangle at (left, top), the callback silent.
int32_t MergeWorkingCopy(BitmapRecord* bitmap, BitmapRecord* copy, const RECT& rect,
                         const Grid& grid);

}  // namespace pxfx::pieces
