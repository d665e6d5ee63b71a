// The catalog as JSON, for scripts and hosts: pxfx list --json and pxfx help EFFECT --json.
#pragma once

#include <string>

#include "pxfx/catalog.h"

namespace pxfx::cli {

// One effect: names, family, traits and every parameter with its type, unit, ranges, default,
// option names and, for flags words, the named fields and their values.
std::string EffectJson(const PxEffectInfo* effect);
// {"version": ..., "effects": [...]} with a final newline.
std::string CatalogJson(const std::string& version);

}  // namespace pxfx::cli
