// Placeholder until the bending effects are registered.
#include "catalog/catalog.h"
namespace pxfx::catalog {
Family BendEffects() { return {nullptr, 0}; }
}  // namespace pxfx::catalog
