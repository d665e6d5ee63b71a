/* pxfx flag constants: the named fields of the effects' flags words (see the catalog's
   PxParamInfo.fields), so a host writes PX_WAVE_SHAPE_TRIANGLE | PX_EDGE_REPEAT rather than
   0x301. Combine one value of each field; a field's mask clears it. */
#ifndef PXFX_FLAGS_H
#define PXFX_FLAGS_H

/* Fill mode (bits 0-3) of spherize, punch, polar, bending, free radial bend, free plane bend:
   sources off the rectangle. */
#define PX_FILL_MODE_MASK 0x0Fu
#define PX_FILL_COLOR 0x00u
#define PX_FILL_EDGE 0x01u
#define PX_FILL_UNCHANGED 0x02u

/* Edge mode (bits 0-3) of wave, free-hand wave, radial wave, zigzag and free-hand shear:
   sources off the bitmap. */
#define PX_EDGE_MODE_MASK 0x0Fu
#define PX_EDGE_FILL 0x00u
#define PX_EDGE_REPEAT 0x01u
#define PX_EDGE_UNCHANGED 0x02u

/* Background (bits 0-3) of tunnel, plane and plane bend: pixels that see nothing. */
#define PX_BACKGROUND_MASK 0x0Fu
#define PX_BACKGROUND_FILL 0x01u
#define PX_BACKGROUND_UNCHANGED 0x02u

/* Spherize, punch, bending, free radial bend: no pass through the centre. */
#define PX_NO_CENTER_PASS 0x10u

/* Wavelength mode (bits 4-7) of the waves. */
#define PX_WAVELENGTH_MODE_MASK 0xF0u
#define PX_WAVELENGTH_PERCENT 0x00u
#define PX_WAVELENGTH_PERIODS 0x10u

/* Wave shape (bits 8-11). */
#define PX_WAVE_SHAPE_MASK 0xF00u
#define PX_WAVE_SHAPE_SINE 0x000u
#define PX_WAVE_SHAPE_COSINE 0x100u
#define PX_WAVE_SHAPE_SQUARE 0x200u
#define PX_WAVE_SHAPE_TRIANGLE 0x300u

/* Glass effect: what the two values mean. */
#define PX_GLASS_HORIZONTAL_COUNT 0x01u
#define PX_GLASS_HORIZONTAL_WIDTH 0x02u
#define PX_GLASS_VERTICAL_COUNT 0x10u
#define PX_GLASS_VERTICAL_HEIGHT 0x20u

/* Polar: the direction of the mapping (bits 4-7). */
#define PX_POLAR_TO_POLAR 0x00u
#define PX_POLAR_FROM_POLAR 0x10u

/* Tunnel: which size runs around the tunnel (bits 4-7). */
#define PX_TUNNEL_WRAP_HEIGHT 0x10u
#define PX_TUNNEL_WRAP_WIDTH 0x20u

/* Bending: layout (bits 8-11). */
#define PX_BEND_CIRCULAR 0x000u
#define PX_BEND_HORIZONTAL 0x100u
#define PX_BEND_VERTICAL 0x200u

/* Free plane bend: passes (bits 4-7). */
#define PX_PLANE_BEND_HORIZONTAL 0x10u
#define PX_PLANE_BEND_VERTICAL 0x20u
#define PX_PLANE_BEND_BOTH 0x30u

/* Plane: the planes drawn; plane bend: one pair of them. */
#define PX_PLANE_LEFT 0x10u
#define PX_PLANE_RIGHT 0x20u
#define PX_PLANE_UPPER 0x40u
#define PX_PLANE_LOWER 0x80u
#define PX_PLANE_WALLS 0x30u
#define PX_PLANE_FLOOR_CEILING 0xC0u

/* Zigzag style (bits 4-7). */
#define PX_ZIGZAG_TWIST 0x00u
#define PX_ZIGZAG_SHIFT 0x10u

/* Free-hand shear: direction (bits 4-7). */
#define PX_SHEAR_ROWS 0x00u
#define PX_SHEAR_COLUMNS 0x10u

/* Aging: the defects drawn, and whether each kind is painted in its colour (set) or inverts the
   picture (clear). */
#define PX_AGING_VERTICAL_SCRATCHES 0x01u
#define PX_AGING_HORIZONTAL_SCRATCHES 0x02u
#define PX_AGING_DUST 0x04u
#define PX_AGING_PITS 0x08u
#define PX_AGING_PAINT_SCRATCHES 0x10u
#define PX_AGING_PAINT_DUST 0x20u
#define PX_AGING_PAINT_PITS 0x40u

/* Vignette: VignetteParams.vignetteType, the shape (bits 0-3; 4 to 15 change nothing) and the
   mode (bit 4: inside keeps what lies beyond the outer edge, outside keeps the middle). */
#define PX_VIGNETTE_SHAPE_MASK 0x0Fu
#define PX_VIGNETTE_SQUARE 0x00u
#define PX_VIGNETTE_RECTANGLE 0x01u
#define PX_VIGNETTE_CIRCLE 0x02u
#define PX_VIGNETTE_ELLIPSE 0x03u
#define PX_VIGNETTE_NO_SHAPE 0x04u
#define PX_VIGNETTE_INSIDE 0x00u
#define PX_VIGNETTE_OUTSIDE 0x10u

#endif
