// The curve table of the free bends: a caller's curve of values in thousandths, spread evenly over
// a run of pixels and scaled to pixels.
#pragma once

#include <cstdint>

namespace pxfx {

// Fills table[0 .. n - 1] with the curve resampled linearly over n entries (entry 0 takes
// bendValues[0], entry n - 1 bendValues[count - 1]), divided by 1000 and multiplied by
// `magnitude`. A table of one entry has no span to spread the curve over and is 0. count >= 1.
void BuildBendTable(double* table, int64_t n, const int32_t* bendValues, int64_t count,
                    uint32_t magnitude);

}  // namespace pxfx
