// Catalog entries of the perspective and free-hand shear effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {

Family ShearEffects() { return {nullptr, 0}; }

}  // namespace pxfx::catalog
