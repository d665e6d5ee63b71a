// Kernel layer, drawing: device contexts over a bitmap, solid pens and brushes, cubic Bezier
// curves and filled polygons, with the Windows GDI meanings the tile effects rely on.
//
// Coordinates are pixels of the bitmap's current view, y down; point (x, y) is the centre of
// pixel (x, y), so a width-1 line through it covers exactly that pixel row or column. Points may
// lie anywhere, negative ones included: what falls outside the bitmap is clipped. A context
// starts with a black pen of width 1 and a white brush, as a Windows context does.
//
// Drawing lands in the pixels when the context is released. Contexts draw into 8-bit gray,
// 24-bit and 32-bit bitmaps (the alpha sample is kept); on a gray bitmap every colour is reduced
// to its gray level (2R + 5G + B + 4) >> 3, as ConvertToGray reduces pixels.
//
// Edges are aliased (every pixel is in or out) unless SetDrawAntialias turns smoothing on for a
// context: then each pixel is mixed with the colour by the share of it the shape covers.
#pragma once

#include <cstdint>

#include "pxfx/types.h"

struct DrawContext;
struct DrawObject;

// A context drawing into `bitmap`, or null (no pixel data, a depth it cannot draw into, or no
// memory). Release it with ReleaseBitmapDC, which writes the drawing into the bitmap.
DrawContext* GetBitmapDC(BitmapRecord* bitmap);
int32_t ReleaseBitmapDC(DrawContext* context);

// style 0 (solid) only; width 1 to 15 pixels (smaller counts as 1), round caps and joins. Null
// on failure or for another style.
DrawObject* CreateTrackedPen(int32_t style, int32_t width, COLORREF color, int32_t line,
                             const char* file);
DrawObject* CreateTrackedBrush(COLORREF color, int32_t line, const char* file);
// The context's defaults are never deleted; deleting null does nothing.
int32_t DeleteTrackedObject(DrawObject* object, int32_t line, const char* file);
// Selects a pen or brush into the context and gives back the one of its kind selected before.
DrawObject* SelectObject(DrawContext* context, DrawObject* object);

// Cubic segments through count = 3k + 1 points with the selected pen; any other count (1
// included) draws nothing. 1 when drawn, 0 otherwise.
int32_t PolyBezier(DrawContext* context, const POINT* points, int32_t count);
// The closed polygon filled with the selected brush under the even-odd rule, then outlined with
// the selected pen; at least 2 points. 1 when drawn, 0 otherwise.
int32_t Polygon(DrawContext* context, const POINT* points, int32_t count);

// Smooth (antialiased) edges for what the context draws from now on; off by default.
void SetDrawAntialias(DrawContext* context, bool enabled);

// The colour of view pixel (column, row) as a COLORREF: 16-bit samples give their high bytes,
// gray levels all three components. A position outside the bitmap answers the nearest pixel on
// its edge; a bitmap without pixels answers 0.
COLORREF GetPixelColor(const BitmapRecord* bitmap, int32_t row, int32_t column);
