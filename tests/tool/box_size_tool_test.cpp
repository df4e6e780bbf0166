// swivlet-rotate's size options on boxes, label files and the edge block:
// each output against the box painter's plain routine on the same map, bit for
// bit; the scaled edge block sampling the unscaled block's points; --info's
// size and samples; and every bad size refused with one usage line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/angle_factors.h"
#include "geometry/box.h"
#include "geometry/box_painter.h"
#include "geometry/press.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "geometry/scaled_block.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/noise_tool.h"
#include "tests/support/pnm.h"

namespace {

namespace fs = std::filesystem;

// The height also goes into PointFromPress and ScaledBlockMap below, so the expected edge blocks
// depend on it as well as the picture does.
constexpr int kW = 90, kH = 70;

// The tool's picture and the expected output both come from this call. Giving either side other
// arguments would make the bit for bit comparisons meaningless.
RasterSurface Noise() { return NoisePicture(kW, kH, 31); }

// The class passes itself to its base as the template argument, so kFolder and Picture are
// supplied as static members and not as virtual functions. Run and dir_ in the tests are
// inherited.
class BoxSizeTool : public NoiseTool<BoxSizeTool> {
 public:
  static constexpr const char* kFolder = "box-size-tool";
  static RasterSurface Picture() { return Noise(); }
};

// The plain routine's output on the picture, with a green fill.
std::vector<std::uint32_t> Painted(const BoxMap& map, Interpolation rule) {
  // The local keeps the pixels alive while the painter reads them through View().
  const RasterSurface picture = Noise();
  // Widening the width first makes the product a size_t rather than an int.
  std::vector<std::uint32_t> out(static_cast<std::size_t>(map.OutputWidth()) * map.OutputHeight());
  // The green fill must equal the --fill 00FF00 of the commands, or pixels that sample outside the
  // picture would differ. The last argument is the output width because the rows lie in the vector
  // without gaps.
  PaintBoxReference(picture.View(), map, {rule, {RgbColour(0, 255, 0), false}}, out.data(),
                    map.OutputWidth());
  return out;
}

// The same eight numbers are typed as text in the --quad commands and in labels.txt, so a change
// here has to be made there too.
const BoxCorners kQuad{{{5, 8}, {80, 3}, {84, 40}, {9, 47}}};

// Builds the output request that an options string should lead to. A side that the rule does not
// fix is passed as 0, and a cap of 0 is what the rows without --max-width use. Antialiasing
// defaults to true here because the sized rows expect it without asking; the row at the box's own
// size has to ask with --antialias auto.
BoxOutput Sized(BoxSizeRule rule, std::int64_t w, std::int64_t h, double scale = 1,
                std::int64_t cap = 0, bool antialias = true, bool cv = false) {
  return {.rule = rule,
          .width = w,
          .height = h,
          .maxWidth = cap,
          .scale = scale,
          .antialias = antialias,
          .opencvCorners = cv};
}

// Runs the tool once for each options string and interpolation rule, then has BoxMapOf and Painted
// work out the same output in-process. The map gives the expected size and the painter the
// expected pixels.
TEST_F(BoxSizeTool, EachSizeIsThePlainRoutineBitForBit) {
  using R = BoxSizeRule;
  // In each row the options text and the BoxOutput must describe the same request, since nothing
  // derives one from the other. The margin is stated twice as well: the Width row has --margin 2
  // in its text and 2 in its last field.
  const struct {
    const char* name;
    std::string options;
    BoxOutput output;
    int margin = 0;
  } cases[] = {
      {"Exact", "--size 24x10", Sized(R::Exact, 24, 10)},
      {"ExactStretched", "--size 200x9", Sized(R::Exact, 200, 9)},
      {"Height", "--height 12", Sized(R::Height, 0, 12)},
      {"HeightCapped", "--height 12 --max-width 15", Sized(R::Height, 0, 12, 1, 15)},
      {"Width", "--width 30 --margin 2", Sized(R::Width, 30, 0), 2},
      {"Scale", "--scale 0.3", Sized(R::Scale, 0, 0, 0.3)},
      {"ScaleNotAntialiased", "--scale 0.3 --antialias off", Sized(R::Scale, 0, 0, 0.3, 0, false)},
      {"AntialiasedAtItsOwnSize", "--antialias auto", Sized(R::Own, 0, 0, 1, 0, true)},
      {"OpenCvCorners", "--corners opencv", Sized(R::Own, 0, 0, 1, 0, false, true)},
      {"OpenCvCornersHeight", "--corners opencv --height 9",
       Sized(R::Height, 0, 9, 1, 0, true, true)},
  };
  // Counts the runs whose map takes more than one sample a pixel, so that the test cannot pass
  // with averaging never exercised.
  int averaged = 0;
  for (const auto& c : cases) {
    for (const Interpolation rule : {Interpolation::Nearest, Interpolation::Bilinear}) {
      // Both interpolation rules write to this one name, so the second run replaces the first
      // run's file.
      const std::string out = std::string(c.name) + ".ppm";
      const CommandResult r =
          Run("--fill 00FF00 --interpolation " + std::string(InterpolationName(rule)) + " " +
              c.options + " -o " + out + " --quad 5 8 80 3 84 40 9 47");
      // Stopping here matters: after a failed bilinear run the nearest run's file would still be
      // there to be read.
      ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
      const PnmImage got = ReadPnm((*dir_ / out).string());
      const BoxMap map = BoxMapOf(kQuad, BoxWarp::Perspective, c.margin, c.output);
      averaged += map.samplesX * map.samplesY > 1;
      // The sides are checked before the pixels, so a wrong size is reported as a size and not as
      // a long list of differing pixels.
      ASSERT_EQ(got.width, map.OutputWidth()) << c.name;
      ASSERT_EQ(got.height, map.OutputHeight()) << c.name;
      ASSERT_EQ(got.pixels, Painted(map, rule)) << c.name;
    }
  }
  // The map does not depend on the interpolation rule, so an averaging row counts twice. Eight
  // therefore asks for at least four of the ten rows.
  EXPECT_GE(averaged, 8);
}

TEST_F(BoxSizeTool, LabelFilesTakeTheSizeOptions) {
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // the tool starts.
  std::ofstream(*dir_ / "labels.txt")
      << "5 8 80 3 84 40 9 47 car 0\n10 10 60 10 60 20 10 20 van 1\n";
  const CommandResult r =
      Run("--fill 00FF00 --boxes labels.txt --box-format dota --height 6 --max-width 14 -o "
          "'lab-%d.ppm' --info");
  ASSERT_EQ(r.status, 0) << r.err;
  const BoxCorners second{{{10, 10}, {60, 10}, {60, 20}, {10, 20}}};
  const int widths[] = {12, 14};  // 6 x 75 / 39 rounded; 6 x 50 / 10 over the cap
  int k = 0;
  for (const BoxCorners& corners : {kQuad, second}) {
    const BoxMap map =
        BoxMapOf(corners, BoxWarp::Perspective, 0, Sized(BoxSizeRule::Height, 0, 6, 1, 14));
    // Checks the map itself against widths worked out by hand. Otherwise a wrong size from
    // BoxMapOf could agree with the tool and go unnoticed.
    ASSERT_EQ(map.OutputWidth(), widths[k]);
    // k moves on inside this expression, so the look-up in widths has to come before it.
    const PnmImage got = ReadPnm((*dir_ / ("lab-" + std::to_string(k++) + ".ppm")).string());
    ASSERT_EQ(got.width, map.OutputWidth());
    ASSERT_EQ(got.height, 6);
    // The command names no interpolation, so this also pins nearest as the tool's default.
    EXPECT_EQ(got.pixels, Painted(map, Interpolation::Nearest));
    const std::string size = "\"size\": [" + std::to_string(map.OutputWidth()) + ", 6]";
    const std::string samples =
        "\"samples\": [" + std::to_string(map.samplesX) + ", " + std::to_string(map.samplesY) + "]";
    // Searching for the next key along with the size requires the matrix to follow the size
    // directly.
    EXPECT_NE(r.out.find(size + ", \"matrix\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(samples), std::string::npos) << r.out;
  }
}

// One pair of factors serves both directions: the edge's angle is found with radToDeg and turned
// back with degToRad. Mixing in other factors could shift the expected samples.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

TEST_F(BoxSizeTool, TheScaledEdgeBlockSamplesTheUnscaledBlocksPoints) {
  // Presses 40 30 and 12 44: N = 31, 63 samples a side.
  const FloatPoint first = PointFromPress(40, 30, kH), second = PointFromPress(12, 44, kH);
  const Rotation r = RotationFromEdge(first, second, kFactors.radToDeg);
  ASSERT_EQ(2 * r.N + 1, 63);
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  // The expected side is 63 times the scale, rounded: 31.5 gives 32, 107.1 gives 107 and 6.3 gives
  // 6.
  for (const auto& [scale, side] : {std::pair(0.5, 32), std::pair(1.7, 107), std::pair(0.1, 6)}) {
    const std::string out = "scaled-" + std::to_string(side) + ".ppm";
    // std::to_string writes six decimals, which is enough for these scales to read back as the
    // same doubles that ScaledBlockMap gets. A scale with more digits would reach the tool as
    // another number.
    const std::string args =
        "--fill 00FF00 --interpolation bilinear --scale " + std::to_string(scale);
    ASSERT_EQ(Run(args + " 40 30 12 44 -o " + out).status, 0);
    const PnmImage got = ReadPnm((*dir_ / out).string());
    const BoxMap map = ScaledBlockMap(turn, r.centre.x, r.centre.y, r.N, kH, scale, true);
    ASSERT_EQ(got.width, side);
    ASSERT_EQ(got.height, side);
    ASSERT_EQ(got.pixels, Painted(map, Interpolation::Bilinear)) << scale;
  }
  // A third of the block, one sample a pixel: output pixel (i, j) samples at
  // the block's (3i + 1, 3j + 1), within a level of the unscaled block's pixel.
  ASSERT_EQ(Run("--interpolation bilinear 40 30 12 44 -o whole.ppm").status, 0);
  // The long fraction is there to read as a third as closely as a double can hold it. The centre
  // of output pixel i is then at 3(i + 0.5) - 0.5 = 3i + 1 in the whole block, and turning
  // antialiasing off keeps that as the one point sampled.
  ASSERT_EQ(Run("--interpolation bilinear --scale 0.333333333333333333 --antialias off 40 30 12 "
                "44 -o third.ppm")
                .status,
            0);
  const PnmImage whole = ReadPnm((*dir_ / "whole.ppm").string());
  const PnmImage third = ReadPnm((*dir_ / "third.ppm").string());
  ASSERT_EQ(third.width, 21);
  for (int j = 0; j < 21; ++j) {
    for (int i = 0; i < 21; ++i) {
      // Pixels are stored row by row, 21 to a row in the third and 63 in the whole block. The last
      // i, 20, reads column 61, still inside the row.
      const std::uint32_t a = third.pixels[j * 21 + i],
                          b = whole.pixels[(3 * j + 1) * 63 + 3 * i + 1];
      // Steps through the three colour bytes in the low 24 bits; the top byte is not compared.
      for (int c = 0; c < 24; c += 8) {
        ASSERT_NEAR(int(a >> c & 0xFF), int(b >> c & 0xFF), 1) << i << ", " << j;
      }
    }
  }
  // A scale of 1 is the block as it always is.
  ASSERT_EQ(Run("--scale 1 40 30 12 44 -o one.ppm").status, 0);
  ASSERT_EQ(Run("40 30 12 44 -o plain.ppm").status, 0);
  EXPECT_EQ(Slurp(*dir_ / "one.ppm"), Slurp(*dir_ / "plain.ppm"));
  // At a quarter, 63 x 0.25 = 15.75 rounds to 16 pixels a side, and each pixel averages 4 samples
  // each way. The closing brace in the search text requires the samples to come last.
  const CommandResult info = Run("--scale 0.25 40 30 12 44 --info");
  EXPECT_NE(info.out.find("\"scale\": 0.25, \"size\": [16, 16], \"samples\": [4, 4]}"),
            std::string::npos)
      << info.out;
}

TEST_F(BoxSizeTool, AnEdgeListAtAScaleGivesTheSingleRunsBlocks) {
  // The second edge's block, 2 x 30000 + 1 samples a side at 0.4 (24000), is over the limit
  // even at the scale, and fails alone.
  std::ofstream(*dir_ / "edges.txt") << "40 30 12 44\n0 0 30000 0\n5 60 70 20\n";
  const CommandResult batch =
      Run("--interpolation bicubic --scale 0.4 --edges edges.txt -o 'edge-%d.ppm' --info");
  // One failed edge makes the whole batch exit with 1, although the other two blocks are written.
  EXPECT_EQ(batch.status, 1);
  EXPECT_NE(batch.err.find(
                "edges.txt:2: block of 24000 x 24000 samples is over the limit of 100 megasamples"),
            std::string::npos)
      << batch.err;
  for (const auto& [k, presses] : {std::pair(0, "40 30 12 44"), std::pair(2, "5 60 70 20")}) {
    const std::string single = "single-" + std::to_string(k) + ".ppm";
    const CommandResult one =
        Run(std::string("--interpolation bicubic --scale 0.4 --info -o ") + single + " " + presses);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Slurp(*dir_ / ("edge-" + std::to_string(k) + ".ppm")), Slurp(*dir_ / single));
    // The batch's line is the single run's, after its line number and output.
    const std::string tail = one.out.substr(1);
    // The tail leaves out the first character, because the batch puts its own fields between that
    // character and the rest.
    EXPECT_NE(batch.out.find(tail), std::string::npos) << batch.out << one.out;
  }
  EXPECT_FALSE(fs::exists(*dir_ / "edge-1.ppm"));
}

TEST_F(BoxSizeTool, BadSizesGetOneUsageLine) {
  // The output name is part of the shared ending, so a run that wrongly went ahead would leave the
  // bad.png that the loop looks for.
  const std::string quad = " --quad 5 8 80 3 84 40 9 47 -o bad.png";
  // The messages repeat the value as it was typed, as in 1e9. A height of 100000001 is refused
  // without looking at the box, since even one pixel wide it exceeds 100 million samples.
  const struct {
    std::string args;
    std::string message;  // between "swivlet-rotate: " and " (try --help)"
  } cases[] = {
      {"--size 0x5" + quad,
       "--size takes WIDTHxHEIGHT, two whole numbers of pixels from 1 up, not '0x5'"},
      {"--size=-3x4" + quad,
       "--size takes WIDTHxHEIGHT, two whole numbers of pixels from 1 up, not '-3x4'"},
      {"--size 12" + quad,
       "--size takes WIDTHxHEIGHT, two whole numbers of pixels from 1 up, not '12'"},
      {"--size 20000x20000" + quad,
       "--size 20000x20000 is over the block limit of 100 megasamples"},
      {"--height 0" + quad, "--height takes a whole number of pixels from 1 up, not '0'"},
      {"--width=-2" + quad, "--width takes a whole number of pixels from 1 up, not '-2'"},
      {"--height nan" + quad, "--height takes a whole number of pixels from 1 up, not 'nan'"},
      {"--height 100000001" + quad,
       "--height 100000001 is over the block limit of 100 megasamples"},
      {"--scale nan" + quad, "--scale takes a number above 0, not 'nan'"},
      {"--scale 0" + quad, "--scale takes a number above 0, not '0'"},
      {"--scale=-0.5" + quad, "--scale takes a number above 0, not '-0.5'"},
      {"--scale 1e9" + quad, "--scale 1e9 is over the block limit of 100 megasamples"},
      {"--size 10x10 --height 5" + quad, "--size and --height are two sizes; give one"},
      {"--scale 2 --width 5" + quad, "--width and --scale are two sizes; give one"},
      {"--max-width 5" + quad,
       "--max-width caps the width of a --height box; it goes with --height only"},
      {"--antialias on" + quad, "--antialias takes auto or off, not 'on'"},
      {"--corners cv2" + quad, "--corners takes opencv, not 'cv2'"},
      {"--size 8x8 1 2 30 4 -o bad.png",
       "--size is for a box (--depth above 0, --quad, --rect or --boxes); the edge block takes "
       "--scale"},
      {"--height 5 --edges edges.txt -o 'e%d.png'", "--height is for boxes; --edges takes --scale"},
  };
  for (const auto& c : cases) {
    const CommandResult r = Run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    // Comparing the whole of standard error, not searching in it, is what proves there is a single
    // line.
    EXPECT_EQ(r.err, "swivlet-rotate: " + c.message + " (try --help)\n") << c.args;
    EXPECT_FALSE(fs::exists(*dir_ / "bad.png")) << c.args;
  }
  // Sized beyond the limit by the box's own aspect: a box that cannot be cut.
  const CommandResult r = Run("--height 20000 --quad 0 0 8000 0 8000 1 0 1 -o bad.png");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "swivlet-rotate: bad.png: box of too many x 20000 samples is over the limit of 100 "
            "megasamples\n");
}

}  // namespace
