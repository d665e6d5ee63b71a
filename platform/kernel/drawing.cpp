// Kernel layer, drawing: device contexts, pens, brushes, Bezier curves and polygons on cairo.
//
// A context copies the bitmap's view into a cairo image surface of its own (gray bitmaps into an
// 8-bit alpha surface holding the levels, colour bitmaps into a 24-bit one), draws there, and
// writes the surface back when it is released. Every pixel of the formats it accepts has 8 bits
// per sample, so the round trip is exact for pixels nothing was drawn on.
#include "kernel/drawing.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "kernel/kernel.h"

namespace {

// Draws lines, curves and polygons into a bitmap by way of a private cairo surface, and reads
// single pixels back as colours. Pixels cross between bitmap and surface twice, in GetBitmapDC and
// in ReleaseBitmapDC, so the release also overwrites whatever was stored in the bitmap in between.
// PolyBezier and Polygon build a path and paint it with the objects last put in the context by
// SelectObject. The context only points at those objects and at the bitmap, so they must outlive
// their use there. GetPixelColor reads the bitmap itself and does not see drawing that is still
// unreleased.
constexpr const char* kFile = "platform/kernel/drawing";

enum class Kind { Pen, Brush };

// Coordinates this far out are already well outside any bitmap; clamping them keeps cairo's
// fixed-point arithmetic away from its limits.
constexpr double kFarAway = 1 << 22;

}  // namespace

// Pens and brushes share one type so that selection and deletion can take either, with `kind`
// choosing the context's slot. `stock` marks the static defaults, which must not reach
// FreeTracked.
struct DrawObject {
  Kind kind;
  int32_t width;
  COLORREF color;
  bool stock;
  int32_t line;
  const char* file;
};

// `pixels` belongs to the context and the cairo surface merely uses it, so the buffer has to be
// freed after the surface. `width` and `height` are the view's size when the context was made, and
// the release compares them with the bitmap's size then.
struct DrawContext {
  BitmapRecord* bitmap;
  int32_t width, height;
  bool gray;
  int32_t stride;
  uint8_t* pixels;
  cairo_surface_t* surface;
  cairo_t* cr;
  DrawObject* pen;
  DrawObject* brush;
};

namespace {

DrawObject blackPen{Kind::Pen, 1, 0x000000, true, 0, nullptr};
DrawObject whiteBrush{Kind::Brush, 0, 0xFFFFFF, true, 0, nullptr};

uint32_t GrayLevel(COLORREF c) {
  const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The weights add up to 8, so the shift divides by their sum and the 4 rounds: white gives 2044
  // >> 3 = 255, pure red 514 >> 3 = 64.
  return (2 * r + 5 * g + b + 4) >> 3;
}

// 24- and 32-bit pixels hold red first with ColorOrder 0, blue first otherwise.
bool RedFirst(const BitmapRecord* b) { return b->ColorOrder == PX_ORDER_RGB; }

bool CanDrawInto(const BitmapRecord* b) {
  if (!(b->Flags & PX_BITMAP_ALLOCATED) || !b->Pixels) return false;
  if (b->Width < 0 || b->Height < 0) return false;
  if (b->BitsPerPixel == 8) return b->ColorOrder != PX_ORDER_GRAY;
  return (b->BitsPerPixel == 24 || b->BitsPerPixel == 32) &&
         (b->ColorOrder == PX_ORDER_RGB || b->ColorOrder == PX_ORDER_BGR);
}

// Moves the view's pixels into the surface (in) or back (out).
void Transfer(DrawContext* dc, bool in) {
  const BitmapRecord* b = dc->bitmap;
  if (dc->width == 0 || dc->height == 0) return;
  const ViewMap map = MakeViewMap(b);
  // The step in bytes between neighbours of a view row follows the orientation: 3 for a plain
  // 24-bit view, -3 for a mirrored one, a whole stored row up or down for a transposed one.
  const ptrdiff_t step = ViewPixelStep(b, map);
  const bool redFirst = RedFirst(b);
  for (int32_t y = 0; y < dc->height; ++y) {
    uint8_t* p = ViewPixel(b, map, 0, y);
    uint8_t* s = dc->pixels + static_cast<ptrdiff_t>(y) * dc->stride;
    if (dc->gray) {
      for (int32_t x = 0; x < dc->width; ++x) {
        if (in)
          s[x] = p[x * step];
        else
          p[x * step] = s[x];
      }
      continue;
    }
    auto* row = reinterpret_cast<uint32_t*>(s);
    for (int32_t x = 0; x < dc->width; ++x) {
      uint8_t* q = p + x * step;
      if (in) {
        const uint32_t r = redFirst ? q[0] : q[2], g = q[1], bl = redFirst ? q[2] : q[0];
        // Cairo keeps a 24-bit pixel in a native-endian 32-bit word with red in bits 16 to 23, so
        // shifts are right on any byte order: 0x12, 0x34, 0x56 becomes 0x123456.
        row[x] = (r << 16) | (g << 8) | bl;
      } else {
        const uint32_t v = row[x];
        const auto r = static_cast<uint8_t>(v >> 16), g = static_cast<uint8_t>(v >> 8),
                   bl = static_cast<uint8_t>(v);
        // Only three bytes are written, which leaves the fourth byte of a 32-bit pixel as it was.
        q[0] = redFirst ? r : bl;
        q[1] = g;
        q[2] = redFirst ? bl : r;
      }
    }
  }
}

void SetSource(DrawContext* dc, COLORREF c) {
  if (dc->gray) {
    // The alpha surface holds the level itself; SOURCE puts it in place (mixed with what was
    // there by the coverage when edges are smooth).
    cairo_set_source_rgba(dc->cr, 0, 0, 0, GrayLevel(c) / 255.0);
  } else {
    cairo_set_source_rgb(dc->cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                         ((c >> 16) & 0xFF) / 255.0);
  }
}

double Coordinate(int32_t v) {
  // Cairo's whole numbers lie on pixel edges, so the half moves a point to the pixel's centre: 3
  // becomes 3.5, and a width-1 line there spans 3 to 4.
  return std::clamp(static_cast<double>(v), -kFarAway, kFarAway) + 0.5;
}

void Stroke(DrawContext* dc) {
  const DrawObject* pen = dc->pen;
  cairo_set_line_width(dc->cr, pen->width);
  SetSource(dc, pen->color);
  // This clears the current path, so a fill of the same path has to come first.
  cairo_stroke(dc->cr);
}

}  // namespace

DrawContext* GetBitmapDC(BitmapRecord* bitmap) {
  if (!bitmap || !CanDrawInto(bitmap)) return nullptr;
  void* block = AllocTracked(1, sizeof(DrawContext), __LINE__, kFile);
  if (!block) return nullptr;
  auto* dc = new (block) DrawContext{};
  dc->bitmap = bitmap;
  dc->width = bitmap->Width;
  dc->height = bitmap->Height;
  dc->gray = bitmap->BitsPerPixel == 8;
  dc->pen = &blackPen;
  dc->brush = &whiteBrush;
  const cairo_format_t format = dc->gray ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24;
  // An empty bitmap counts as one pixel wide here, because a stride of 0 would be taken for a
  // failure below; cairo answers -1 for a width it cannot hold.
  dc->stride = cairo_format_stride_for_width(format, std::max(dc->width, 1));
  if (dc->stride <= 0) {
    FreeTracked(dc, __LINE__, kFile);
    return nullptr;
  }
  dc->pixels =
      static_cast<uint8_t*>(AllocTracked(static_cast<size_t>(std::max(dc->height, 1)),
                                         static_cast<size_t>(dc->stride), __LINE__, kFile));
  if (!dc->pixels) {
    FreeTracked(dc, __LINE__, kFile);
    return nullptr;
  }
  // The buffer is filled before cairo wraps it, so the surface needs no notice of changed pixels.
  Transfer(dc, true);
  dc->surface =
      cairo_image_surface_create_for_data(dc->pixels, format, dc->width, dc->height, dc->stride);
  dc->cr = cairo_create(dc->surface);
  // cairo_create does not return null; a failed surface shows up in the context's status too, so
  // one check covers both, and error objects may still be destroyed.
  if (cairo_status(dc->cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(dc->cr);
    cairo_surface_destroy(dc->surface);
    FreeTracked(dc->pixels, __LINE__, kFile);
    FreeTracked(dc, __LINE__, kFile);
    return nullptr;
  }
  cairo_set_antialias(dc->cr, CAIRO_ANTIALIAS_NONE);
  // Under cairo's default operator a gray level of 0 would be fully transparent and leave the
  // pixels unchanged; SOURCE replaces them.
  cairo_set_operator(dc->cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_line_cap(dc->cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(dc->cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_fill_rule(dc->cr, CAIRO_FILL_RULE_EVEN_ODD);
  return dc;
}

int32_t ReleaseBitmapDC(DrawContext* dc) {
  if (!dc) return 0;
  cairo_destroy(dc->cr);
  // Cairo may hold back drawing, so it must be flushed before the buffer is read directly.
  cairo_surface_flush(dc->surface);
  // The bitmap may have lost its pixels while the context was held; then there is nowhere to
  // write the drawing.
  const BitmapRecord* b = dc->bitmap;
  // Transfer walks the context's dimensions over the bitmap's current layout, so a changed size
  // drops the drawing; the call still returns 1.
  if (CanDrawInto(b) && b->Width == dc->width && b->Height == dc->height) Transfer(dc, false);
  cairo_surface_destroy(dc->surface);
  FreeTracked(dc->pixels, __LINE__, kFile);
  FreeTracked(dc, __LINE__, kFile);
  return 1;
}

DrawObject* CreateTrackedPen(int32_t style, int32_t width, COLORREF color, int32_t line,
                             const char* file) {
  if (style != 0) return nullptr;
  void* block = AllocTracked(1, sizeof(DrawObject), line, file);
  if (!block) return nullptr;
  return new (block)
      DrawObject{Kind::Pen, std::clamp(width, 1, 15), color & 0xFFFFFF, false, line, file};
}

DrawObject* CreateTrackedBrush(COLORREF color, int32_t line, const char* file) {
  void* block = AllocTracked(1, sizeof(DrawObject), line, file);
  if (!block) return nullptr;
  return new (block) DrawObject{Kind::Brush, 0, color & 0xFFFFFF, false, line, file};
}

int32_t DeleteTrackedObject(DrawObject* object, int32_t line, const char* file) {
  // Contexts are not told of a deletion, so select another object before deleting one that is
  // still in use.
  if (!object || object->stock) return 0;
  FreeTracked(object, line, file);
  return 1;
}

DrawObject* SelectObject(DrawContext* dc, DrawObject* object) {
  if (!dc || !object) return nullptr;
  DrawObject*& slot = object->kind == Kind::Pen ? dc->pen : dc->brush;
  DrawObject* previous = slot;
  slot = object;
  return previous;
}

void SetDrawAntialias(DrawContext* dc, bool enabled) {
  if (dc) cairo_set_antialias(dc->cr, enabled ? CAIRO_ANTIALIAS_GOOD : CAIRO_ANTIALIAS_NONE);
}

int32_t PolyBezier(DrawContext* dc, const POINT* points, int32_t count) {
  if (!dc || !points || count < 4 || (count - 1) % 3 != 0) return 0;
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, Coordinate(points[0].x), Coordinate(points[0].y));
  // Each segment starts where the last one ended and takes two control points and an end point: 7
  // points give i = 1 and i = 4.
  for (int32_t i = 1; i + 2 < count; i += 3)
    cairo_curve_to(cr, Coordinate(points[i].x), Coordinate(points[i].y),
                   Coordinate(points[i + 1].x), Coordinate(points[i + 1].y),
                   Coordinate(points[i + 2].x), Coordinate(points[i + 2].y));
  Stroke(dc);
  return 1;
}

int32_t Polygon(DrawContext* dc, const POINT* points, int32_t count) {
  if (!dc || !points || count < 2) return 0;
  cairo_t* cr = dc->cr;
  cairo_new_path(cr);
  cairo_move_to(cr, Coordinate(points[0].x), Coordinate(points[0].y));
  for (int32_t i = 1; i < count; ++i)
    cairo_line_to(cr, Coordinate(points[i].x), Coordinate(points[i].y));
  cairo_close_path(cr);
  SetSource(dc, dc->brush->color);
  // The path is kept for the outline, which is stroked second so that the fill does not cover its
  // inner half.
  cairo_fill_preserve(cr);
  Stroke(dc);
  return 1;
}

// The row comes before the column, the reverse of ViewPixel's x, y: (bitmap, 2, 5) reads x = 5, y
// = 2.
COLORREF GetPixelColor(const BitmapRecord* bitmap, int32_t row, int32_t column) {
  if (!bitmap || !(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels) return 0;
  // Empty sizes must leave here, since the clamps below need an upper bound of at least 0.
  if (bitmap->Width <= 0 || bitmap->Height <= 0 || BytesPerStoredPixel(bitmap->BitsPerPixel) == 0)
    return 0;
  const int32_t x = std::clamp(column, 0, bitmap->Width - 1);
  const int32_t y = std::clamp(row, 0, bitmap->Height - 1);
  const ViewMap map = MakeViewMap(bitmap);
  const uint8_t* p = ViewPixel(bitmap, map, x, y);
  auto load16 = [](const uint8_t* q) {
    uint16_t v;
    // Copying bytes avoids a misaligned read, as a wrapped buffer's stride may be odd.
    std::memcpy(&v, q, 2);
    return static_cast<uint32_t>(v);
  };
  uint32_t r, g, b;
  switch (bitmap->BitsPerPixel) {
    case 8:
      r = g = b = p[0];
      break;
    case 12:
      // The cap keeps a stray sample within 8 bits: 5000 counts as 4095 and gives 255, where 5000
      // >> 4 = 312 would spill into the next component.
      r = g = b = std::min(load16(p), 4095u) >> 4;
      break;
    case 16:
      r = g = b = load16(p) >> 8;
      break;
    case 24:
    case 32:
      r = RedFirst(bitmap) ? p[0] : p[2];
      g = p[1];
      b = RedFirst(bitmap) ? p[2] : p[0];
      break;
    default:  // 48, 64
      r = load16(RedFirst(bitmap) ? p : p + 4) >> 8;
      g = load16(p + 2) >> 8;
      b = load16(RedFirst(bitmap) ? p + 4 : p) >> 8;
      break;
  }
  return r | (g << 8) | (b << 16);
}
