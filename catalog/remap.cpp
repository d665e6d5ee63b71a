// Placeholder until the remapping effects are registered.
#include "catalog/catalog.h"
namespace pxfx::catalog {
Family RemapEffects() { return {nullptr, 0}; }
}  // namespace pxfx::catalog
