// Colours as people write them: #rgb, #rrggbb, CSS names and rgb(r,g,b).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pxfx::cli {

// 0xRRGGBB for a CSS colour name (case-insensitive), or nullopt.
std::optional<uint32_t> NamedColor(const std::string& name);

// #rgb, #rrggbb, a CSS name or rgb(r, g, b) with each 0..255, as a COLORREF (0x00bbggrr); nullopt
// for anything else.
std::optional<uint32_t> ParseColorText(const std::string& text);

}  // namespace pxfx::cli
