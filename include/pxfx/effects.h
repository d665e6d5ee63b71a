/* pxfx effects: each changes a bitmap in place and returns a status (pxfx/types.h). */
#ifndef PXFX_EFFECTS_H
#define PXFX_EFFECTS_H

#include "pxfx/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Geometric remapping. Angles in 1/100 degree. */
PXFX_API int32_t PXFX_CALL Px_SwirlBitmap(BitmapRecord* bitmap, int32_t angle, POINT center,
                                          uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_SpherizeBitmap(BitmapRecord* bitmap, int32_t amount, POINT center,
                                             COLORREF color, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_PolarBitmap(BitmapRecord* bitmap, COLORREF color, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_PunchBitmap(BitmapRecord* bitmap, int32_t amount, uint32_t rampRate,
                                          POINT center, COLORREF color, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_RippleBitmap(BitmapRecord* bitmap, int32_t amplitude,
                                           int32_t waveCount, int32_t phase, uint32_t damping,
                                           POINT center, COLORREF color, uint32_t fillMode);
PXFX_API int32_t PXFX_CALL Px_TunnelBitmap(BitmapRecord* bitmap, POINT center,
                                           int32_t depthOffset, int32_t viewDistance,
                                           int32_t tunnelRadius, int32_t repeatCount,
                                           int32_t rotation, uint32_t stretchPercent,
                                           uint32_t fadeStartPercent, uint32_t fadeEndPercent,
                                           int32_t fadeDistance, COLORREF fadeColor,
                                           COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_CylindricalBitmap(BitmapRecord* bitmap, int32_t amount,
                                                int32_t orientation, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_BendingBitmap(BitmapRecord* bitmap, int32_t amount, POINT center,
                                            COLORREF color, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_FreeRadBendBitmap(BitmapRecord* bitmap, const int32_t* bendValues,
                                                int32_t count, uint32_t magnitude, POINT center,
                                                COLORREF color, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_FreePlaneBendBitmap(BitmapRecord* bitmap,
                                                  const int32_t* bendValues, uint32_t count,
                                                  uint32_t magnitude, COLORREF color,
                                                  uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_GlassEffectBitmap(BitmapRecord* bitmap, int32_t horizontalValue,
                                                int32_t verticalValue, uint32_t flags);

/* Waves, shear and planes. Angles in 1/100 degree; edge modes 0 fill colour, 1 edge pixels
   repeat, 2 unchanged. */
PXFX_API int32_t PXFX_CALL Px_WaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                         uint32_t wavelength, int32_t angle,
                                         uint32_t acrossPercent, uint32_t alongPercent,
                                         COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_PlaneBitmap(BitmapRecord* bitmap, POINT center, int32_t depthOffset,
                                          int32_t viewDistance, uint32_t planeDistance,
                                          int32_t repeatCount, int32_t angle,
                                          uint32_t stretchPercent, uint32_t fadeStartPercent,
                                          uint32_t fadeEndPercent, int32_t fadeDistance,
                                          COLORREF fadeColor, COLORREF fillColor, uint32_t flags);
/* corners: top-left, top-right, bottom-left, bottom-right of the target quadrilateral. */
PXFX_API int32_t PXFX_CALL Px_PerspectiveBitmap(BitmapRecord* bitmap, const POINT* corners,
                                                COLORREF fillColor, int32_t backgroundMode);
PXFX_API int32_t PXFX_CALL Px_RadWaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                            uint32_t wavelength, int32_t angle, POINT center,
                                            COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_ZoomWaveBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                             int32_t frequency, int32_t angle,
                                             uint32_t centerPercent, POINT center,
                                             COLORREF fillColor, int32_t edgeMode);
PXFX_API int32_t PXFX_CALL Px_ZigZagBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                           uint32_t damping, int32_t wavelength, int32_t angle,
                                           POINT center, COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_FreeHandWaveBitmap(BitmapRecord* bitmap, const int32_t* amplitudes,
                                                 uint32_t count, uint32_t scale,
                                                 uint32_t wavelength, int32_t angle,
                                                 COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_FreeHandShearBitmap(BitmapRecord* bitmap, const int32_t* amplitudes,
                                                  int32_t count, uint32_t strength,
                                                  COLORREF fillColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_PlaneBendBitmap(BitmapRecord* bitmap, POINT center,
                                              int32_t depthOffset, int32_t viewDistance,
                                              uint32_t planeDistance, int32_t repeatCount,
                                              int32_t angle, uint32_t stretchPercent,
                                              uint32_t bendPercent, uint32_t fadeStartPercent,
                                              uint32_t fadeEndPercent, int32_t fadeDistance,
                                              COLORREF fadeColor, COLORREF fillColor,
                                              uint32_t flags);

/* Textures and surface filters. */
PXFX_API int32_t PXFX_CALL Px_AgingBitmap(BitmapRecord* bitmap, uint32_t hScratchCount,
                                          uint32_t vScratchCount, uint32_t maxScratchLength,
                                          uint32_t dustDensity, uint32_t pitDensity,
                                          uint32_t maxPitSize, COLORREF scratchColor,
                                          COLORREF dustColor, COLORREF pitColor, uint32_t flags);
/* Seeded fractal gradient noise. frequency: lattice cells across the larger side (0-16);
   octaves 0-16; opacity percent. Clouds blendMode: 0 replace, 1 difference, 2 average. Perlin
   flags: bits 4-5 pattern (0x00 rings, 0x10 stripes, 0x20 inverted, 0x30 plain), bits 0-3
   combine (0 replace, 1 average, 2 difference, others leave the pixels). */
PXFX_API int32_t PXFX_CALL Px_CloudsBitmap(BitmapRecord* bitmap, uint32_t seed, uint32_t frequency,
                                           uint32_t octaves, uint32_t opacity, COLORREF color1,
                                           COLORREF color2, uint32_t blendMode);
PXFX_API int32_t PXFX_CALL Px_PerlinBitmap(BitmapRecord* bitmap, uint32_t seed, uint32_t frequency,
                                           uint32_t octaves, uint32_t opacity, COLORREF color1,
                                           COLORREF color2, int32_t originX, int32_t originY,
                                           int32_t waveFrequency, uint32_t waveAmplitude,
                                           uint32_t flags);

/* Plasma: palette colours from sums of sines of the position, blended over the picture. */
typedef struct PlasmaParams {
  uint32_t structSize;  /* 32 */
  uint32_t redPeriod, greenPeriod, bluePeriod; /* scheme 0x30: half periods in palette entries */
  uint32_t keepPercent;  /* 0-100: share of each sample kept */
  uint32_t colorOffset;  /* added to every palette index */
  uint32_t patternScale; /* 1 or more, in 1/100: a sine of x / s repeats every 2 pi s pixels */
  uint32_t style;        /* bits 0-3 pattern 0-6; bits 4-7 colour scheme 0x00 rainbow, 0x10,
                            0x20 (no blue), 0x30 (the three periods) */
} PlasmaParams;
PXFX_API int32_t PXFX_CALL Px_PlasmaFilterBitmap(BitmapRecord* bitmap, const PlasmaParams* params,
                                                 uint32_t flags);
/* Dry brush: each pixel takes the per-channel maximum or minimum of its dimension x dimension
   neighbourhood, whichever is nearer in luminance; flags must be 0. */
PXFX_API int32_t PXFX_CALL Px_DryBitmap(BitmapRecord* bitmap, int32_t dimension, uint32_t flags);
/* A wall of bevelled bricks lit from lightAngle (degrees, 0-360), sizes in pixels; roughness
   0-300 and smoothing 0-10 texture the faces and the mortar. flags: bits 0-3 bevel profile 0-2,
   0x10 paint with `color` (else gray). */
PXFX_API int32_t PXFX_CALL Px_BricksTextureBitmap(BitmapRecord* bitmap, uint32_t brickWidth,
                                                  uint32_t brickHeight, uint32_t offsetX,
                                                  uint32_t offsetY, uint32_t edgeWidth,
                                                  uint32_t mortarWidth, uint32_t lightAngle,
                                                  uint32_t rowShift, uint32_t mortarRoughness,
                                                  uint32_t mortarSmoothing, uint32_t brickRoughness,
                                                  uint32_t brickSmoothing, COLORREF color,
                                                  uint32_t flags);

/* Drawing. */
typedef struct StarRecord {
  int32_t reserved;       /* not examined */
  int32_t x, y;           /* centre, within the processed rectangle (edges included) */
  int32_t pointCount;     /* 1 or more */
  int32_t width, height;  /* pixels, 0 or more */
  uint32_t innerPercent;  /* 0-100: inner radius in percent of the outer one */
  int32_t angle, angle2;  /* 1/100 degree, -36000-36000: the star's turn, the inner vertices' twist */
  int32_t adjust1, adjust2, adjust3, adjust4; /* -100-100: curvature, tip cut, light or gradient,
                                                 contrast */
  COLORREF color1, color2;   /* weighted by the mask's channels 0 and 2 */
  uint32_t intensityPercent; /* coverage of the star */
  uint32_t starFlags;        /* 0 curved and radially shaded, 1 straight and faceted, 0x11 faceted
                                and darkened toward the centre */
} StarRecord;
/* flags must be 0. */
PXFX_API int32_t PXFX_CALL Px_DrawStarBitmap(BitmapRecord* bitmap, const StarRecord* star,
                                             uint32_t flags);

/* Artistic filters. */
/* flags: 0x01 the full pipeline (dark and bright parts stroked apart), else 0x02 the short one;
   0x10 mixes the caller's picture back in. */
PXFX_API int32_t PXFX_CALL Px_ColoredPencilBitmapExt(BitmapRecord* bitmap, uint32_t dimension,
                                                     uint32_t gain, uint32_t threshold,
                                                     uint32_t filterValueA, uint32_t filterValueB,
                                                     uint32_t filterValueC, int32_t angle,
                                                     uint32_t flags);
/* flags: bits 4-7 0x00 stretch the texture (bits 0-3 the resize mode 0, 2 or 4), 0x10 tile it. */
PXFX_API int32_t PXFX_CALL Px_CanvasBitmap(BitmapRecord* bitmap, BitmapRecord* texture,
                                           uint32_t imageAmount, uint32_t textureContrast,
                                           int32_t offsetX, int32_t offsetY, int32_t stagger,
                                           uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_ColoredPencilBitmap(BitmapRecord* bitmap, uint32_t amount,
                                                  uint32_t filterLevel, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_ImpressionistBitmap(BitmapRecord* bitmap, uint32_t horizontalSize,
                                                  uint32_t verticalSize, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_OceanBitmap(BitmapRecord* bitmap, uint32_t amplitude,
                                          uint32_t frequency, int32_t fadeDownward,
                                          uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_RevEffectBitmap(BitmapRecord* bitmap, uint32_t lineSpacing,
                                              uint32_t lineHeight, uint32_t flags);
/* flags: bits 0-3 canvas (1 the image, 2 `color`), bits 4-7 dots (0x10 flat, 0x20 balls). */
PXFX_API int32_t PXFX_CALL Px_PointillistBitmap(BitmapRecord* bitmap, uint32_t dotRadius,
                                                COLORREF color, uint32_t flags);
/* flags: 0x100 canvas is the image, 0x200 canvas by bits 0-3 (1 backColor, 2 column bands,
   3 row bands, 4 rings, 5 elliptical rings); 0x10 flat discs, 0x20 balls; 0x1000 palette plus
   brightness times the image, 0x2000 image and palette mixed by brightness. */
PXFX_API int32_t PXFX_CALL Px_ColoredBallsBitmap(
    BitmapRecord* bitmap, int32_t ballCount, uint32_t ballRadius, uint32_t radiusVariation,
    uint32_t lightAngle, COLORREF highlightColor, COLORREF backColor, COLORREF backColor2,
    const COLORREF* palette, uint32_t paletteCount, uint32_t ballBrightness,
    uint32_t brightnessVariation, uint32_t patternFrequency, uint32_t flags);

/* Light, blur, glow and shadow. */
/* Vignette: vignetteType bits 0-3 the shape (0 square, 1 rectangle, 2 circle, 3 ellipse, 4-15
   none), bit 4 the mode (0 inside: beyond the outer edge keeps its value; 16 outside: within the
   inner edge keeps its value). */
typedef struct VignetteParams {
  uint32_t structSize; /* 36 */
  int32_t x, y;        /* centre, 0 to the processed rectangle's width and height */
  int32_t fade;        /* -100 to 100: band width in percent of the radius, sign the direction */
  uint32_t curve;      /* 0 to 100: exponent of the blend curve, 0.5 to 4.96 */
  uint32_t radiusX, radiusY;
  COLORREF color;
  uint32_t vignetteType; /* 0 to 19 */
} VignetteParams;
PXFX_API int32_t PXFX_CALL Px_RadialBlurBitmap(BitmapRecord* bitmap, uint32_t length,
                                               int32_t strength, POINT center, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_ZoomBlurBitmap(BitmapRecord* bitmap, uint32_t length,
                                             int32_t strength, POINT center, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_WindBitmap(BitmapRecord* bitmap, uint32_t length, int32_t angle,
                                         uint32_t opacity, int32_t flags);
PXFX_API int32_t PXFX_CALL Px_VignetteBitmap(BitmapRecord* bitmap, const VignetteParams* params,
                                             uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_DiffuseGlowBitmap(BitmapRecord* bitmap, int32_t level,
                                                uint32_t glowAmount, uint32_t spread,
                                                uint32_t noise, COLORREF color, int32_t flags);
PXFX_API int32_t PXFX_CALL Px_GlowFilterBitmap(BitmapRecord* bitmap, uint32_t dimension,
                                               uint32_t gain, uint32_t threshold, int32_t flags);

/* Tiles, mosaics and cells. */
/* The tile pattern of Px_MosaicTilesBitmap (48 bytes). patternFlags bits 0-3: 0 a grid of wavy
   lines tileWidth x tileHeight apart, 1 rings tileHeight apart and rays every tileWidth degrees
   round (centerX, centerY) of the processed rectangle; bits 4-7: 1 or 2 add a shadow of gray
   mode 0 or 1 (shadowParamA direction, shadowParamB threshold). Colours are taken as given. */
typedef struct MosaicTilesRecord {
  uint32_t structSize; /* 48 */
  uint32_t mixPercent; /* 0 to 100: each of mask and picture weighs mixPercent / 100 */
  uint32_t lineWidth;  /* 1 to 15 */
  uint32_t tileWidth;
  uint32_t tileHeight;
  int32_t centerX;
  int32_t centerY;
  uint32_t patternFlags; /* at most 0x21 */
  uint32_t shadowParamA; /* 0 to 7 */
  uint32_t shadowParamB; /* 0 to 255 */
  COLORREF lineColor;
  COLORREF backgroundColor;
} MosaicTilesRecord;

/* flags bits 0-3: 0 rectangular stones, 1 rings of stones, 2 a medallion of rings on a ground
   of rectangular stones (3-15 change nothing); 0x10 or 0x20: a shadow of gray mode 0 or 1 with
   shadowDirection 0-7 and shadowThreshold 0-255. groutColor is taken as given. */
PXFX_API int32_t PXFX_CALL Px_RomanMosaicBitmap(BitmapRecord* bitmap, uint32_t stoneWidth,
                                                uint32_t stoneHeight, uint32_t groutWidth,
                                                uint32_t shadowDirection, uint32_t shadowThreshold,
                                                COLORREF groutColor, uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_MosaicTilesBitmap(BitmapRecord* bitmap,
                                                const MosaicTilesRecord* params, uint32_t flags);
/* flags: bits 0-3 cell value (0 maximum, 1 minimum, 2 average); 0x10 rectangular cells, 0x20
   polar cells round `center`; 0x100 cellWidth is a count (else a size), 0x200 it is a size;
   0x400 cellHeight is a count (else a size), 0x800 it is a size. */
PXFX_API int32_t PXFX_CALL Px_PixelateBitmap(BitmapRecord* bitmap, int32_t cellWidth,
                                             int32_t cellHeight, uint32_t opacity, POINT center,
                                             uint32_t flags);
PXFX_API int32_t PXFX_CALL Px_FragmentBitmap(BitmapRecord* bitmap, int32_t distance,
                                             uint32_t opacity, uint32_t flags);
/* flags: bits 0-1 edge mode (0 fill colour, 1 and 3 nearest pixel, 2 unchanged); 0x10 angles grow
   by `angle` (1/100 degree) ring by ring, else random from `seed` (0: the tick count); 0x100
   sizeValue is the ring width, 0x200 the outer radius (one of the two is required). */
/* flags: 0x01 piece borders, 0x02 shuffle (puzzle only), 0x10 the values are the piece width
   and height, 0x20 the numbers of columns and rows (exactly one of the two), 0x100 fit whole
   pieces (without a region the bitmap itself takes the fitted size); seed 0 to 500, 0 takes the
   tick count. */
PXFX_API int32_t PXFX_CALL Px_PuzzleEffectBitmap(BitmapRecord* bitmap, uint32_t horizontalValue,
                                                 uint32_t verticalValue, uint32_t seed,
                                                 uint32_t flags, COLORREF borderColor);
PXFX_API int32_t PXFX_CALL Px_DiceEffectBitmap(BitmapRecord* bitmap, uint32_t horizontalValue,
                                               uint32_t verticalValue, uint32_t seed,
                                               uint32_t flags, COLORREF borderColor);
PXFX_API int32_t PXFX_CALL Px_RingEffectBitmap(BitmapRecord* bitmap, int32_t centerX,
                                               int32_t centerY, uint32_t sizeValue,
                                               uint32_t countValue, uint32_t seed,
                                               COLORREF fillColor, int32_t angle, uint32_t flags);

/* Light, blur, glow and shadow: lights, lens flare, bump map, shadow and functional light. */
/* direction 0..7; threshold in the bitmap's levels; grayMode 0 per channel, 1 from gray levels. */
PXFX_API int32_t PXFX_CALL Px_AddShadowBitmap(BitmapRecord* bitmap, uint32_t direction,
                                              uint32_t threshold, uint32_t grayMode);

/* The value LightRecord.structSize holds. */
#define PX_LIGHT_RECORD_SIZE 44
typedef struct LightRecord {
  uint32_t structSize;       /* PX_LIGHT_RECORD_SIZE */
  int32_t x, y;              /* centre of a spot light's ellipse */
  uint32_t width, height;    /* full lengths of the ellipse's axes, height not above width */
  int32_t angle;             /* rotation of the ellipse, 1/100 degree, -36000..36000 */
  int32_t intensity;         /* percent; negative takes light away */
  uint32_t edgeFalloff;      /* 0..100: how much sooner a spot light fades near its rim */
  COLORREF color;            /* colour of the light */
  uint32_t additivePercent;  /* 0..100: share added as colour; the rest scales the pixel */
  uint32_t lightType;        /* 0 spot light, 1 flood light */
} LightRecord;
/* lights: count records applied in order; brightness and ambientIntensity in percent; flags 0. */
PXFX_API int32_t PXFX_CALL Px_LightBitmap(BitmapRecord* bitmap, const LightRecord* lights,
                                          int32_t count, uint32_t brightness,
                                          uint32_t ambientIntensity, COLORREF ambientColor,
                                          uint32_t flags);

/* center: the flare point, inside the processed rectangle; brightness in percent (100 nominal);
   flareType 0, 1 or 2; color: the large halo's colour. */
PXFX_API int32_t PXFX_CALL Px_LensFlareBitmap(BitmapRecord* bitmap, POINT center,
                                              uint32_t brightness, uint32_t flareType,
                                              COLORREF color);

/* The value FunctionalLightParams.structSize holds, and the function bits of functionFlags. */
#define PX_FUNCTIONAL_LIGHT_PARAMS_SIZE 48
#define PX_LIGHT_FUNCTION_POINT 0x1000u  /* light falling off around (x, y) */
#define PX_LIGHT_FUNCTION_LINEAR 0x2000u /* light falling off along `angle` from a line */
#define PX_LIGHT_FUNCTION_BAND 0x4000u   /* a band of light along `angle` through (x, y) */
typedef struct FunctionalLightParams {
  uint32_t structSize; /* PX_FUNCTIONAL_LIGHT_PARAMS_SIZE */
  int32_t x, y;        /* where the light is (point) or its line passes (linear, band) */
  uint32_t radius;     /* 1 or more: pixels over which the light falls to nothing */
  int32_t angle;       /* direction of the linear and band lights, 1/100 degree */
  int32_t intensity;   /* percent of the light added at full share */
  COLORREF color;      /* colour of the light */
  uint32_t ambient;    /* 0..1000: percent of each sample kept where no light reaches */
  uint32_t falloff;    /* 0..1000: shape of the fall, (1 - t)^(falloff / 100); 100 linear */
  uint32_t width;      /* band light: half-width of the fully lit band, pixels */
  uint32_t reserved;   /* 0 */
  uint32_t functionFlags; /* PX_LIGHT_FUNCTION_*: the first set bit of the three chooses */
} FunctionalLightParams;
/* flags must be 0. */
PXFX_API int32_t PXFX_CALL Px_FunctionalLightBitmap(BitmapRecord* bitmap,
                                                    const FunctionalLightParams* params,
                                                    uint32_t flags);

/* The value BumpParams.structSize holds (the record's size in a 32-bit build). */
#define PX_BUMP_PARAMS_SIZE 48
typedef struct BumpParams {
  uint32_t structSize; /* PX_BUMP_PARAMS_SIZE */
  int32_t azimuth;     /* light direction in the image plane, degrees, -360..360 */
  uint32_t elevation;  /* light height above the plane, degrees, 0..180 */
  uint32_t depth;      /* nonzero: the light's vertical term is scaled by 1530 / depth */
  int32_t bumpX, bumpY;     /* offset into the bump bitmap */
  int32_t targetX, targetY; /* offset of the placement in the target */
  uint32_t tile;            /* nonzero: the bump bitmap repeats over the target */
  int32_t outputShift;      /* -1000..1000: per mille of the sample range added after shading */
  int32_t inputShift;       /* -1000..1000: per mille of the sample range added before shading */
  const uint32_t* bumpTable; /* null, or 256 entries whose low byte replaces each bump level */
} BumpParams;
/* bumpBitmap may be the target itself; flags must be 0. */
PXFX_API int32_t PXFX_CALL Px_BumpMapBitmap(BitmapRecord* bitmap, BitmapRecord* bumpBitmap,
                                            const BumpParams* params, uint32_t flags);

#ifdef __cplusplus
}
#endif

#endif
