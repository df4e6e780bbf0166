// The list of block formats: every name it gives is a format the writer
// takes, by every ending and by the ending's word, in any case; names that
// only look like one are not; and the words that list the endings name them
// all.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "imaging/write/block_format.h"

namespace {

// The cast to unsigned char matters because toupper is undefined for negative values, which a
// plain char can hold.
std::string Upper(std::string_view text) {
  std::string upper;
  for (const char c : text) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

TEST(BlockFormats, EveryEndingAndItsWordAskForTheFormat) {
  ASSERT_EQ(kBlockFormats[0].format, BlockFormat::Png) << "the default comes first";
  const std::string words = BlockEndingsInWords();
  for (const BlockFormatEntry& entry : kBlockFormats) {
    ASSERT_FALSE(entry.endings[0].empty()) << entry.name;
    bool named = false;
    for (const std::string_view ending : entry.endings) {
      // Empty entries in the endings are skipped; for one of them substr(1) below would throw, as
      // it starts past the end.
      if (ending.empty()) continue;
      const std::string e(ending);
      for (const std::string& path : {"block" + e, "/a.b/c" + Upper(e), "%04d" + e}) {
        // The variable starts as a format other than the expected one, Ppm for the Png entry and
        // Png for the others, so the comparison passes only if the call really stored its answer.
        BlockFormat format = entry.format == BlockFormat::Png ? BlockFormat::Ppm : BlockFormat::Png;
        EXPECT_TRUE(BlockFormatOf(path, format)) << path;
        EXPECT_EQ(format, entry.format) << path;
      }
      for (const std::string& word : {e.substr(1), Upper(e.substr(1))}) {
        BlockFormat format = entry.format == BlockFormat::Png ? BlockFormat::Ppm : BlockFormat::Png;
        EXPECT_TRUE(BlockFormatNamed(word, format)) << word;
        EXPECT_EQ(format, entry.format) << word;
      }
      // One match is enough: an entry with several endings need only have its name among them,
      // without the dot.
      named = named || e.substr(1) == entry.name;
      EXPECT_NE(words.find(e), std::string::npos) << e << " in " << words;
    }
    EXPECT_TRUE(named) << entry.name << " is the word of one of its endings";
  }
}

struct NotAFormat {
  const char* name;
  const char* text;
};
void PrintTo(const NotAFormat& c, std::ostream* os) { *os << c.name; }

// Each text is tried both as a path and as a bare word, so it must fail as both: ".png" has no
// file name before its ending, and as a word it still carries the dot.
const NotAFormat kNotFormats[] = {
    {"OtherEnding", "block.gif"},
    {"EndingInTheMiddle", "block.png.txt"},
    {"OnlyAnEnding", ".png"},
    {"NoDot", "blockpng"},
    {"Empty", ""},
};

class NotAFormatTest : public testing::TestWithParam<NotAFormat> {};

TEST_P(NotAFormatTest, AsksForNoFormat) {
  BlockFormat format{};
  EXPECT_FALSE(BlockFormatOf(GetParam().text, format));
  EXPECT_FALSE(BlockFormatNamed(GetParam().text, format));
}

// GoogleTest takes these names as test name suffixes, so they must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, NotAFormatTest, testing::ValuesIn(kNotFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockFormats, EndingsInWords) {
  EXPECT_EQ(BlockEndingsInWords(), ".png, .ppm, .jpg, .jpeg or .webp");
}

}  // namespace
