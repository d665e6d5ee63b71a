// Catalog entries of the radial wave, zoom wave and zigzag effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {

Family RadialWaveEffects() { return {nullptr, 0}; }

}  // namespace pxfx::catalog
