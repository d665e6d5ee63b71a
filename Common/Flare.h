// The lens flare's two stages: the flare elements (Common/Flare) and the rays (Common/Rays).
#pragma once

#include <cstdint>

#include "pxfx/types.h"

namespace pxfx {

// Paints the flare type's elements on `bitmap`'s processed rectangle for the flare point
// (fx, fy), progress 0 to 80 percent.
int32_t FlarePass(BitmapRecord* bitmap, double fx, double fy, uint32_t brightness,
                  uint32_t flareType, COLORREF color);
// Draws the flare type's fan of random rays around `center`, progress 81 to 100 percent, one
// step per ray.
int32_t RaysStage(BitmapRecord* bitmap, POINT center, uint32_t brightness, uint32_t flareType);

}  // namespace pxfx
