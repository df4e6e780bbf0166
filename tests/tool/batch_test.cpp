// swivlet-rotate --edges: every block of a batch is, pixel for pixel, what a
// single run with the same presses writes; a failing edge is reported on its
// own line while the others go on; a faulty edge list is a usage error before
// any work; an interrupted batch leaves whole outputs only.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "imaging/read/picture_file.h"
#include "tests/support/command.h"
#include "tests/support/held_pipe.h"
#include "tests/support/pnm.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct BatchEdge {
  const char* name;
  const char* presses;  // X1 Y1 X2 Y2
  bool overLimit;
};

// Presses on the carried picture (199 x 278).
const BatchEdge kEdges[] = {
    {"Ordinary", "20 200 150 40", false},
    {"InitialPoints", "0 258 -20 278", false},
    {"Coinciding", "80 120 80 120", false},
    {"CoincidingOnTheCorner", "0 0 0 0", false},
    {"OverTheLimit", "0 0 0 5000", true},
    {"OffPictureLeft", "-300 -50 -250 -10", false},
    {"OffPictureFar", "5000 5000 5100 5000", false},
    {"AcrossTheCorner", "-20 300 40 250", false},
    {"PictureDiagonal", "0 0 198 277", false},
    {"Ordinary again", "20 200 150 40", false},
    {"Vertical", "100 50 100 150", false},
};

std::string Rotate() { return SWIVLET_ROTATE; }

// The batch is run once for the whole table; each row then checks its block.
class BatchTest : public testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(FreshDirectory("batch"));
    fs::copy_file(SWIVLET_CARRIED_JPEG, *dir_ / "picture.jpg");
    // The list with comments and blank lines between the edges, so list
    // lines and edge numbers differ.
    std::string list = "# edges of the table\n\n";
    for (const BatchEdge& e : kEdges) list += std::string(e.presses) + "   # " + e.name + "\n\n";
    std::ofstream(*dir_ / "edges.txt") << list;
    fs::create_directory(*dir_ / "out");
    batch_ = new CommandResult(RunCommand(
        Rotate() +
            " --picture picture.jpg --edges edges.txt -o 'out/block-%03d.ppm' --start 7 --info",
        *dir_));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
    delete batch_;
  }
  static std::string ListLine(int k) { return std::to_string(3 + 2 * k); }
  static std::string Output(int k) {
    char name[32];
    std::snprintf(name, sizeof name, "out/block-%03d.ppm", k + 7);
    return name;
  }

  static fs::path* dir_;
  static CommandResult* batch_;
};
fs::path* BatchTest::dir_ = nullptr;
CommandResult* BatchTest::batch_ = nullptr;

TEST_P(BatchTest, BlockIsWhatASingleRunWrites) {
  const int k = GetParam();
  const BatchEdge& edge = kEdges[k];
  const fs::path single = *dir_ / ("single-" + std::to_string(k) + ".ppm");
  const CommandResult one = RunCommand(Rotate() + " --picture picture.jpg " + edge.presses +
                                           " -o " + single.filename().string() + " --info",
                                       *dir_);
  EXPECT_EQ(batch_->status, 1) << "the edge over the limit fails the batch";

  // The --info line of this edge: in the list's order, with its line.
  std::vector<std::string> lines;
  std::istringstream out(batch_->out);
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), std::size(kEdges));
  const std::string& info = lines[k];
  EXPECT_EQ(info.rfind("{\"line\": " + ListLine(k) + ", \"output\": \"" + Output(k) + "\", ", 0),
            0u)
      << info;

  if (edge.overLimit) {
    EXPECT_EQ(one.status, 1);
    EXPECT_FALSE(fs::exists(*dir_ / Output(k)));
    const std::string message =
        "block of 10001 x 10001 samples is over the limit of 100 megasamples";
    EXPECT_NE(batch_->err.find("swivlet-rotate: edges.txt:" + ListLine(k) + ": " + message + "\n"),
              std::string::npos)
        << batch_->err;
    EXPECT_NE(info.find("\"inside\": null, \"error\": \"" + message + "\"}"), std::string::npos)
        << info;
    return;
  }
  ASSERT_EQ(one.status, 0) << one.err;
  // The single run's object, braces and all, is the batch's line without its
  // own members.
  std::string members = one.out.substr(1, one.out.size() - 3);
  EXPECT_EQ(info,
            "{\"line\": " + ListLine(k) + ", \"output\": \"" + Output(k) + "\", " + members + "}");

  const PnmImage got = ReadPnm((*dir_ / Output(k)).string());
  const PnmImage want = ReadPnm(single.string());
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  for (std::size_t p = 0; p < want.pixels.size(); ++p) {
    ASSERT_EQ(got.pixels[p], want.pixels[p])
        << "block pixel " << p % want.width << "," << p / want.width;
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, BatchTest, testing::Range(0, static_cast<int>(std::size(kEdges))),
                         [](const auto& info) {
                           std::string name = kEdges[info.param].name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

class BatchFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("batch-files");
    fs::copy_file(SWIVLET_CARRIED_JPEG, dir_ / "picture.jpg");
  }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) { return RunCommand(Rotate() + " " + args, dir_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  // The picture's first and second halves.
  std::string Half(int k) {
    const std::string jpeg = Slurp(dir_ / "picture.jpg");
    return k == 0 ? jpeg.substr(0, jpeg.size() / 2) : jpeg.substr(jpeg.size() / 2);
  }
  fs::path dir_;
};

// Until `file` is there (true), or until the process ends first (false; the
// process is left to be waited for).
bool AppearsWhileRunning(pid_t pid, const fs::path& file) {
  while (!fs::exists(file)) {
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

pid_t Spawn(const std::vector<std::string>& args, const fs::path& dir);

TEST_F(BatchFiles, AnUnwritableOutputInTheMiddleFailsAloneOnItsLine) {
  Write("edges.txt",
        "10 10 60 40\n20 200 150 40\n# the third output's name is taken by a folder\n"
        "0 258 -20 278\n100 50 100 150\n");
  fs::create_directories(dir_ / "out" / "b-2.png");
  const CommandResult r = Run("--picture picture.jpg --edges edges.txt -o out/b-%d.png --info");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "swivlet-rotate: edges.txt:4: out/b-2.png: cannot write: Is a directory\n");
  EXPECT_EQ(Listing(dir_ / "out"),
            (std::vector<std::string>{"b-0.png", "b-1.png", "b-2.png", "b-3.png"}));
  EXPECT_TRUE(fs::is_directory(dir_ / "out" / "b-2.png"));
  // The edges after the failing one are done, and are what single runs write.
  const CommandResult single = Run("--picture picture.jpg 100 50 100 150 -o single.png");
  ASSERT_EQ(single.status, 0);
  EXPECT_EQ(ReadPictureFile((dir_ / "out" / "b-3.png").string()).Width(), 201);
  EXPECT_EQ(Slurp(dir_ / "out" / "b-3.png"), Slurp(dir_ / "single.png"));
  EXPECT_NE(r.out.find("\"line\": 4, \"output\": \"out/b-2.png\""), std::string::npos);
  EXPECT_NE(r.out.find("\"error\": \"out/b-2.png: cannot write: Is a directory\"}\n{\"line\": 5"),
            std::string::npos)
      << r.out;
}

// The picture arrives in two parts: blocks of the top rows are made while the
// rest is held back, and each is still what a single run writes.
TEST_F(BatchFiles, BlocksMadeWhileThePictureComesAreThoseOfSingleRuns) {
  // Among them, squares centred above the middle whose reach goes below it.
  const char* presses[] = {"20 30 60 10",   "190 0 150 40",  "-10 -10 30 20",  "130 40 70 40",
                           "150 60 60 70",  "40 90 120 100", "100 270 60 260", "0 258 -20 278",
                           "20 200 150 40", "80 120 80 120", "0 0 198 277"};
  std::string list;
  for (const char* p : presses) list += std::string(p) + "\n";
  Write("edges.txt", list);
  HeldPipe fifo(dir_ / "picture.fifo");
  ASSERT_TRUE(fifo.Ready()) << std::strerror(errno);
  const pid_t pid = Spawn(
      {Rotate(), "--picture", "picture.fifo", "--edges", "edges.txt", "-o", "b-%d.ppm"}, dir_);
  ASSERT_GT(pid, 0);
  fifo.Send(Half(0));
  const bool madeEarly = AppearsWhileRunning(pid, dir_ / "b-0.ppm");
  const bool lastEarly = fs::exists(dir_ / "b-10.ppm");
  fifo.Send(Half(1));
  fifo.Close();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(madeEarly) << "a top block from the first half";
  EXPECT_FALSE(lastEarly) << "the diagonal block needs every row";
  for (std::size_t k = 0; k < std::size(presses); ++k) {
    ASSERT_EQ(Run(std::string("--picture picture.jpg ") + presses[k] + " -o single.ppm").status, 0);
    EXPECT_EQ(Slurp(dir_ / ("b-" + std::to_string(k) + ".ppm")), Slurp(dir_ / "single.ppm"))
        << presses[k];
  }
}

// A picture that breaks off: the batch ends with the picture's message, and
// whatever blocks were made from the rows before the break are whole.
TEST_F(BatchFiles, APictureThatBreaksOffEndsTheBatch) {
  Write("edges.txt", "20 30 60 10\n20 200 150 40\n0 0 198 277\n");
  const std::string jpeg = Slurp(dir_ / "picture.jpg");
  std::ofstream(dir_ / "cut.jpg", std::ios::binary) << jpeg.substr(0, jpeg.size() * 2 / 3);
  const CommandResult r = Run("--picture cut.jpg --edges edges.txt -o b-%d.ppm");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("swivlet-rotate: cut.jpg: Premature end of JPEG file", 0), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "b-2.ppm")) << "needs every row";
  if (fs::exists(dir_ / "b-0.ppm")) {
    ASSERT_EQ(Run("--picture picture.jpg 20 30 60 10 -o single.ppm").status, 0);
    EXPECT_EQ(Slurp(dir_ / "b-0.ppm"), Slurp(dir_ / "single.ppm"));
  }
}

struct ListCase {
  const char* name;
  const char* list;
  const char* message;  // after "swivlet-rotate: "
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

const ListCase kFaultyLists[] = {
    {"MissingField", "1 2 3 4\n5 6 7\n",
     "edges.txt:2: expected four whole numbers X1 Y1 X2 Y2, got 3"},
    {"FieldTooMany", "1 2 3 4 5\n", "edges.txt:1: expected four whole numbers X1 Y1 X2 Y2, got 5"},
    {"NotANumber", "# c\n1 2 x 4\n", "edges.txt:2: 'x' is not a whole number"},
    {"NumberWithUnit", "1 2 3 4px\n", "edges.txt:1: '4px' is not a whole number"},
    {"Fraction", "1.5 2 3 4\n", "edges.txt:1: '1.5' is not a whole number"},
    {"CommaSeparated", "1,2,3,4\n", "edges.txt:1: expected four whole numbers X1 Y1 X2 Y2, got 1"},
    {"OutOfRange", "1 2 3 4\n\n1 2 3 99999999999\n",
     "edges.txt:3: '99999999999' is out of range (presses are whole numbers from -2147483648 to "
     "2147483647)"},
    {"NegativeOutOfRange", "-2147483649 0 0 0\n",
     "edges.txt:1: '-2147483649' is out of range (presses are whole numbers from -2147483648 to "
     "2147483647)"},
    {"FaultAfterManyGoodLines", "1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3 4\n1 2 3\n",
     "edges.txt:5: expected four whole numbers X1 Y1 X2 Y2, got 3"},
    {"EmptyFile", "", "edges.txt: no edge in the list"},
    {"CommentsOnly", "# one\n\n   # two\n\t\n", "edges.txt: no edge in the list"},
};

class FaultyListTest : public testing::TestWithParam<ListCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("faulty-list"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Before any work: the picture named is not even there, and no output appears.
TEST_P(FaultyListTest, IsAUsageErrorNamingTheLine) {
  const ListCase& c = GetParam();
  std::ofstream(dir_ / "edges.txt") << c.list;
  const CommandResult r =
      RunCommand(Rotate() + " --picture missing.jpg --edges edges.txt -o b-%d.png --info", dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("swivlet-rotate: ") + c.message + " (try --help)\n");
  EXPECT_EQ(Listing(dir_), std::vector<std::string>{"edges.txt"});
}

INSTANTIATE_TEST_SUITE_P(Lists, FaultyListTest, testing::ValuesIn(kFaultyLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchFiles, AnEdgeListThatCannotBeReadIsNamed) {
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* list;
    const char* message;
  } rows[] = {
      {"nothing.txt", "swivlet-rotate: nothing.txt: cannot open: No such file or directory\n"},
      {"folder", "swivlet-rotate: folder: cannot read: Is a directory\n"},
      {"/dev/zero", "swivlet-rotate: /dev/zero: edge list over 256 MiB\n"},
  };
  for (const auto& row : rows) {
    const CommandResult r = Run(std::string("--edges ") + row.list + " -o b-%d.png");
    EXPECT_EQ(r.status, 1) << row.list;
    EXPECT_EQ(r.err, row.message);
  }
}

// Started without a shell between and with the signals' default actions, so
// SIGINT is not ignored as it is for a script's background jobs.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  fs::current_path(previous);
  return pid;
}

TEST_F(BatchFiles, InterruptedFinishedOutputsStayAndNoneIsPartial) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    fs::remove(dir_ / "picture.fifo");
    HeldPipe fifo(dir_ / "picture.fifo");
    ASSERT_TRUE(fifo.Ready()) << std::strerror(errno);
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    // Many blocks of the top rows, which the first half of the picture makes,
    // and last a block of every row: the run is under way until the rest of
    // the picture comes, which it never does.
    std::string list;
    for (int k = 0; k < 3999; ++k)
      list += std::to_string(k % 50) + " 20 " + std::to_string(40 + k % 40) + " 30\n";
    list += "0 0 198 277\n";
    Write("edges.txt", list);
    const pid_t pid = Spawn(
        {Rotate(), "--picture", "picture.fifo", "--edges", "edges.txt", "-o", "out/b-%04d.png"},
        dir_);
    ASSERT_GT(pid, 0);
    fifo.Send(Half(0));
    const bool running = AppearsWhileRunning(pid, dir_ / "out" / "b-0000.png") &&
                         AppearsWhileRunning(pid, dir_ / "out" / "b-0001.png");
    kill(pid, sig);
    int status = 0;
    const pid_t ended = waitpid(pid, &status, 0);
    ASSERT_TRUE(running) << "ended before its first two outputs";
    ASSERT_EQ(ended, pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended by the signal, as without a handler";
    EXPECT_EQ(WTERMSIG(status), sig);

    const std::vector<std::string> names = Listing(dir_ / "out");
    ASSERT_GE(names.size(), 2u);
    EXPECT_LT(names.size(), 4000u) << "stopped early";
    for (const std::string& name : names) {
      ASSERT_TRUE(std::regex_match(name, std::regex(R"(b-\d{4}\.png)"))) << name << " left behind";
      const RasterPicture block = ReadPictureFile((dir_ / "out" / name).string());  // whole
      EXPECT_GT(block.Width(), 20);
    }
  }
}

}  // namespace
