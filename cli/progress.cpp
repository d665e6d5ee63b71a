#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "image_io.h"
#include "pxfx/host.h"

namespace pxfx::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

const char* SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGXFSZ:
      return "SIGXFSZ";
  }
  return "a signal";
}

// Outputs are written into unnamed files until they are complete, so ending at once, in the
// middle of reading, the effect or writing, leaves nothing behind; the few named temporaries of
// file systems without unnamed files are removed first. Only async-signal-safe calls here.
void OnStopSignal(int signal) {
  interrupted = signal;
  RemoveTemporariesForSignal();
  const char* prefix = "\npxfx: stopped by ";
  const char* name = SignalName(signal);
  const char* suffix = "; unfinished outputs are not written\n";
  ssize_t ignored = write(STDERR_FILENO, prefix, std::strlen(prefix));
  ignored = write(STDERR_FILENO, name, std::strlen(name));
  ignored = write(STDERR_FILENO, suffix, std::strlen(suffix));
  (void)ignored;
  _exit(128 + signal);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  for (int s : kStopSignals) sigaction(s, &action, nullptr);
}
bool Interrupted() { return interrupted != 0; }

void StopHereForTests(const char* stage) {
  static const char* const wanted = std::getenv("PXFX_TEST_STOP_AT");
  // Once only: the signal a test sends while the tool is stopped may be handled on another of the
  // process's threads, and a second stop at the next progress step would freeze the process
  // before that handler ends it.
  static std::atomic<bool> stopped{false};
  if (wanted && std::strcmp(wanted, stage) == 0 && !stopped.exchange(true)) raise(SIGSTOP);
}

ProgressBar::ProgressBar(FILE* stream, bool enabled) : stream_(stream), enabled_(enabled) {
  // Interrupts are honoured through the callback, so it is installed even without a bar.
  PxSetStatusCallback(OnStatus, this);
}

ProgressBar::~ProgressBar() {
  PxSetStatusCallback(nullptr, nullptr);
  Clear();
}

void ProgressBar::SetLabel(const std::string& label) {
  label_ = label;
  last_ = -1;
  if (enabled_) Draw(0);
}

void ProgressBar::Clear() {
  if (enabled_ && drawn_) {
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
  }
  drawn_ = false;
  last_ = -1;
}

std::string ProgressBar::Render(const std::string& label, int32_t percent) {
  constexpr int32_t kCells = 30;
  percent = std::clamp(percent, 0, 100);
  const int32_t filled = percent * kCells / 100;
  std::string text = label + " [";
  text.append(static_cast<size_t>(filled), '#');
  text.append(static_cast<size_t>(kCells - filled), '-');
  text += "] ";
  text += std::to_string(percent);
  text += '%';
  return text;
}

void ProgressBar::Draw(int32_t percent) {
  if (percent == last_) return;
  last_ = percent;
  std::fputs("\r", stream_);
  std::fputs(Render(label_, percent).c_str(), stream_);
  std::fputs("\033[K", stream_);
  std::fflush(stream_);
  drawn_ = true;
}

int32_t PXFX_CALL ProgressBar::OnStatus(int32_t percent, void* self) {
  auto* bar = static_cast<ProgressBar*>(self);
  StopHereForTests("effect");
  if (bar->enabled_) bar->Draw(percent);
  return Interrupted() ? STATUS_USER_ABORT : STATUS_OK;
}

}  // namespace pxfx::cli
