// The window's command line, and the layout it gives a picture: the stored
// layout for the carried size, the same margins around any other.
#include <gtest/gtest.h>

#include "Swivlet0/picture_layout.h"
#include "app/options.h"

namespace {

// One command line and what parsing it must give. When error is set, the fields after it are not
// looked at.
struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  const char* error;  // null: parsed
  bool help, version, guides;
  const char* picture;  // null: none
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class WindowCommandLine : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(WindowCommandLine, Parses) {
  const OptionsCase& c = GetParam();
  if (c.error != nullptr) {
    try {
      ParseWindowOptions(c.args);
      // Reached only if nothing was thrown. FAIL also leaves the test, and WindowUsageError is the
      // one type caught, so any other exception fails the test too.
      FAIL() << "parsed";
    } catch (const WindowUsageError& e) {
      EXPECT_EQ(e.message, c.error);
    }
    return;
  }
  const WindowOptions o = ParseWindowOptions(c.args);
  EXPECT_EQ(o.help, c.help);
  EXPECT_EQ(o.version, c.version);
  EXPECT_EQ(o.guides, c.guides);
  // Whether a picture is named is compared before its name. The condition below tests the optional
  // again, because a failed EXPECT does not stop the test and an empty optional must not be
  // dereferenced.
  EXPECT_EQ(o.picture.has_value(), c.picture != nullptr);
  if (c.picture != nullptr && o.picture) {
    EXPECT_EQ(*o.picture, c.picture);
  }
}

// Order matters in some rows: --help wins over the unknown option after it, and after -- a name
// may begin with a dash. Error texts are compared whole, quotes included.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowCommandLine,
    ::testing::Values(
        OptionsCase{"Nothing", {}, nullptr, false, false, false, nullptr},
        OptionsCase{"Picture", {"a.jpg"}, nullptr, false, false, false, "a.jpg"},
        OptionsCase{
            "GuidesAfterPicture", {"a.png", "--guides"}, nullptr, false, false, true, "a.png"},
        OptionsCase{"Help", {"--help", "--bogus"}, nullptr, true, false, false, nullptr},
        OptionsCase{"Version", {"--version"}, nullptr, false, true, false, nullptr},
        OptionsCase{
            "DashNameAfterEndOfOptions", {"--", "-x.png"}, nullptr, false, false, false, "-x.png"},
        OptionsCase{"StdinIsAName", {"-"}, nullptr, false, false, false, "-"},
        OptionsCase{
            "UnknownOption", {"--bogus"}, "unknown option '--bogus'", false, false, false, nullptr},
        OptionsCase{"QtOptionIsNotOurs",
                    {"-style", "fusion"},
                    "unknown option '-style'",
                    false,
                    false,
                    false,
                    nullptr},
        OptionsCase{"TwoPictures",
                    {"a.png", "b.png"},
                    "one picture at most, got 'a.png' and 'b.png'",
                    false,
                    false,
                    false,
                    nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture's size in pixels and the layout expected for it, written in the table as button top,
// outer width, outer height.
struct LayoutCase {
  const char* name;
  int width, height;
  PictureLayout layout;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutRule : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutRule, MakesRoomForThePicture) {
  const PictureLayout got = LayoutForPicture(GetParam().width, GetParam().height);
  EXPECT_EQ(got.buttonTop, GetParam().layout.buttonTop);
  EXPECT_EQ(got.outerWidth, GetParam().layout.outerWidth);
  EXPECT_EQ(got.outerHeight, GetParam().layout.outerHeight);
}

// Width and height are treated apart, and neither shrinks below the stored layout. Wider adds 500
// - 199 = 301 to 304 for 605, while its 100 rows leave 296 and 369 alone. Large puts the buttons
// at 1 + 2000 + 17 = 2018, and the window becomes 304 + 2801 = 3105 by 369 + 1722 = 2091.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutRule,
    ::testing::Values(LayoutCase{"CarriedSizeIsTheStoredLayout", 199, 278, {296, 304, 369}},
                      LayoutCase{"SmallerKeepsTheStoredLayout", 20, 30, {296, 304, 369}},
                      LayoutCase{"OneRowTallerMovesTheButtonsOne", 199, 279, {297, 304, 370}},
                      LayoutCase{"Wider", 500, 100, {296, 605, 369}},
                      LayoutCase{"Large", 3000, 2000, {2018, 3105, 2091}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
