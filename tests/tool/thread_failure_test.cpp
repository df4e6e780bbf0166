// swivlet-rotate run in the test's own process on a system that cannot start
// threads (a thread starter that always throws, as std::thread does when the
// system is out of threads): a single run ends with one line on stderr and
// status 1, leaving no output file; a batch makes every block on its own
// thread, the same blocks as with threads.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "geometry/thread_start.h"
#include "tests/support/command.h"
#include "tools/swivlet_rotate.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string err;
};

// The run as main would make it, with stderr captured.
RunResult Rotate(std::vector<std::string> args) {
  args.insert(args.begin(), "swivlet-rotate");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStderr();
  const int status = RotateMain(static_cast<int>(args.size()), argv.data());
  return {status, testing::internal::GetCapturedStderr()};
}

class NoThreads : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("no-threads");
    previous_ = SetThreadStarter([this](std::function<void()>) -> std::thread {
      ++asked_;
      throw std::system_error(EAGAIN, std::generic_category());
    });
  }
  void TearDown() override {
    SetThreadStarter(previous_);
    fs::remove_all(dir_);
  }
  // Nothing to show where the run asked for no thread (one processor).
  void SkipWithoutThreads() {
    if (asked_ == 0) GTEST_SKIP() << "the run started no thread on this machine";
  }
  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  ThreadStarter previous_;
  int asked_ = 0;
};

TEST_F(NoThreads, SingleRunSaysSoOnOneLineAndLeavesNoFile) {
  const std::string out = In("out.png");
  const RunResult r = Rotate({"0", "0", "198", "277", "-o", out});
  SkipWithoutThreads();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "swivlet-rotate: " + out + ": cannot start a thread: " + std::strerror(EAGAIN) + "\n");
  EXPECT_TRUE(Listing(dir_).empty());
}

TEST_F(NoThreads, BatchMakesEveryBlockOnItsOwnThread) {
  std::ofstream(dir_ / "edges.txt") << "0 0 198 277\n20 200 150 40\n100 50 100 150\n";
  const RunResult r = Rotate({"--edges", In("edges.txt"), "-o", In("no-threads-%d.ppm")});
  SkipWithoutThreads();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  SetThreadStarter(previous_);
  const RunResult threaded = Rotate({"--edges", In("edges.txt"), "-o", In("threads-%d.ppm")});
  ASSERT_EQ(threaded.status, 0);
  for (int k = 0; k < 3; ++k) {
    const std::string made = Slurp(In("no-threads-" + std::to_string(k) + ".ppm"));
    EXPECT_FALSE(made.empty()) << k;
    EXPECT_TRUE(made == Slurp(In("threads-" + std::to_string(k) + ".ppm"))) << k;
  }
}

}  // namespace
