// Catalog entries of the wave and free-hand wave effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {

Family WaveEffects() { return {nullptr, 0}; }

}  // namespace pxfx::catalog
