/*
 * Installs the stop-signal handler before RunTool starts, hands it the arguments and standard
 * streams, and returns its exit code.
 */
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "progress.h"
#include "tool.h"

int main(int argc, char** argv) {
  pxfx::cli::InstallInterruptHandler();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const pxfx::cli::ToolIo io{std::cout, std::cerr, stderr, isatty(STDERR_FILENO) == 1};
  const int code = pxfx::cli::RunTool(args, io);
  std::cout.flush();
  return code;
}
