// swivlet-rotate's boxes (--depth, --quad, --rect with each angle convention,
// --warp, --margin): each output against the box painter's plain formula run
// in-process on the same lossless picture, bit for bit, in each sampling
// rule; --info's "box" and "inside"; --depth 0 giving the edge block; and
// every bad box refused with one line, its exit status, and no file left.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "geometry/block_sampling.h"
#include "geometry/box.h"
#include "geometry/box_formats.h"
#include "geometry/box_painter.h"
#include "geometry/raster_surface.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/noise_tool.h"
#include "tests/support/pnm.h"

namespace {

namespace fs = std::filesystem;

// Small enough that several of the boxes below reach past the picture's sides, which brings the
// fill colour into the comparison. CountBoxInside needs the same two numbers.
constexpr int kW = 53, kH = 37;

// Used for the tool's picture and again for the in-process painting, so both start from the same
// pixels.
RasterSurface Noise() { return NoisePicture(kW, kH, 23); }

// Supplies the folder name and the picture that the base template asks of its argument; Run and
// dir_ come from the base.
class BoxTool : public NoiseTool<BoxTool> {
 public:
  static constexpr const char* kFolder = "box-tool";
  static RasterSurface Picture() { return Noise(); }
};

// One box described twice: as the text the tool gets and as the corners, warp and margin it should
// arrive at. Two tests share these rows, so args holds no output name or --info; each test puts
// its own options in front.
struct BoxRun {
  const char* name;
  std::string args;  // the box's options and numbers
  BoxCorners corners;
  BoxWarp warp;
  int margin;
};

// The rows also pin defaults. Without --warp a quad is perspective, while the depth and rect boxes
// are affine; without --angle-convention a rect is read as OpenCv. Rows with negative coordinates
// put -- before the numbers so that -4 or -6 is not taken for an option.
const BoxRun kRuns[] = {
    // Picked right to left, the square below: p0 the second press.
    {"EdgeDepth", "--depth 9 40 10 12 16", EdgeDepthCorners(40, 10, 12, 16, 9), BoxWarp::Affine, 0},
    {"EdgeDepthWithMargin", "--depth 6.5 --margin 3 -- 5 30 -4 2",
     EdgeDepthCorners(5, 30, -4, 2, 6.5), BoxWarp::Affine, 3},
    {"Quad",
     "--quad 3 4 40 8 45 30 6 25",
     {{{3, 4}, {40, 8}, {45, 30}, {6, 25}}},
     BoxWarp::Perspective,
     0},
    {"QuadAffine",
     "--quad --warp affine 3 4 40 8 45 30 6 25",
     {{{3, 4}, {40, 8}, {45, 30}, {6, 25}}},
     BoxWarp::Affine,
     0},
    {"QuadOffTheCorner",
     "--quad --margin 2 -- -6 -5 20.5 -3 18 12.25 -8 9",
     {{{-6, -5}, {20.5, -3}, {18, 12.25}, {-8, 9}}},
     BoxWarp::Perspective,
     2},
    {"RectOpenCv", "--rect 26 18 30 12 -20",
     RectCorners(26, 18, 30, 12, -20, AngleConvention::OpenCv), BoxWarp::Affine, 0},
    {"RectCcwDegrees", "--rect --angle-convention ccw-degrees 26 18 30 12 110",
     RectCorners(26, 18, 30, 12, 110, AngleConvention::CcwDegrees), BoxWarp::Affine, 0},
    {"RectCwRadians", "--rect --angle-convention=cw-radians --margin 1 50 30 22 9 0.7",
     RectCorners(50, 30, 22, 9, 0.7, AngleConvention::CwRadians), BoxWarp::Affine, 1},
};

// Cuts every row's box with the tool in three interpolation rules and repaints it in-process from
// the expected corners, so a wrong reading of the numbers shows up as well as a wrong sample.
TEST_F(BoxTool, EachBoxIsThePlainFormulaBitForBit) {
  const RasterSurface picture = Noise();
  for (const BoxRun& run : kRuns) {
    for (const Interpolation rule :
         {Interpolation::Nearest, Interpolation::Bilinear, Interpolation::Bicubic}) {
      const std::string out = std::string(run.name) + ".ppm";
      // The row's args go last because some contain --, after which -o would be read as one more
      // number.
      const CommandResult r =
          Run("--fill 00FF00 --interpolation " + std::string(InterpolationName(rule)) + " -o " +
              out + " " + run.args);
      ASSERT_EQ(r.status, 0) << run.name << ": " << r.err;
      const PnmImage got = ReadPnm((*dir_ / out).string());
      // Confirms that the row is a box that can be cut before a map is built from it.
      ASSERT_FALSE(BoxFault(run.corners, run.warp, run.margin)) << run.name;
      const BoxMap map = BoxMapOf(run.corners, run.warp, run.margin);
      ASSERT_EQ(got.width, map.OutputWidth()) << run.name;
      ASSERT_EQ(got.height, map.OutputHeight()) << run.name;
      // The sides have just been matched with the map, so the size of the tool's picture is the
      // right size for the expected one.
      std::vector<std::uint32_t> want(got.pixels.size());
      PaintBoxReference(picture.View(), map, {rule, {RgbColour(0, 255, 0), false}}, want.data(),
                        map.OutputWidth());
      ASSERT_EQ(got.pixels, want) << run.name << " " << InterpolationName(rule);
    }
  }
}

// The numbers of a JSON array of numbers following `key`.
std::vector<double> NumbersAfter(const std::string& json, const std::string& key) {
  // The quotes and colon are part of the search, so the key is not found inside a longer name or a
  // value.
  const std::size_t at = json.find("\"" + key + "\": ");
  std::vector<double> numbers;
  // A missing key gives an empty list, which fails the caller's comparison instead of throwing.
  if (at == std::string::npos) return numbers;
  // Cuts from the key to the first closing bracket after its opening one. That suits flat arrays
  // only; a nested list would end at its first inner bracket, which is why the corners are read
  // another way.
  const std::string rest = json.substr(at, json.find(']', json.find("[", at) + 1) - at);
  // The pattern takes in exponents such as 1e-05. It has to be a named object, as the iterator
  // keeps a pointer to it.
  const std::regex number("-?[0-9][0-9.e+-]*");
  // Starting key.size() + 3 characters in skips the two quotes, the key and the colon, 7
  // characters for size, so a digit in a key could not be read as a value.
  for (auto it = std::sregex_iterator(rest.begin() + key.size() + 3, rest.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stod(it->str()));
  }
  return numbers;
}

// Reads the numbers back out of the JSON and compares them with the row's corners and with the map
// built from them, without any tolerance.
TEST_F(BoxTool, InfoGivesCornersSizeMatrixAndInside) {
  for (const BoxRun& run : kRuns) {
    const CommandResult r = Run("--info " + run.args);
    ASSERT_EQ(r.status, 0) << run.name << ": " << r.err;
    const BoxMap map = BoxMapOf(run.corners, run.warp, run.margin);
    const std::size_t corners = r.out.find("\"corners\": [");
    ASSERT_NE(corners, std::string::npos) << r.out;
    const std::regex pair("\\[(-?[0-9][0-9.e+-]*), (-?[0-9][0-9.e+-]*)\\]");
    std::vector<BoxPoint> got;
    // The list ends at the first double bracket, which closes the corners. Without this cut the
    // pair pattern would also match the two numbers of the size.
    const std::string list = r.out.substr(corners, r.out.find("]]", corners) + 2 - corners);
    for (auto it = std::sregex_iterator(list.begin(), list.end(), pair);
         it != std::sregex_iterator(); ++it) {
      got.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str())});
    }
    // Has to hold before the loop below indexes four points.
    ASSERT_EQ(got.size(), 4u) << r.out;
    for (int k = 0; k < 4; ++k) {
      // Written as the shortest text of the double: read back exactly.
      EXPECT_EQ(got[k].x, run.corners[k].x) << run.name << " p" << k;
      EXPECT_EQ(got[k].y, run.corners[k].y) << run.name << " p" << k;
    }
    EXPECT_EQ(NumbersAfter(r.out, "size"),
              (std::vector<double>{double(map.OutputWidth()), double(map.OutputHeight())}))
        << r.out;
    const std::array<double, 9> m = OutputToPicture(map);
    EXPECT_EQ(NumbersAfter(r.out, "matrix"), std::vector<double>(m.begin(), m.end())) << r.out;
    // The closing brace makes the count match in full, so that 12 is not found in 123, and
    // requires it to be the last field.
    EXPECT_NE(r.out.find("\"inside\": " + std::to_string(CountBoxInside(kW, kH, map)) + "}"),
              std::string::npos)
        << r.out;
  }
}

TEST_F(BoxTool, DepthZeroIsTheEdgeBlock) {
  ASSERT_EQ(Run("40 10 12 16 -o edge.ppm").status, 0);
  ASSERT_EQ(Run("--depth 0 40 10 12 16 -o depth0.ppm").status, 0);
  EXPECT_EQ(Slurp(*dir_ / "depth0.ppm"), Slurp(*dir_ / "edge.ppm"));
  const CommandResult info = Run("--depth 0 40 10 12 16 --info");
  // Besides the same pixels, a depth of 0 must give the same report, with no box field in it.
  EXPECT_EQ(info.out, Run("40 10 12 16 --info").out);
  EXPECT_EQ(info.out.find("\"box\""), std::string::npos);
}

// Status 2 goes with misuse of the command line and its pointer to --help; status 1 is for a box
// that was read but cannot be cut. The word nan shows the border: it parses as a number and is
// refused later as a corner, whereas x3 is not a number at all.
TEST_F(BoxTool, BadBoxesGetOneLineAndLeaveNoFile) {
  // In the horizon row the quad narrows from 100 to 10, so the perspective divisor grows from 1 to
  // 10 down a box about 110 pixels high. It reaches zero about 12 pixels above the top, inside the
  // margin of 40. In the last row, 20000 x 6000 is 120 million samples.
  const struct {
    const char* name;
    std::string args;
    int status;
    std::string message;  // after "swivlet-rotate: "
  } cases[] = {
      {"QuadShort", "--quad 1 2 3 4 5 6 7 -o bad.png", 2,
       "--quad takes eight numbers X0 Y0 X1 Y1 X2 Y2 X3 Y3, got 7 (try --help)"},
      {"RectNotANumber", "--rect 1 2 x3 4 5 -o bad.png", 2, "'x3' is not a number (try --help)"},
      {"NegativeDepth", "--depth=-1 1 2 3 4 -o bad.png", 2,
       "--depth takes a number of pixels from 0 up, not '-1' (try --help)"},
      {"DepthWithQuad", "--depth 3 --quad 1 2 3 4 5 6 7 8 -o bad.png", 2,
       "--depth goes with the presses X1 Y1 X2 Y2, not with --quad or --rect (try --help)"},
      {"MarginOnTheEdgeBlock", "--margin 2 1 2 3 4 -o bad.png", 2,
       "--margin is for a box (--depth above 0, --quad or --rect); the edge block has its own "
       "neighbourhood (try --help)"},
      {"UnknownWarp", "--warp bent --quad 1 2 3 4 5 6 7 8 -o bad.png", 2,
       "--warp takes affine or perspective, not 'bent' (try --help)"},
      {"ConventionWithoutRect", "--angle-convention opencv --quad 1 2 3 4 5 6 7 8 -o bad.png", 2,
       "--angle-convention is for --rect and --box-format rect (try --help)"},
      {"TwoBoxes", "--quad --rect 1 2 3 4 5 -o bad.png", 2,
       "--quad and --rect are two boxes; give one (try --help)"},
      {"ZeroArea", "--rect 10 10 0 5 30 -o bad.png", 1, "bad.png: it has zero area"},
      {"CoincidingPresses", "--depth 4 7 7 7 7 -o bad.png", 1, "bad.png: it has zero area"},
      {"NaNCorner", "--quad 1 2 nan 4 5 6 7 8 -o bad.png", 1,
       "bad.png: a corner is not a finite number"},
      {"InfiniteRect", "--rect 1 2 inf 4 5 --info", 1, "box: a corner is not a finite number"},
      {"CounterClockwise", "--quad 0 0 0 10 10 10 10 0 -o bad.png", 1,
       "bad.png: its corners are out of order (clockwise from the top-left)"},
      {"CrossesItself", "--quad 0 0 10 0 0 10 10 10 -o bad.png", 1, "bad.png: its sides cross"},
      {"HorizonCrossesTheOutput", "--quad --margin 40 0 0 100 0 55 100 45 100 -o bad.png", 1,
       "bad.png: its perspective map's horizon crosses the output"},
      {"OverTheLimit", "--rect 0 0 20000 6000 0 -o bad.png", 1,
       "bad.png: box of 20000 x 6000 samples is over the limit of 100 megasamples"},
  };
  for (const auto& c : cases) {
    // The listing is taken anew for each case, so a leftover under any name is noticed, not just
    // bad.png.
    const std::vector<std::string> before = Listing(*dir_);
    const CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.err, "swivlet-rotate: " + c.message + "\n") << c.name;
    // Matters most for the --info row, where a refused box must not leave part of a report behind.
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(Listing(*dir_), before) << c.name;
  }
}

}  // namespace
