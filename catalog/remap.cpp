// Catalog entries of the geometric remapping effects built on the bilinear samplers: swirl,
// spherize, punch, ripple and the glass effect.
#include "catalog/catalog.h"

namespace pxfx::catalog {
namespace {

constexpr const char* kFamily = "Geometric remapping";

const PxParamInfo kSwirlParams[] = {
    Int("angle", "1/100 degree",
        "twist; the turn grows with ln(R / r), the sign gives the sense; 0 leaves the image",
        kInt32Min, kInt32Max, -3000, 3000, 400),
    Point("center", "centre of the swirl; at most one pixel outside the rectangle", 500, 500),
    Flags("flags", "reserved, must be 0", 0),
};

const PxParamInfo kSpherizeParams[] = {
    Int("amount", "percent", "positive bulges, negative pinches; 0 leaves the image", -500, 500,
        -100, 100, 100),
    Point("center", "centre of the sphere; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    Flags("flags",
          "bits 0-3 fill mode: 0 colour, 1 nearest edge pixel, 2 unchanged; 0x10 no pass "
          "through the centre; other values of bits 4-7 are refused",
          0),
};

const PxParamInfo kPunchParams[] = {
    Int("amount", "percent",
        "positive draws the picture toward the centre, negative pushes it "
        "out; 0 leaves the image",
        -500, 500, -100, 100, 80),
    Uint("rampRate", "per mille",
         "how fast a positive amount reaches full strength with distance; "
         "0 with a positive amount leaves the image",
         0, 1000, 1, 200, 20),
    Point("center", "centre of the punch; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    Flags("flags",
          "bits 0-3 fill mode: 0 colour, 1 nearest edge pixel, 2 unchanged; 0x10 no pass "
          "through the centre; other values of bits 4-7 are refused",
          0),
};

const PxParamInfo kRippleParams[] = {
    Int("amplitude", "pixels", "largest displacement; 0 leaves the image", 0, kInt32Max, 1, 40, 8),
    Int("waveCount", "waves", "waves from the centre to the farthest corner", 1, kInt32Max, 1, 40,
        10),
    Int("phase", "1/100 degree", "phase of the wave", -36000, 36000, -36000, 36000, 0),
    Uint("damping", "per mille", "how fast the waves die out with distance; 0 not at all", 0, 1000,
         0, 1000, 50),
    Point("center", "centre of the ripples; at most one pixel outside the rectangle", 500, 500),
    Color("color", "fill colour for sources off the rectangle (fill mode 0)", 0x000000),
    Uint("fillMode", "", "sources off the rectangle: 0 colour, 1 nearest edge pixel, 2 unchanged",
         0, 2, 0, 2, 1),
};

const PxParamInfo kGlassParams[] = {
    Int("horizontalValue", "cells or pixels",
        "cells across the rectangle (flags 0x1) or cell width (0x2); at most half the width",
        kInt32Min, kInt32Max, 2, 64, 5),
    Int("verticalValue", "cells or pixels",
        "cells down the rectangle (flags 0x10) or cell height (0x20); at most half the height",
        kInt32Min, kInt32Max, 2, 64, 5),
    Flags("flags",
          "bits 0-3: 1 horizontalValue is a count, 2 a width; bits 4-7: 0x10 verticalValue is a "
          "count, 0x20 a height; bits 8-15 must be 0",
          0x11),
};

const PxEffectInfo kRemapEffects[] = {
    {"swirl", "Px_SwirlBitmap", kFamily,
     "Twists the picture inside the inscribed ellipse about a centre point", CountOf(kSwirlParams),
     kSwirlParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_SwirlBitmap(b, static_cast<int32_t>(v[0].value), v[1].point,
                             static_cast<uint32_t>(v[2].value));
     }},
    {"spherize", "Px_SpherizeBitmap", kFamily,
     "Maps the inscribed ellipse onto a sphere: a bulge out of the centre or a pinch into it",
     CountOf(kSpherizeParams), kSpherizeParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_SpherizeBitmap(b, static_cast<int32_t>(v[0].value), v[1].point,
                                static_cast<COLORREF>(v[2].value),
                                static_cast<uint32_t>(v[3].value));
     }},
    {"punch", "Px_PunchBitmap", kFamily,
     "Punches the picture in toward a centre point or pushes it out, inside the inscribed ellipse",
     CountOf(kPunchParams), kPunchParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_PunchBitmap(b, static_cast<int32_t>(v[0].value), static_cast<uint32_t>(v[1].value),
                             v[2].point, static_cast<COLORREF>(v[3].value),
                             static_cast<uint32_t>(v[4].value));
     }},
    {"ripple", "Px_RippleBitmap", kFamily,
     "Concentric damped waves spreading from a centre point, as on water", CountOf(kRippleParams),
     kRippleParams, STATUS_BAD_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_RippleBitmap(b, static_cast<int32_t>(v[0].value), static_cast<int32_t>(v[1].value),
                              static_cast<int32_t>(v[2].value), static_cast<uint32_t>(v[3].value),
                              v[4].point, static_cast<COLORREF>(v[5].value),
                              static_cast<uint32_t>(v[6].value));
     }},
    {"glass-effect", "Px_GlassEffectBitmap", kFamily,
     "The picture seen through a wall of glass blocks, each cell showing its own part at half size",
     CountOf(kGlassParams), kGlassParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_GlassEffectBitmap(b, static_cast<int32_t>(v[0].value),
                                   static_cast<int32_t>(v[1].value),
                                   static_cast<uint32_t>(v[2].value));
     }},
};

}  // namespace

Family RemapEffects() { return {kRemapEffects, sizeof(kRemapEffects) / sizeof(kRemapEffects[0])}; }

}  // namespace pxfx::catalog
