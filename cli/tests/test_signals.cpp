// Signals at each stage of a run, sent to the real executable: it ends with 128 + the signal and
// leaves neither the output nor a temporary file. The tool stops itself at a named stage
// (PXFX_TEST_STOP_AT), so the signal arrives at a known point rather than after a guessed delay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_support.h"
#include "demo_picture.h"
#include "image_io.h"

namespace pxfx::cli {
namespace {

using clitest::TempDir;

struct Child {
  pid_t pid = -1;
  int status = 0;
};

// Starts the tool on `args`; with a stage, waits until it has stopped itself there.
Child Start(const std::vector<std::string>& args, const char* stage, rlim_t fileLimit = 0) {
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    if (stage) setenv("PXFX_TEST_STOP_AT", stage, 1);
    if (fileLimit) {
      const rlimit limit{fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    static std::string tool = PXFX_TOOL_PATH;
    argv.push_back(tool.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (stage) waitpid(child.pid, &child.status, WUNTRACED);
  return child;
}

int ExitCode(Child& child) {
  waitpid(child.pid, &child.status, 0);
  if (WIFEXITED(child.status)) return WEXITSTATUS(child.status);
  return WIFSIGNALED(child.status) ? 1000 + WTERMSIG(child.status) : -1;
}

TEST(ToolSignals, EveryStageEndsWith128PlusTheSignalAndWritesNothing) {
  TempDir dir;
  const Bitmap picture = MakeDemoPicture(64, 48);
  WriteImage(picture.get(), dir / "in.png");
  for (const char* stage : {"read", "effect", "write"}) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGKILL}) {
      Child child = Start({"swirl", dir / "in.png", dir / "out.png"}, stage);
      ASSERT_TRUE(WIFSTOPPED(child.status)) << stage;
      kill(child.pid, signal);
      kill(child.pid, SIGCONT);
      const int code = ExitCode(child);
      EXPECT_EQ(code, signal == SIGKILL ? 1000 + SIGKILL : 128 + signal)
          << stage << " signal " << signal;
      EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.png"}) << stage << " signal " << signal;
    }
  }
  // Not stopped anywhere, the same command writes its output.
  Child child = Start({"swirl", dir / "in.png", dir / "out.png"}, nullptr);
  EXPECT_EQ(ExitCode(child), 0);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"in.png", "out.png"}));
}

// A file size limit below the output's size: the kernel's SIGXFSZ ends the tool cleanly.
TEST(ToolSignals, FileSizeLimitLeavesNoPartialFile) {
  TempDir dir;
  const Bitmap picture = MakeDemoPicture(64, 48);
  WriteImage(picture.get(), dir / "in.png");
  Child child = Start({"swirl", dir / "in.png", dir / "out.png"}, nullptr, 1024);
  EXPECT_EQ(ExitCode(child), 128 + SIGXFSZ);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"in.png"});
}

}  // namespace
}  // namespace pxfx::cli
