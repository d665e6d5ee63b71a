// The dot machinery the pointillist and the colored balls share: the anti-aliased disc, the half
// ball's heights, the product table and the planes of the processed rectangle (source rows,
// canvas rows, cover map).
//
// A disc table only holds the offsets that can reach the rectangle: a dot centred inside a
// rectangle w pixels wide touches columns at most w - 1 away, so the table spans
// -min(s, w - 1) .. min(s, w - 1) across and the same with h down. The entries it keeps are
// those of the full (2s + 1)^2 table, so a radius far larger than the picture costs no more
// memory than the picture itself and no size is ever wrapped.
#pragma once

#include <cstdint>

#include "framework/framework.h"

namespace pxfx::dots {

// A disc of radius s cut to the offsets -cx .. cx, -cy .. cy.
struct DiscShape {
  uint64_t s;
  int32_t cx, cy;
  size_t Stride() const { return 2 * static_cast<size_t>(cx) + 1; }
  size_t Entries() const { return Stride() * (2 * static_cast<size_t>(cy) + 1); }
  size_t Index(int64_t dx, int64_t dy) const {
    return static_cast<size_t>(dy + cy) * Stride() + static_cast<size_t>(dx + cx);
  }
  bool Holds(int64_t dx, int64_t dy) const {
    return dx >= -cx && dx <= cx && dy >= -cy && dy <= cy;
  }
};

// The cut for a radius s over a w x h rectangle (w and h at least 1).
DiscShape ShapeFor(uint64_t s, int32_t w, int32_t h);

// The anti-aliased disc into a zero-filled table of shape.Entries() entries (0..255).
void BuildDisc(const DiscShape& shape, uint16_t* coverage);
// trunc(254 sqrt(s^2 - dx^2 - dy^2) / s) where the disc covers and the root's argument is
// positive, else 0.
void BuildHeights(const DiscShape& shape, const uint16_t* coverage, uint16_t* heights);
// T[i][j] = i x j / 255 for 8-bit mixes: 256 x 256 bytes.
void FillProductTable(uint8_t* table);

inline uint32_t Mix8(const uint8_t* T, uint32_t p, uint32_t q, uint32_t a) {
  const uint32_t v = T[(q << 8) | a] + T[(p << 8) | (255 - a)];
  return v > 255 ? 255 : v;
}

// The planes of the processed rectangle: h source rows and h canvas rows of rowSize bytes (each
// an image row top + i), and an h x w cover map, all cleared.
struct DotPlanes {
  explicit DotPlanes(const char* file) : source(file), canvas(file), cover(file) {}
  TrackedRows source, canvas, cover;
  bool Alloc(int32_t h, size_t rowSize, int32_t w, int line) {
    const size_t rows = h > 0 ? static_cast<size_t>(h) : 0;
    return source.Alloc(rows, rowSize, line) && canvas.Alloc(rows, rowSize, line) &&
           cover.Alloc(rows, w > 0 ? static_cast<size_t>(w) : 0, line);
  }
};

// A canvas colour argument (canvas value 2 of the pointillist, the colored balls' background
// and highlight): a gray level in B on a gray bitmap, the COLORREF's bytes otherwise, widened by
// 257 when the bitmap's rows are 16-bit.
Rgb CanvasColor(const BitmapRecord* bitmap, COLORREF color);

}  // namespace pxfx::dots
