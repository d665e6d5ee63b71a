// The man page and the shell completions, made from the catalog so they list every effect and
// parameter the tool takes. The build writes them with `pxfx generate man|bash|zsh`.
#pragma once

#include <string>

namespace pxfx::cli {

std::string ManPage();
std::string BashCompletion();
std::string ZshCompletion();

}  // namespace pxfx::cli
