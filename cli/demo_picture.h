// The built-in picture: a made-up city scene with what effects need to show themselves (smooth
// sky gradients, saturated patches, hard edges, fine texture, a round sun, thin text-like
// strokes). Integer arithmetic only, so it is the same picture on every machine.
#pragma once

#include <cstdint>

#include "bitmap.h"

namespace pxfx::cli {

constexpr int32_t kDemoWidth = 640;
constexpr int32_t kDemoHeight = 426;

// A 24-bit RGB bitmap of width x height (at least 1 x 1); every feature scales with the size.
Bitmap MakeDemoPicture(int32_t width = kDemoWidth, int32_t height = kDemoHeight);

}  // namespace pxfx::cli
