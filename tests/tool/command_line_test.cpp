// swivlet-rotate's command-line manners: the GNU option forms all give the
// block the plain form gives, misuse is a usage error with its own line, the
// block and the picture pass through standard streams unchanged, and the
// progress line shows on a terminal only.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <string_view>

#include "tests/support/command.h"
#include "tests/support/held_pipe.h"

namespace {

namespace fs = std::filesystem;

// The path of the tool comes from the build as a macro. Returning a std::string lets callers join
// arguments to it with +.
std::string Rotate() { return SWIVLET_ROTATE; }

// Gives each test a fresh directory holding a picture and a two-line edge list, and removes it
// afterwards. Commands run with that directory as their second argument, so the plain file names
// in them are the ones File reads back.
class CommandLine : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("command-line");
    // The same JPEG that the tool carries, under a plain name. That is why the forms with
    // --picture picture.jpg can be held to a block cut with no --picture at all.
    fs::copy_file(SWIVLET_CARRIED_JPEG, dir_ / "picture.jpg");
    // The second edge starts at a negative column, so edge lists are tested with a minus sign too.
    // The stream is a temporary and closes here, before any command reads the file.
    std::ofstream(dir_ / "edges.txt") << "20 200 150 40\n-20 200 150 40\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) { return RunCommand(Rotate() + " " + args, dir_); }
  std::string File(const std::string& name) { return Slurp(dir_ / name); }
  fs::path dir_;
};

struct FormCase {
  const char* name;
  const char* args;
  const char* usageError;  // null: writes out.ppm, the block of -20 200 150 40
};
// GoogleTest finds this through the argument's namespace and prints the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

const FormCase kForms[] = {
    {"PlainForm", "-20 200 150 40 -o out.ppm", nullptr},
    {"OutputLongWithSpace", "--output out.ppm -20 200 150 40", nullptr},
    {"OutputLongWithEquals", "--output=out.ppm -20 200 150 40", nullptr},
    {"OutputShortAttached", "-oout.ppm -20 200 150 40", nullptr},
    {"DoubleDashBeforeNegativePresses", "-o out.ppm -- -20 200 150 40", nullptr},
    {"PictureWithEquals", "--picture=picture.jpg -o out.ppm -- -20 200 150 40", nullptr},
    {"PictureWithSpace", "-20 200 --picture picture.jpg 150 40 -o out.ppm", nullptr},
    {"Quiet", "-q -20 200 150 40 --output=out.ppm", nullptr},
    {"RepeatedOutput", "-o a.ppm --output=b.ppm -20 200 150 40",
     "--output is given more than once"},
    {"RepeatedShortOutput", "-o a.ppm -o b.ppm -20 200 150 40", "-o is given more than once"},
    {"RepeatedPicture", "--picture a.jpg --picture=b.jpg 1 2 3 4 -o a.ppm",
     "--picture is given more than once"},
    {"RepeatedFlag", "--info 1 2 3 4 --info", "--info is given more than once"},
    {"FlagWithValue", "--info=yes 1 2 3 4", "--info takes no value"},
    {"EmptyValue", "--picture= 1 2 3 4 -o a.ppm", "--picture needs a value"},
    {"OptionAfterDoubleDash", "-- -20 200 150 40 -o out.ppm",
     "expected four whole numbers X1 Y1 X2 Y2, got 6"},
    {"UnknownLongOption", "--colour=red 1 2 3 4 -o a.ppm", "unknown option '--colour=red'"},
    {"PressOutOfRange", "1 2 3 4294967296 -o a.ppm",
     "'4294967296' is out of range (presses are whole numbers from -2147483648 to 2147483647)"},
    {"FormatWithAFile", "--format ppm -o a.png 1 2 3 4",
     "--format is for -o - only; a file's name ends in the format it gets"},
    {"FormatUnknown", "-o - --format gif 1 2 3 4",
     "--format 'gif' is not one this tool writes (png, ppm, jpeg, webp)"},
    {"StandardOutputTwice", "-o - --info 1 2 3 4",
     "-o - and --info would both write to standard output"},
    {"StartWithoutEdges", "--start 3 1 2 3 4 -o a.ppm",
     "--start numbers the outputs of --edges only"},
    {"StartNegative", "--edges edges.txt -o b%d.png --start=-1",
     "--start takes a whole number from 0 up, not '-1'"},
    {"PressesWithEdges", "--edges edges.txt -o b%d.png 1 2 3 4",
     "with --edges the presses come from the edge list; '1' is one too many"},
    {"DirectionWithEdges", "--edges edges.txt --direction",
     "--direction is for one edge, not --edges"},
    {"EdgesToStandardOutput", "--edges edges.txt -o -",
     "with --edges, -o takes a name pattern such as block-%04d.png, not -"},
    {"BothFromStandardInput", "--picture - --edges - -o b%d.png",
     "--picture - and --edges - cannot both read standard input"},
    {"PatternWithoutField", "--edges edges.txt -o b.png",
     "'b.png': with --edges the output is a name pattern with a number field, such as "
     "block-%04d.png"},
    {"PatternWithTwoFields", "--edges edges.txt -o b%d-%03d.png",
     "'b%d-%03d.png': the name pattern has more than one number field"},
    {"PatternWithPrintfField", "--edges edges.txt -o b%s.png",
     "'b%s.png': '%s' is not a number field; use %d, %0Nd (N up to 20) or %% for a percent sign"},
    {"PatternWithUnpaddedWidth", "--edges edges.txt -o b%5d.png",
     "'b%5d.png': '%5' is not a number field; use %d, %0Nd (N up to 20) or %% for a percent sign"},
    {"PatternOfOtherKind", "--edges edges.txt -o b%d.gif",
     "'b%d.gif': the output must end in .png, .ppm, .jpg, .jpeg or .webp"},
    {"QualityForPpm", "-o - --format ppm --quality 80 1 2 3 4",
     "--quality is for JPEG or WebP output (-o OUT.jpg, OUT.webp)"},
    {"QualityForAPngPattern", "--edges edges.txt -o b%d.png --quality=80",
     "--quality is for JPEG or WebP output (-o OUT.jpg, OUT.webp)"},
    {"EdgesWithNothingToDo", "--edges edges.txt", "nothing to do: give -o PATTERN or --info"},
};

// Joins the fixture's directory and helpers to the parameter that TEST_P needs.
class FormTest : public CommandLine, public testing::WithParamInterface<FormCase> {};

// A row takes one of two paths: with a usageError the run must fail with that exact line, and
// without one its output must equal the plain form's.
TEST_P(FormTest, GivesThePlainFormsBlockOrItsUsageError) {
  const FormCase& c = GetParam();
  const CommandResult r = Run(c.args);
  if (c.usageError) {
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("swivlet-rotate: ") + c.usageError + " (try --help)\n");
    // These are the names under which several of the refused rows would have written their first
    // output.
    EXPECT_FALSE(fs::exists(dir_ / "a.ppm") || fs::exists(dir_ / "b0.png"));
    return;
  }
  ASSERT_EQ(r.status, 0) << r.err;
  // The reference is cut again in each test, because every test starts with a new directory.
  ASSERT_EQ(Run("-20 200 150 40 -o reference.ppm").status, 0);
  EXPECT_EQ(File("out.ppm"), File("reference.ppm"));
  // Equality alone would also hold for two empty files, so the size is checked too.
  EXPECT_GT(File("out.ppm").size(), 1000u);
}

// The lambda turns a row's name into the end of the test's name, so a failing form can be run
// alone with a filter.
INSTANTIATE_TEST_SUITE_P(Forms, FormTest, testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes one block to a file and to standard output and compares the bytes, so anything else
// printed on standard output would show as a difference.
TEST_F(CommandLine, StandardOutputGetsTheFilesBytes) {
  for (const char* format : {"png", "ppm"}) {
    ASSERT_EQ(Run(std::string("20 200 150 40 -o file.") + format).status, 0);
    const CommandResult named = Run(std::string("--format=") + format + " -o - 20 200 150 40");
    // Runs without --format in both rounds, but is compared in the PNG round only, as that is the
    // default it should match.
    const CommandResult plain = Run("20 200 150 40 -o -");
    ASSERT_EQ(named.status, 0);
    EXPECT_EQ(named.err, "");
    EXPECT_EQ(named.out, File(std::string("file.") + format)) << format;
    if (std::string(format) == "png") {
      EXPECT_EQ(plain.out, named.out) << "PNG by default";
    }
  }
}

TEST_F(CommandLine, StandardInputGivesThePicturesBlock) {
  ASSERT_EQ(Run("--picture picture.jpg 20 200 150 40 -o file.ppm").status, 0);
  // A PNG of another picture: what standard input carries is really used.
  ASSERT_EQ(Run("0 0 198 277 -o other.png").status, 0);
  // The second picture is itself a block cut by the tool. Its own block, read by file name, is the
  // reference for the run through standard input.
  ASSERT_EQ(Run("--picture other.png 20 200 150 40 -o other.ppm").status, 0);

  EXPECT_EQ(Run("--picture - 20 200 150 40 -o stdin.ppm < picture.jpg").status, 0);
  EXPECT_EQ(File("stdin.ppm"), File("file.ppm"));
  EXPECT_EQ(Run("--picture=- 20 200 150 40 -o stdin-png.ppm < other.png").status, 0);
  EXPECT_EQ(File("stdin-png.ppm"), File("other.ppm"));
  // Makes the checks above mean something: picture.jpg is the tool's carried picture, so a tool
  // that ignored standard input would still pass with it. It could not also give this different
  // block.
  EXPECT_NE(File("other.ppm"), File("file.ppm"));

  // Both streams at once: picture in, block out.
  const CommandResult piped = Run("--picture - -o - --format ppm 20 200 150 40 < picture.jpg");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, File("file.ppm"));

  // Reading /dev/null ends at once with no bytes. The message names standard input where a file
  // name would stand.
  const CommandResult empty = Run("--picture - 20 200 150 40 -o none.ppm < /dev/null");
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "swivlet-rotate: standard input: empty file, not a picture\n");
}

TEST_F(CommandLine, EdgesFromStandardInputAndPictureFromStandardInput) {
  // The run with both inputs read from files is the reference for the two runs that take one of
  // them from standard input.
  ASSERT_EQ(Run("--picture picture.jpg --edges edges.txt -o file-%d.ppm").status, 0);
  const CommandResult edgesIn = Run("--picture picture.jpg --edges - -o in-%d.ppm < edges.txt");
  EXPECT_EQ(edgesIn.status, 0) << edgesIn.err;
  const CommandResult pictureIn = Run("--picture - --edges edges.txt -o pic-%d.ppm < picture.jpg");
  EXPECT_EQ(pictureIn.status, 0) << pictureIn.err;
  for (const char* k : {"0", "1"}) {
    EXPECT_EQ(File(std::string("in-") + k + ".ppm"), File(std::string("file-") + k + ".ppm"));
    EXPECT_EQ(File(std::string("pic-") + k + ".ppm"), File(std::string("file-") + k + ".ppm"));
  }
  // A JPEG given as the edge list must fail at its first line. The check is on the start of the
  // message, since what follows depends on the bytes; rfind with position 0 matches at the
  // beginning or not at all.
  const CommandResult faulty = Run("--edges - -o x-%d.ppm < picture.jpg");
  EXPECT_EQ(faulty.status, 2);
  EXPECT_EQ(faulty.err.rfind("swivlet-rotate: standard input:1: ", 0), 0u) << faulty.err;
}

TEST_F(CommandLine, PatternFieldsAndStart) {
  // In the name, %% becomes one percent sign and %05d pads to five digits, so the two edges
  // counted from 98 give 100%-00098 and 100%-00099.
  ASSERT_EQ(Run("--edges edges.txt -o '100%%-%05d.ppm' --start=98").status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "100%-00098.ppm"));
  EXPECT_TRUE(fs::exists(dir_ / "100%-00099.ppm"));
  // Without padding the number simply grows, from 9 to 10 across the change in digits.
  ASSERT_EQ(Run("--edges edges.txt -o 'plain-%d.ppm' --start 9").status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "plain-9.ppm"));
  EXPECT_TRUE(fs::exists(dir_ / "plain-10.ppm"));
}

TEST_F(CommandLine, VersionAndHelp) {
  const CommandResult version = Run("--version");
  EXPECT_EQ(version.status, 0);
  // regex_match has to cover the whole output, so an extra line or word would fail, while the
  // version numbers themselves are left open.
  EXPECT_TRUE(std::regex_match(version.out, std::regex("swivlet-rotate \\d+\\.\\d+\\.\\d+\n")))
      << version.out;

  const CommandResult help = Run("--help");
  EXPECT_EQ(help.status, 0);
  // How rows are counted, with the carried picture's example, checked here
  // against what --info does.
  EXPECT_NE(help.out.find("row 240 comes back as y 38"), std::string::npos) << help.out;
  const CommandResult info = Run("10 240 50 240 --info");
  EXPECT_NE(info.out.find("\"first\": {\"x\": 10, \"y\": 38}"), std::string::npos) << info.out;
}

// The progress line, seen through a terminal made by script(1).
class Progress : public CommandLine {
 protected:
  // The base has to run first, as it creates the directory that the list is written to.
  void SetUp() override {
    CommandLine::SetUp();
    std::string list;
    // The 400 lines are what the count pattern below and the last file name, b-399.png, rely on.
    // Columns repeat after 150 lines, which does no harm as outputs are named by position.
    for (int k = 0; k < 400; ++k)
      list += std::to_string(k % 150) + " 250 " + std::to_string(k % 150 + 60) + " 200\n";
    std::ofstream(dir_ / "many.txt") << list;
  }
  // Builds a shell command that runs the tool under script(1): -q leaves out its own messages, -e
  // passes on the tool's exit status, and the record goes to /dev/null. The delay of 0 is set in
  // the environment, which the tool inherits. The inner command stands in double quotes, so
  // neither argument may contain one.
  static std::string OnTerminal(const std::string& picture, const std::string& args) {
    return "SWIVLET_PROGRESS_DELAY_MS=0 script -qec \"" + Rotate() + " --picture " + picture +
           " --edges many.txt -o b-%03d.png " + args + "\" /dev/null";
  }
};

// The picture comes through a pipe that the test holds half sent until the
// terminal shows a count, so the batch is still under way whenever the line
// is drawn, however fast the machine is.
TEST_F(Progress, RewritesOneLineOnATerminalAndClearsIt) {
  // GTEST_SKIP leaves the test at once, so nothing after it runs without script.
  if (RunCommand("command -v script", dir_).status != 0)
    GTEST_SKIP() << "script(1) is not installed";
  HeldPipe fifo(dir_ / "picture.fifo");
  ASSERT_TRUE(fifo.Ready()) << std::strerror(errno);
  // The output has to be read while the tool is still running, hence popen. It starts in the
  // test's own directory, which is why the command changes directory first.
  const std::string command = "cd '" + dir_.string() + "' && " + OnTerminal("picture.fifo", "");
  FILE* terminal = popen(command.c_str(), "r");
  ASSERT_NE(terminal, nullptr);
  const std::string jpeg = File("picture.jpg");
  // With half a picture the tool cannot finish decoding, so it stays busy until the rest is sent
  // below.
  fifo.Send(std::string_view(jpeg).substr(0, jpeg.size() / 2));
  // The time left is optional, as it may be absent early in a batch. The escape at the end clears
  // the rest of the line, so a shorter text leaves nothing of a longer one behind.
  const std::regex count("\\d+ of 400 edges, [0-9.]+/s(, \\d+:\\d\\d left)?\x1b\\[K");
  std::string out;
  char chunk[4096];
  ssize_t got = 0;
  bool counted = false;
  // Uses read because the progress line has no newline, and a call that waits for a full line
  // would not return. The loop also ends when the output does, so a tool that stops early leads to
  // a failed check and not to a hang.
  while (!counted && (got = read(fileno(terminal), chunk, sizeof chunk)) > 0) {
    out.append(chunk, static_cast<std::size_t>(got));
    // Searches everything received so far, since one read may end in the middle of a line.
    counted = std::regex_search(out, count);
  }
  fifo.Send(std::string_view(jpeg).substr(jpeg.size() / 2));
  // The sending end has to close before the loop below. A reader still waiting for more picture
  // would keep the terminal open, and that loop would not end.
  fifo.Close();
  // Reads to the end before pclose, so the tool can write all it has and the last clearing of the
  // line is in the text.
  while ((got = read(fileno(terminal), chunk, sizeof chunk)) > 0)
    out.append(chunk, static_cast<std::size_t>(got));
  const int status = pclose(terminal);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_TRUE(counted) << out;
  EXPECT_NE(out.find("\rswivlet-rotate: "), std::string::npos) << out;
  EXPECT_EQ(out.find('\n'), std::string::npos) << "one line, rewritten";
  // Guards the next line: with fewer than four characters the subtraction would wrap and substr
  // would throw.
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.substr(out.size() - 4), "\r\x1b[K") << "cleared at the end";
  EXPECT_TRUE(fs::exists(dir_ / "b-399.png"));
}

TEST_F(Progress, NoneWhenQuietOrNotATerminal) {
  if (RunCommand("command -v script", dir_).status != 0)
    GTEST_SKIP() << "script(1) is not installed";
  // script copies to its own output whatever reaches the terminal, from either stream. An empty
  // result therefore shows that --quiet drew nothing at all.
  const CommandResult quiet = RunCommand(OnTerminal("picture.jpg", "--quiet"), dir_);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  // Here standard error is captured and not a terminal. The delay of 0 is kept so that silence
  // cannot be put down to a batch too short for the line to appear.
  const CommandResult piped = RunCommand(
      "SWIVLET_PROGRESS_DELAY_MS=0 " + Rotate() + " --edges edges.txt -o p-%d.png", dir_);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
}

}  // namespace
