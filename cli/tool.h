// The pxfx command line: every effect of the catalog as a command, plus list, help, gallery and
// demo. Everything runs through RunTool so the tests drive the same code as the executable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pxfx/catalog.h"
#include "pxfx/types.h"

namespace pxfx::cli {

struct ToolIo {
  std::ostream& out;
  std::ostream& err;
  FILE* progressStream = nullptr;  // where the progress bar is drawn
  bool progressAllowed = false;    // the stream is a terminal
};

// args without the program name. Returns the exit code: 0 success, 1 a failure on the way
// (files, the effect), 2 a command line the tool cannot act on; messages go to io.err.
int RunTool(const std::vector<std::string>& args, const ToolIo& io);

std::string VersionText();
// The effects by family, one line each.
std::string EffectList();
// Everything the catalog says about one effect and how to call it.
std::string EffectHelp(const PxEffectInfo* effect);

// "x,y,w,h" with w and h at least 0, as the rectangle (right and bottom exclusive). Throws
// ToolError (usage) naming `option`.
RECT ParseRect(const std::string& option, const std::string& text);
// "WxH", each at least 1.
void ParseSize(const std::string& option, const std::string& text, int32_t* width, int32_t* height);

}  // namespace pxfx::cli
