// The manual pages read without formatting faults and name every option that
// --help names; --help, the manual page and docs/pictures.md state the limits the
// tool applies; the bash completion offers those options, picture files after
// --picture and the formats after --format, driven in bash through its
// completion function as bash itself calls it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <utility>

#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_format.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

// The long options --help names.
std::set<std::string> HelpOptions(const fs::path& dir) {
  // Only standard output is searched, so an option named just on standard error would not be in
  // the set.
  const CommandResult help = RunCommand(std::string(SWIVLET_ROTATE) + " --help", dir);
  std::set<std::string> options;
  // Lower-case letters and inner hyphens make up a name, so "--max-megapixels=1e3" gives
  // "--max-megapixels" and a closing bracket or comma ends the match. The set folds repeated
  // mentions into one.
  const std::regex option("--[a-z]+(-[a-z]+)*");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

class Docs : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDirectory("docs"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Docs, ManualPagesShowWithoutFaults) {
  // A machine without man skips the test instead of failing it, since the fault would not be in
  // the pages.
  if (RunCommand("command -v man", dir_).status != 0)
    GTEST_SKIP() << "man is not installed (man-db)";
  for (const char* page : {"swivlet.1", "swivlet-rotate.1"}) {
    const std::string path = std::string(SWIVLET_MAN_DIR) + "/" + page;
    // -l formats the file at this path instead of searching the installed pages, and MANWIDTH
    // fixes the width so that the result does not depend on the terminal. --warnings sends the
    // formatter's complaints to stderr, which must then be empty.
    const CommandResult r = RunCommand("MANWIDTH=80 man --warnings -l '" + path + "'", dir_);
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page << ": faults";
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
    EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos) << page;
  }
}

TEST_F(Docs, RotatePageNamesEveryOptionOfHelp) {
  if (RunCommand("command -v man", dir_).status != 0)
    GTEST_SKIP() << "man is not installed (man-db)";
  // The formatted page is searched, not its source, where a hyphen may be written as an escape and
  // a plain search for "--quiet" would miss it.
  const CommandResult page = RunCommand(
      "MANWIDTH=80 man -l '" + std::string(SWIVLET_MAN_DIR) + "/swivlet-rotate.1'", dir_);
  const std::set<std::string> options = HelpOptions(dir_);
  // With an empty set the loop below would check nothing and still pass, so a --help that failed
  // has to stop the test here.
  ASSERT_GE(options.size(), 10u);
  for (const std::string& option : options) {
    EXPECT_NE(page.out.find(option), std::string::npos) << option;
  }
}

// Each format of the writer's list, with each of its endings: in the usage
// line (its usual ending), in the formats --help lists, in the manual page,
// and among the completion's words after --format.
TEST_F(Docs, HelpPageAndCompletionNameEveryFormat) {
  const CommandResult help = RunCommand(std::string(SWIVLET_ROTATE) + " --help", dir_);
  // The usage is the text before the first blank line, so an ending that stands only further down
  // does not count.
  const std::string usage = help.out.substr(0, help.out.find("\n\n"));
  const std::string page = Slurp(fs::path(SWIVLET_MAN_DIR) / "swivlet-rotate.1");
  // The command passes through two shells. The outer one strips the backslashes, so the inner bash
  // expands COMPREPLY after the function has filled it. COMP_CWORD is 4 because the words count
  // from 0 and the empty one after --format is the fifth.
  const CommandResult completion = RunCommand(
      std::string("bash -c \"source '") + SWIVLET_COMPLETION +
          "'; COMP_WORDS=(swivlet-rotate -o - --format ''); COMP_CWORD=4; _swivlet_rotate; "
          "printf '%s\\n' \\\"\\${COMPREPLY[@]}\\\"\"",
      dir_);
  for (const BlockFormatEntry& entry : kBlockFormats) {
    const std::string name(entry.name);
    EXPECT_NE(usage.find("OUT" + std::string(entry.endings[0])), std::string::npos) << name;
    // The line break, two spaces and trailing space pin the name to the start of its own line. A
    // miss ends the test, as the position is used to cut out the line.
    const std::size_t line = help.out.find("\n  " + name + " ");
    ASSERT_NE(line, std::string::npos) << name << "'s line in the formats of --help";
    // `line` is the position of the line break before the entry. With breaks at 10 and 30 this
    // takes 19 characters from 11, leaving both breaks out.
    const std::string text = help.out.substr(line + 1, help.out.find('\n', line + 1) - line - 1);
    EXPECT_NE(page.find(name), std::string::npos) << name << " in the manual page";
    for (const std::string_view ending : entry.endings) {
      // An empty ending would turn the first search below into one for a single space, which
      // proves nothing.
      if (ending.empty()) continue;
      EXPECT_NE(text.find(std::string(ending) + " "), std::string::npos) << text;
      EXPECT_NE(page.find(std::string(ending)), std::string::npos)
          << ending << " in the manual page";
    }
    EXPECT_NE(completion.out.find(name + "\n"), std::string::npos) << name << " in\n"
                                                                   << completion.out;
  }
}

// The text with every run of white space (line breaks included) one space.
std::string OneLine(const std::string& text) {
  // Wrapped text may break between a number and its unit; "100" and "megapixels" on two lines
  // become "100 megapixels", which the limits' pattern can match.
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST_F(Docs, HelpPageAndPicturesPageStateTheLimitsApplied) {
  // The limits come from the constants the code is built with, so changing one fails this test
  // until the three texts follow. Pixels and samples are divided down to millions: 100000000 is
  // looked for as 100.
  const std::pair<std::int64_t, const char*> limits[] = {
      {kMaxPicturePixels / 1'000'000, "megapixels"},
      {kMaxPictureSide, "pixels a side"},
      {kMaxJpegScans, "scans"},
      {kMaxBlockSamples / 1'000'000, "megasamples"},
  };
  const std::pair<const char*, std::string> texts[] = {
      {"--help", RunCommand(std::string(SWIVLET_ROTATE) + " --help", dir_).out},
      {"swivlet-rotate.1", Slurp(std::string(SWIVLET_MAN_DIR) + "/swivlet-rotate.1")},
      {"docs/pictures.md", Slurp(SWIVLET_PICTURES_PAGE)},
  };
  for (const auto& [name, raw] : texts) {
    const std::string text = OneLine(raw);
    for (const auto& [value, unit] : limits) {
      // Each number right before the unit has to be the limit itself. A text that also said "1.5
      // megapixels" would match at "5 megapixels" and fail.
      const std::regex stated(std::string("(\\d+) ") + unit);
      int count = 0;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), stated);
           it != std::sregex_iterator(); ++it, ++count) {
        EXPECT_EQ((*it)[1].str(), std::to_string(value)) << name << ": " << it->str();
      }
      // The loop passes when it finds nothing, so the count makes sure that the limit is stated at
      // all.
      EXPECT_GE(count, 1) << name << " states no limit in " << unit;
    }
  }
}

struct CompletionCase {
  const char* name;
  const char* words;    // COMP_WORDS as bash words; the last is being completed
  const char* offered;  // COMPREPLY, sorted, one per line
};
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

// The words are pasted into a bash array, so '' stands for an empty word. "--picture = ''" is how
// bash splits the option at its equals sign; "--picture=b" covers the unsplit form.
const CompletionCase kCompletions[] = {
    {"LongOptionPrefix", "swivlet-rotate --pi", "--picture\n"},
    {"OptionsAfterPresses", "swivlet-rotate 1 2 3 4 --qu", "--quad\n--quality\n--quiet\n"},
    {"PicturesAndFoldersAfterPicture", "swivlet-rotate --picture ''",
     "A.JPEG\nb.png\nc.jpg\nfolder\n"},
    {"PicturesWithPrefix", "swivlet-rotate -o x.png --picture c", "c.jpg\n"},
    {"PictureAfterEquals", "swivlet-rotate --picture = ''", "A.JPEG\nb.png\nc.jpg\nfolder\n"},
    {"PictureInOneWord", "swivlet-rotate --picture=b", "b.png\n"},
    {"AnyFileAfterEdges", "swivlet-rotate --edges e", "edges.txt\n"},
    {"Formats", "swivlet-rotate -o - --format ''", "jpeg\npng\nppm\nwebp\n"},
    {"Interpolations", "swivlet-rotate 1 2 3 4 --interpolation=b", "bicubic\nbilinear\n"},
    {"NothingAfterFill", "swivlet-rotate 1 2 3 4 --fill ''", ""},
    {"NothingForANegativePress", "swivlet-rotate 1 -2", ""},
};

// Deriving from Docs reuses its folder, and WithParamInterface adds the parameter that TEST_P
// needs.
class CompletionTest : public Docs, public testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, Offers) {
  const CompletionCase& c = GetParam();
  // The text files must stay out of the offers after --picture, while A.JPEG shows that an
  // upper-case ending counts. script.sh joins them below, so a case that offers any file needs a
  // prefix that leaves it out.
  for (const char* name : {"c.jpg", "b.png", "A.JPEG", "notes.txt", "edges.txt"})
    std::ofstream(dir_ / name);
  fs::create_directory(dir_ / "folder");
  // The index of the last word is the word count less one: two words give 1. Sorting in the C
  // locale puts A.JPEG before b.png on every machine.
  const std::string script = std::string("source '") + SWIVLET_COMPLETION + "'; COMP_WORDS=(" +
                             c.words +
                             "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _swivlet_rotate; "
                             "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
  // Reading the script from a file spares it a second level of quoting. The lambda runs while the
  // arguments are evaluated, so the script is written and closed before the command starts.
  const CommandResult r = RunCommand("bash -c \"$(cat script.sh)\"", [&] {
    std::ofstream(dir_ / "script.sh") << script;
    return dir_;
  }());
  EXPECT_EQ(r.err, "");
  // printf prints one line break even for an empty COMPREPLY, so a lone break means that nothing
  // was offered.
  std::string offered = r.out == "\n" ? "" : r.out;
  EXPECT_EQ(offered, c.offered);
}

INSTANTIATE_TEST_SUITE_P(Words, CompletionTest, testing::ValuesIn(kCompletions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Docs, CompletionOffersEveryOptionOfHelp) {
  const CommandResult r =
      RunCommand(std::string("bash -c \"source '") + SWIVLET_COMPLETION +
                     "'; COMP_WORDS=(swivlet-rotate --); COMP_CWORD=1; "
                     "_swivlet_rotate; printf '%s\\n' \\\"\\${COMPREPLY[@]}\\\"\"",
                 dir_);
  for (const std::string& option : HelpOptions(dir_)) {
    // The line break after the option keeps a longer option from standing in for a shorter one
    // that begins it.
    EXPECT_NE(r.out.find(option + "\n"), std::string::npos) << option << " in\n" << r.out;
  }
  // And bash knows the function as the command's completion.
  const CommandResult bound = RunCommand(
      std::string("bash -c \"source '") + SWIVLET_COMPLETION + "'; complete -p swivlet-rotate\"",
      dir_);
  // complete -p prints the binding as a command, and the whole line is compared, so an added -o
  // setting would fail here too.
  EXPECT_EQ(bound.out, "complete -F _swivlet_rotate swivlet-rotate\n");
}

}  // namespace
