// swivlet-rotate --boxes: each list format's outputs byte for byte what the
// single runs of the same boxes write, DOTA labels cut into folders by their
// category (headers skipped, difficult boxes cut), YOLO-OBB corners scaled
// to the picture, a box that cannot be cut failing its own line while the
// others are made, and malformed lists refused before any work.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/raster_surface.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

// Runs the rotate tool on box lists and checks exit status, messages and the files left behind.
// The fixture gives each test a fresh folder holding one small generated picture; a test writes
// its list there, runs the tool in that folder and reads the results back. Correct cuts are judged
// against single runs of the same tool, not against stored pictures. Since the folder is compared
// by its full listing in several tests, a stray file in it makes them fail.
constexpr int kW = 64, kH = 48;

class BoxBatch : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("box-batch");
    RasterSurface picture(kW, kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Red and green together differ for each pixel, so a cut shifted by a single pixel shows.
        // They stay within a byte (63 * 4 = 252, 47 * 5 = 235), while x * y can reach 2961 and is
        // masked.
        picture.SetPixel(x, y, RgbColour(x * 4, y * 5, (x * y) & 0xFF));
      }
    }
    WriteBlockFile((dir_ / "p.png").string(), BlockFormat::Png, picture);
  }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " --picture p.png " + args, dir_);
  }
  // The stream is a temporary, closed at the end of the statement, so the list is complete on disk
  // before the next Run. An older file of the same name is replaced.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
  }
  fs::path dir_;
};

// 17 significant digits bring a double back exactly, so a single run gets the same corner that the
// scaled batch label stands for.
std::string Exact(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

TEST_F(BoxBatch, EachFormatGivesTheSingleRunsFiles) {
  // The numbers of a single run come last, after "--", so that a negative one is not taken for an
  // option. The yolo-obb row scales by hand: x 0.6875 * 64 = 44 and y 0.625 * 48 = 30.
  const struct {
    const char* format;
    std::string options;  // for the batch and the single runs alike
    std::string list;
    std::vector<std::string> singles;  // each line's single run
  } cases[] = {
      {"edge-depth",
       "--margin 2",
       "40 10 12 16 9\n# a comment\n\n5 30 -4 2 6.5\n",
       {"--depth 9 -- 40 10 12 16", "--depth 6.5 -- 5 30 -4 2"}},
      {"quad",
       "--warp affine",
       "3 4 40 8 45 30 6 25\n-6 -5 20.5 -3 18 12.25 -8 9\n",
       {"--quad -- 3 4 40 8 45 30 6 25", "--quad -- -6 -5 20.5 -3 18 12.25 -8 9"}},
      {"quad", "", "3 4 40 8 45 30 6 25\n", {"--quad -- 3 4 40 8 45 30 6 25"}},
      {"rect",
       "--angle-convention ccw-degrees",
       "26 18 30 12 110\n50 30 22 9 -7\n",
       {"--rect -- 26 18 30 12 110", "--rect -- 50 30 22 9 -7"}},
      {"dota",
       "",
       "imagesource:GoogleEarth\ngsd:0.146\n3 4 40 8 45 30 6 25 plane 0\n"
       "10 10 30 10 30 20 10 20 ship 1\n",
       {"--quad -- 3 4 40 8 45 30 6 25", "--quad -- 10 10 30 10 30 20 10 20"}},
      {"yolo-obb",
       "",
       "2 0.25 0.125 0.75 0.25 0.6875 0.75 0.125 0.625\n",
       {"--quad -- " + Exact(0.25 * kW) + " " + Exact(0.125 * kH) + " " + Exact(0.75 * kW) + " " +
        Exact(0.25 * kH) + " " + Exact(0.6875 * kW) + " " + Exact(0.75 * kH) + " " +
        Exact(0.125 * kW) + " " + Exact(0.625 * kH)}},
  };
  for (const auto& c : cases) {
    // Two rules over six cases make twelve passes, which reuse the same file names.
    for (const char* rule : {"nearest", "bicubic"}) {
      const std::string what = std::string(c.format) + " " + c.options + " " + rule;
      const std::string options = c.options + " --interpolation " + rule;
      Write("list.txt", c.list);
      // Numbering starts at 3, so box k must land in batch-(3 + k).ppm; for the edge-depth list,
      // the comment and the blank line between its boxes take no number.
      const CommandResult batch = Run("--boxes list.txt --box-format " + std::string(c.format) +
                                      " " + options + " -o batch-%d.ppm --start 3");
      ASSERT_EQ(batch.status, 0) << what << ": " << batch.err;
      for (std::size_t k = 0; k < c.singles.size(); ++k) {
        const std::string single = "single-" + std::to_string(k) + ".ppm";
        const CommandResult r = Run(options + " -o " + single + " " + c.singles[k]);
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        const std::string made = Slurp(dir_ / ("batch-" + std::to_string(3 + k) + ".ppm"));
        // Two empty results would compare equal, so emptiness is ruled out before the comparison.
        EXPECT_FALSE(made.empty()) << what << " box " << k;
        EXPECT_EQ(made, Slurp(dir_ / single)) << what << " box " << k;
      }
    }
  }
}

TEST_F(BoxBatch, DotaLabelsGoIntoFoldersByCategory) {
  Write("labels.txt",
        "imagesource:GoogleEarth\ngsd:0.146343590398\n"
        "3 4 20 4 20 12 3 12 plane 0\n"
        "30 5 50 5 50 25 30 25 storage-tank 1\n"
        "5 30 25 30 25 40 5 40 plane 1\n");
  const CommandResult r = Run("--boxes labels.txt --box-format dota -o 'by-class/%c/%02d.png'");
  ASSERT_EQ(r.status, 0) << r.err;
  // The listing names folders as well as the files in them, so an extra category folder would show
  // too.
  EXPECT_EQ(Listing(dir_ / "by-class"),
            (std::vector<std::string>{"plane", "plane/00.png", "plane/02.png", "storage-tank",
                                      "storage-tank/01.png"}));
}

TEST_F(BoxBatch, ABoxThatCannotBeCutFailsItsLineAlone) {
  // "nan" reads as a number, so the third line passes as a list and fails as a box. A word such as
  // "x25" would instead refuse the whole list.
  Write("list.txt",
        "3 4 40 8 45 30 6 25\n"
        "0 0 0 10 10 10 10 0\n"  // counter-clockwise
        "1 2 nan 4 5 6 7 8\n"
        "10 10 30 10 30 20 10 20\n");
  const CommandResult r = Run("--boxes list.txt --box-format quad -o out-%d.png --info");
  // Status 1 means some boxes failed while the rest were cut; a list refused as a whole gives 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "swivlet-rotate: list.txt:2: its corners are out of order (clockwise from the "
            "top-left)\nswivlet-rotate: list.txt:3: a corner is not a finite number\n");
  // Failed boxes keep their numbers, so the outputs are 0 and 3 with a gap, and a file's number
  // still leads back to its box.
  EXPECT_EQ(Listing(dir_),
            (std::vector<std::string>{"list.txt", "out-0.png", "out-3.png", "p.png"}));
  // One --info line a box, in the list's order, the failed ones saying why.
  std::vector<std::string> lines;
  // Each newline is cut off with its line, so a final one does not add an empty line to the count.
  for (std::size_t at = 0; at < r.out.size();) {
    const std::size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_NE(lines[1].find("\"line\": 2, \"output\": \"out-1.png\""), std::string::npos);
  EXPECT_NE(lines[1].find("\"box\": null, \"inside\": null, \"error\": \"its corners"),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[3].find("\"box\": {\"corners\": [[10, 10], [30, 10], [30, 20], [10, 20]]"),
            std::string::npos)
      << lines[3];
}

TEST_F(BoxBatch, BoxesThatCannotBeCutAreReportedInTheListsOrder) {
  // Uncuttable boxes among boxes to cut, on as many threads as there are
  // processors: their lines keep the list's order whichever thread is first.
  std::string list, want;
  // Every third line can be cut, giving 20 good boxes spread among 40 bad ones, so work that takes
  // time lies between the failures to be reported.
  for (int line = 1; line <= 60; ++line) {
    if (line % 3 == 0) {
      list += "10 10 30 10 30 20 10 20\n";
    } else {
      list += "0 0 0 10 10 10 10 0\n";  // counter-clockwise
      want += "swivlet-rotate: list.txt:" + std::to_string(line) +
              ": its corners are out of order (clockwise from the top-left)\n";
    }
  }
  Write("list.txt", list);
  const CommandResult r = Run("--boxes list.txt --box-format quad -o out-%d.png");
  EXPECT_EQ(r.status, 1);
  // The whole text is compared, so a swapped, missing or doubled line fails the test.
  EXPECT_EQ(r.err, want);
}

TEST_F(BoxBatch, MalformedListsAreUsageErrorsBeforeAnyWork) {
  // The first rows hold faults in the list, named with their line, or with the file alone when it
  // has no box. The rows from CategoryOfAQuad on give a list that is fine with options that do not
  // fit, and their messages name no line.
  const struct {
    const char* name;
    std::string list;
    std::string args;
    std::string message;  // after "swivlet-rotate: "
  } cases[] = {
      {"ShortQuad", "3 4 40 8 45 30 6 25\n1 2 3\n", "--box-format quad -o o%d.png",
       "list.txt:2: expected quad's X0 Y0 X1 Y1 X2 Y2 X3 Y3, got 3 fields"},
      {"NotANumber", "3 4 40 8 45 30 6 x25\n", "--box-format quad -o o%d.png",
       "list.txt:1: 'x25' is not a number"},
      {"DotaWithoutDifficult", "imagesource:x\n3 4 40 8 45 30 6 25 plane\n",
       "--box-format dota -o o%d.png",
       "list.txt:2: expected dota's x1 y1 x2 y2 x3 y3 x4 y4 category difficult, got 9 fields"},
      {"CategoryLeavingTheFolder", "3 4 40 8 45 30 6 25 ../up 0\n",
       "--box-format dota -o '%c/o%d.png'",
       "list.txt:1: the category '../up' cannot name a folder (letters, digits, '.', '_', '+' "
       "and '-', not starting with '.')"},
      {"NegativeClass", "-1 0.1 0.1 0.5 0.1 0.5 0.3 0.1 0.3\n", "--box-format yolo-obb -o o%d.png",
       "list.txt:1: the class '-1' is negative"},
      {"NegativeDepth", "1 2 3 4 -2\n", "--box-format edge-depth -o o%d.png",
       "list.txt:1: the depth '-2' is not a number from 0 up"},
      {"Empty", "# nothing\n", "--box-format rect -o o%d.png", "list.txt: no box in the list"},
      {"CategoryOfAQuad", "3 4 40 8 45 30 6 25\n", "--box-format quad -o '%c-%d.png'",
       "%c names a label's category: --box-format dota or yolo-obb"},
      {"NoFormat", "3 4 40 8 45 30 6 25\n", "-o o%d.png",
       "--boxes needs --box-format edge-depth|quad|rect|dota|yolo-obb"},
      {"UnknownFormat", "3 4 40 8 45 30 6 25\n", "--box-format coco -o o%d.png",
       "--box-format takes edge-depth|quad|rect|dota|yolo-obb, not 'coco'"},
      {"EdgesToo", "3 4 40 8 45 30 6 25\n", "--box-format quad --edges list.txt -o o%d.png",
       "--edges and --boxes: give one list"},
  };
  // The rows share one folder and each overwrites list.txt, so an output made by one row would
  // also fail the listing of those after it.
  for (const auto& c : cases) {
    Write("list.txt", c.list);
    const CommandResult r = Run("--boxes list.txt " + c.args);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, "swivlet-rotate: " + c.message + " (try --help)\n") << c.name;
    // In ShortQuad the first line is a good box and the fault is on the second, so a missing
    // o0.png shows that the list is read to its end before cutting starts.
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"list.txt", "p.png"})) << c.name;
  }
}

}  // namespace

namespace {

// "%%c" is a percent sign and a c, not a category field.
TEST_F(BoxBatch, APercentSignBeforeCIsNoCategory) {
  // The quad format refuses a real %c, as the CategoryOfAQuad row shows, so a zero status here
  // already proves that the pair was read as a plain percent sign.
  Write("list.txt", "3 4 40 8 45 30 6 25\n");
  const CommandResult r = Run("--boxes list.txt --box-format quad -o 'x%%c-%d.png'");
  ASSERT_EQ(r.status, 0) << r.err;
  // In the name, %% has become one percent sign and the c is kept, while %d is still filled in
  // with 0.
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"list.txt", "p.png", "x%c-0.png"}));
}

}  // namespace
