// Catalog entries of the plane and plane bend effects.
#include "catalog/catalog.h"

namespace pxfx::catalog {

Family PlaneEffects() { return {nullptr, 0}; }

}  // namespace pxfx::catalog
