// The output file is whole or absent: a signal while its content is being
// written ends the process by that signal and leaves no file and no
// temporary name, in either kind of temporary; a name of 254 bytes works; a
// full disk is "No space left on device", whatever the encoder would say.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imaging/exception.h"
#include "imaging/write/output_file.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

// Puts OutputFile through signals, long names, a missing Commit and a full disk, then lists the
// folder to see what is left. The signal tests fork a child that writes half a file and reports
// over a pipe, so the parent acts at a known moment. The other tests run in this process, once for
// each kind of temporary. Names and WriteZeros serve both groups, and each test case works in a
// folder of its own that TearDown removes.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

// Writes blocks of 64 KiB and a shorter last one: 100,000 bytes go out as 65,536 and 34,464. The
// results of fwrite are ignored on purpose of the tests, which expect the failure to come from
// OutputFile.
void WriteZeros(std::FILE* stream, std::size_t count) {
  const std::vector<char> zeros(64 * 1024);
  for (std::size_t done = 0; done < count; done += zeros.size()) {
    std::fwrite(zeros.data(), 1, std::min(zeros.size(), count - done), stream);
  }
}

struct SignalCase {
  const char* name;
  int signal;
  TemporaryKind kind;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalDuringWrite : public testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory(std::string("signal-") + GetParam().name); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A child process opens the file, writes part of its content and waits; the
// signal comes while the file is open and half written. The file-size limit
// raises SIGXFSZ itself, from inside the child's next write.
TEST_P(SignalDuringWrite, LeavesNothingAndEndsByTheSignal) {
  const SignalCase& c = GetParam();
  // `ready` carries the child's report to the parent, `go` the parent's release to the child. Both
  // must exist before the fork to be shared.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves only through _exit or a signal, so it never returns into GoogleTest or
  // flushes stdio buffers copied from the parent. Codes 2, 3 and 4 tell an exception, a failed
  // report and a failed wait apart.
  if (child == 0) {
    // SIGXFSZ dumps core by default; a limit of zero prevents the core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (c.signal == SIGXFSZ) {
      // The limit is 1 MiB: the first 512 KiB fit under it, and the 4 MiB written after the
      // release cross it.
      const rlimit size{1 << 20, 1 << 20};
      setrlimit(RLIMIT_FSIZE, &size);
    }
    try {
      OutputFile file((dir_ / "block.png").string(), c.kind);
      WriteZeros(file.Stream(), 512 * 1024);
      // Moves the bytes from the stdio buffer to the file before the child reports itself ready.
      std::fflush(file.Stream());
      // The kind asked for is only a preference, so the child reports which one it got.
      const char anonymous = file.Anonymous() ? 'a' : 'n';
      if (write(ready[1], &anonymous, 1) != 1) _exit(3);
      char byte;
      // For the other signals nothing is ever sent here, so the child is still blocked when the
      // signal arrives.
      if (read(go[0], &byte, 1) != 1) _exit(4);
      WriteZeros(file.Stream(), 4 << 20);  // past the size limit
      file.Commit();
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  char kind = 0;
  // Blocks until the child has its file open and flushed; listing the folder or sending the signal
  // earlier would race with it.
  ASSERT_EQ(read(ready[0], &kind, 1), 1);
  const std::vector<std::string> during = Names(dir_);
  if (c.signal == SIGXFSZ) {
    EXPECT_EQ(write(go[1], "g", 1), 1);
  } else {
    kill(child, c.signal);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);

  EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
  // Death by a signal runs no destructors, so a named temporary has to be removed on the signal's
  // own path.
  EXPECT_EQ(Names(dir_), std::vector<std::string>{}) << "nothing is left behind";
  if (c.kind == TemporaryKind::Named) {
    EXPECT_EQ(kind, 'n');
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".swivlet-", 0), 0u) << during[0];
    // The prefix takes 9 characters, which leaves 6 for the part that varies.
    EXPECT_EQ(during[0].size(), 15u) << "a short temporary name";
  } else if (kind == 'a') {
    EXPECT_EQ(during, std::vector<std::string>{}) << "the anonymous file has no name";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalDuringWrite,
    testing::Values(SignalCase{"TermAnonymous", SIGTERM, TemporaryKind::AnonymousWherePossible},
                    SignalCase{"IntAnonymous", SIGINT, TemporaryKind::AnonymousWherePossible},
                    SignalCase{"HupAnonymous", SIGHUP, TemporaryKind::AnonymousWherePossible},
                    SignalCase{"FileSizeAnonymous", SIGXFSZ, TemporaryKind::AnonymousWherePossible},
                    SignalCase{"TermNamed", SIGTERM, TemporaryKind::Named},
                    SignalCase{"IntNamed", SIGINT, TemporaryKind::Named},
                    SignalCase{"HupNamed", SIGHUP, TemporaryKind::Named},
                    SignalCase{"FileSizeNamed", SIGXFSZ, TemporaryKind::Named}),
    [](const auto& info) { return std::string(info.param.name); });

struct KindCase {
  const char* name;
  TemporaryKind kind;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class OutputFileKinds : public testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory(std::string("output-") + GetParam().name); }
  void TearDown() override {
    // Must come before remove_all, since a mount point cannot be removed. MNT_DETACH lets the
    // unmount succeed even while something there is still open.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    fs::remove_all(dir_);
  }
  // A file system of 64 KiB on the folder; false, with the reason, where
  // this machine allows no mounting.
  bool MountSmallDisk(std::string& why) {
    // Mounting normally needs privileges. errno is read straight after the call, before anything
    // else can change it.
    mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) why = std::strerror(errno);
    return mounted_;
  }
  fs::path dir_;
  bool mounted_ = false;
};

TEST_P(OutputFileKinds, NameOf254BytesWorksAndReplacesTheOldFile) {
  // 250 + 4 = 254 bytes, one under Linux's usual limit of 255, so a temporary name made by adding
  // a suffix to the target's would be too long.
  const fs::path target = dir_ / (std::string(250, 'b') + ".ppm");
  // The unnamed stream closes at the end of this statement, so the old content is in place before
  // OutputFile opens.
  std::ofstream(target) << "old";
  OutputFile file(target.string(), GetParam().kind);
  std::fputs("new content", file.Stream());
  file.Commit();
  EXPECT_EQ(Slurp(target), "new content");
  EXPECT_EQ(Names(dir_), std::vector<std::string>{target.filename().string()});
}

TEST_P(OutputFileKinds, UncommittedFileLeavesNothing) {
  {
    // The inner scope destroys the file without Commit before the folder is listed.
    OutputFile file((dir_ / "x.png").string(), GetParam().kind);
    WriteZeros(file.Stream(), 100'000);
  }
  EXPECT_EQ(Names(dir_), std::vector<std::string>{});
}

TEST_P(OutputFileKinds, FullDiskSaysSoEvenWhereTheEncoderSaysOtherwise) {
  std::string why;
  if (!MountSmallDisk(why)) GTEST_SKIP() << "no small tmpfs could be mounted here (" << why << ")";
  for (const bool encoderGivesUp : {false, true}) {
    OutputFile file((dir_ / "x.png").string(), GetParam().kind);
    WriteZeros(file.Stream(), 1 << 20);
    try {
      // Fail is expected to throw with the system's reason in place of the text passed to it.
      if (encoderGivesUp) file.Fail("Write Error");  // as libpng says it
      file.Commit();
      ADD_FAILURE() << "a full disk went unnoticed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "cannot write: No space left on device");
    }
    // `file` is still alive here, so the failure itself must have cleared the name, not the
    // destructor.
    EXPECT_EQ(Names(dir_), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileKinds,
                         testing::Values(KindCase{"Anonymous",
                                                  TemporaryKind::AnonymousWherePossible},
                                         KindCase{"Named", TemporaryKind::Named}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
