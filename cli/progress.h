// The progress bar the tool draws on a terminal from the library's status callback.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "pxfx/types.h"

namespace pxfx::cli {

// Installs itself as the status callback while it lives (when enabled) and removes itself at
// the end, so no callback outlives the bar it draws. Redraws only when the percentage changes.
class ProgressBar {
 public:
  ProgressBar(FILE* stream, bool enabled);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // What the bar shows at its left, e.g. the effect's name; starts again at 0 %.
  void SetLabel(const std::string& label);
  // Erases the bar so other output can follow on a clean line.
  void Clear();
  bool enabled() const { return enabled_; }

  // The text of one bar: label, 30 cells and the percentage.
  static std::string Render(const std::string& label, int32_t percent);

 private:
  static int32_t PXFX_CALL OnStatus(int32_t percent, void* self);
  void Draw(int32_t percent);

  FILE* stream_;
  bool enabled_;
  bool drawn_ = false;
  int32_t last_ = -1;
  std::string label_;
};

// SIGINT, SIGTERM, SIGHUP and SIGXFSZ end the tool at once with 128 + the signal, whatever it is
// doing, leaving no output and no temporary file. Interrupted() says whether one arrived (the
// status callback then asks a running effect to stop).
void InstallInterruptHandler();

// For the tests of the signal handling: when the environment variable PXFX_TEST_STOP_AT names
// `stage` ("read", "effect" or "write"), the tool stops itself there (SIGSTOP) so a test can send
// a signal at a known point. Costs one comparison otherwise.
void StopHereForTests(const char* stage);
bool Interrupted();

}  // namespace pxfx::cli
