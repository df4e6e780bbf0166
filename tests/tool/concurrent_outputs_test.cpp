// Output files written on several threads at once, as a batch writes them,
// when a signal ends the process: the ones put in place stay, and no named
// temporary of the ones still being written is left, whichever thread the
// signal lands on.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "imaging/write/output_file.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWriters = 4;

// In a child process: writer 0 puts its file in place; the others stay open
// with content written; then `sig` is sent to the process as a whole.
[[noreturn]] void WriteAndSignal(const fs::path& dir, TemporaryKind kind, int sig) {
  std::atomic<int> open{0};
  std::vector<std::thread> writers;
  for (int k = 0; k < kWriters; ++k) {
    writers.emplace_back([&, k] {
      OutputFile file((dir / ("out-" + std::to_string(k) + ".bin")).string(), kind);
      std::fputs("content", file.Stream());
      std::fflush(file.Stream());
      if (k == 0) file.Commit();
      ++open;
      pause();  // until the signal ends the process
    });
  }
  while (open < kWriters) std::this_thread::yield();
  kill(getpid(), sig);
  for (std::thread& t : writers) t.join();
  _exit(0);  // not reached
}

struct SignalCase {
  const char* name;
  TemporaryKind kind;
  int sig;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

const SignalCase kCases[] = {
    {"NamedTerm", TemporaryKind::Named, SIGTERM},
    {"NamedInt", TemporaryKind::Named, SIGINT},
    {"NamedHup", TemporaryKind::Named, SIGHUP},
    {"AnonymousTerm", TemporaryKind::AnonymousWherePossible, SIGTERM},
};

class ConcurrentOutputs : public testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("concurrent-outputs"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(ConcurrentOutputs, SignalLeavesOnlyTheFinishedFile) {
  const SignalCase& c = GetParam();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(c.sig, SIG_DFL);
    WriteAndSignal(dir_, c.kind, c.sig);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), c.sig);
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"out-0.bin"});
  EXPECT_EQ(Slurp(dir_ / "out-0.bin"), "content");
}

INSTANTIATE_TEST_SUITE_P(Signals, ConcurrentOutputs, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
