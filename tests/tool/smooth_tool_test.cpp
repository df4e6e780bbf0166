// swivlet-rotate's --interpolation and --fill: each block against the plain
// double-precision rule on a lossless noise picture (so only the tool's
// decoding of the rectangle it reads stands between them), the fill in every
// format, transparency as alpha, the --info members, and a batch giving the
// single runs' files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "geometry/angle_factors.h"
#include "geometry/block_sample.h"
#include "geometry/block_sampling.h"
#include "geometry/math_runtime.h"
#include "geometry/press.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/noise_tool.h"
#include "tests/support/pnm.h"
#include "tests/support/smooth_reference.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool on a small noise picture and checks the files and text it gives back. An entry of
// the edge table serves twice: Args puts it on the tool's command line, and Rotated gives the
// rotation from which the test works out its own sample positions. SampleAt then decides, pixel by
// pixel, whether the fill or a picture value is expected. The readers bring PNG, PPM and JPEG
// output to comparable colour words. The batch test feeds the same table through a list file and
// compares with single runs.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);
// Noise, the press conversion and SampleAt all use these sizes; they must agree, or the expected
// positions no longer match the picture the tool reads.
constexpr int kW = 41, kH = 29;

// Full-range noise, so that bicubic overshoots and is clamped.
RasterSurface Noise() { return NoisePicture(kW, kH, 17); }

// An 8-bit PNG as RGBA words (0xAABBGGRR); empty on failure.
struct RgbaImage {
  int width = 0, height = 0;
  bool alpha = false;  // the file has an alpha channel
  std::vector<std::uint32_t> pixels;
};

RgbaImage ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbaImage out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  // Must come before the next line, which overwrites the file's own format with the one wanted for
  // the output. After that the flag would be set for every file.
  out.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  // A row stride of 0 means tightly packed rows, which fits one 32-bit word per pixel. The size is
  // set only after this succeeds, so a failed read leaves width and height at 0.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// Names itself as NoiseTool's argument, the form that lets a base class reach statics of the
// derived one, such as kFolder and Picture.
class SmoothTool : public NoiseTool<SmoothTool> {
 public:
  static constexpr const char* kFolder = "smooth-tool";
  static RasterSurface Picture() { return Noise(); }
};

struct Presses {
  const char* name;
  int X1, Y1, X2, Y2;  // picture presses, y down
  std::string Args() const {
    return std::to_string(X1) + " " + std::to_string(Y1) + " " + std::to_string(X2) + " " +
           std::to_string(Y2);
  }
  // Coinciding presses have no direction and raise a math error, so the reporter is replaced by an
  // empty one for this call and then put back. Presses count y downwards, hence the conversion
  // with the picture's height first.
  Rotation Rotated() const {
    const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
    const Rotation r =
        RotationFromEdge(PointFromPress(X1, Y1, kH), PointFromPress(X2, Y2, kH), kFactors.radToDeg);
    SetMathErrorReporter(previous);
    return r;
  }
};

void PrintTo(const Presses& p, std::ostream* os) { *os << p.name; }

// Positions matter: the transparency test takes entry 2 and needs an edge whose block is partly
// off the picture, and the batch test matches output numbers to positions here.
const Presses kPresses[] = {
    {"AxisAligned", 30, 14, 10, 14},        {"FortyFiveDegrees", 28, 6, 14, 20},
    {"AcrossTheLeftBorder", 4, 2, -3, 12},  {"AcrossTheRightBorder", 36, 25, 43, 15},
    {"AcrossTopAndBottom", 20, -3, 22, 31}, {"AroundTheLastCorner", 44, 24, 38, 31},
    {"Coinciding", 12, 12, 12, 12},         {"OffThePicture", 90, 80, 100, 70},
};

using ToolParam = std::tuple<Presses, Interpolation>;
class SmoothToolTest : public SmoothTool, public testing::WithParamInterface<ToolParam> {};

TEST_P(SmoothToolTest, BlockIsThePlainRuleWithinOneAndTheFillOutside) {
  const auto& [presses, rule] = GetParam();
  const std::string name = std::string(presses.name) + ".ppm";
  const CommandResult r = Run(presses.Args() + " -o " + name + " --fill 00FF00 --interpolation " +
                              std::string(InterpolationName(rule)));
  ASSERT_EQ(r.status, 0) << r.err;
  const PnmImage block = ReadPnm((*dir_ / name).string());
  const RasterSurface picture = Noise();
  const Rotation rot = presses.Rotated();
  // The block runs from -N to N both ways. Coinciding presses give N = 0, so a single pixel, and
  // it must be the fill.
  ASSERT_EQ(block.width, 2 * rot.N + 1);
  const BlockTurn turn = TurnOf(rot.angle, kFactors.degToRad);
  for (int row = 0; row < block.height; ++row) {
    for (int column = 0; column < block.width; ++column) {
      const Colour got = block.At(column, row);
      // Row 0 of the image is i = N and column 0 is j = -N. With N = 20, the top left pixel is
      // sample (20, -20) and the bottom right one is (-20, 20).
      const SamplePosition p =
          SampleAt(rot.N - row, column - rot.N, turn, rot.centre.x, rot.centre.y, kW, kH);
      if (!p.inside) {
        ASSERT_EQ(got, RgbColour(0, 255, 0)) << column << "," << row;
        continue;
      }
      for (int channel = 0; channel < 3; ++channel) {
        const auto value = [&](int x, int y) {
          // Red sits in the low byte, so channels 0, 1 and 2 are shifted down by 0, 8 and 16 bits.
          return static_cast<double>(picture.Pixel(x, y) >> (8 * channel) & 0xFF);
        };
        const double want =
            rule == Interpolation::Nearest
                ? value(static_cast<int>(p.sx), static_cast<int>(p.sy))
                : reference::Stored(reference::Smooth(rule, p.sx, p.sy, kW, kH, value), 255.0);
        // Nearest copies a stored pixel, so it must match exactly. The other rules compute a
        // value, which may land one level away, such as 127 for 128.
        ASSERT_LE(std::abs(static_cast<double>(got >> (8 * channel) & 0xFF) - want),
                  rule == Interpolation::Nearest ? 0.0 : 1.0)
            << "sample " << column << "," << row << " channel " << channel;
      }
    }
  }
}

}  // namespace

// Stands outside the unnamed namespace because argument-dependent lookup does not look inside that
// one for a type declared outside it. The overload for Presses can stay inside, next to its type.
void PrintTo(Interpolation rule, std::ostream* os) { *os << InterpolationName(rule); }

namespace {

INSTANTIATE_TEST_SUITE_P(Edges, SmoothToolTest,
                         testing::Combine(testing::ValuesIn(kPresses),
                                          testing::Values(Interpolation::Nearest,
                                                          Interpolation::Bilinear,
                                                          Interpolation::Bicubic)),
                         [](const auto& info) {
                           // GoogleTest needs unique names, and the press name alone would repeat
                           // for each of the three rules.
                           return std::string(std::get<0>(info.param).name) +
                                  std::string(InterpolationName(std::get<1>(info.param)));
                         });

// The same block with a colour fill and with transparency: the colours of
// the inside samples agree, the outside is the colour or (0, 0, 0, 0).
TEST_F(SmoothTool, TransparentPngHasAlphaOnlyInside) {
  const std::string edge = kPresses[2].Args() + " --interpolation bicubic";
  ASSERT_EQ(Run(edge + " -o red.png").status, 0);
  ASSERT_EQ(Run(edge + " --fill transparent -o clear.png").status, 0);
  const RgbaImage red = ReadPng(*dir_ / "red.png"), clear = ReadPng(*dir_ / "clear.png");
  // A colour fill must leave the file without an alpha channel; ReadPng then supplies 255 as the
  // alpha of its pixels.
  ASSERT_FALSE(red.alpha);
  ASSERT_TRUE(clear.alpha);
  ASSERT_EQ(clear.pixels.size(), red.pixels.size());
  const Rotation rot = kPresses[2].Rotated();
  const BlockTurn turn = TurnOf(rot.angle, kFactors.degToRad);
  int outside = 0;
  for (std::size_t k = 0; k < clear.pixels.size(); ++k) {
    const int row = static_cast<int>(k) / clear.width, column = static_cast<int>(k) % clear.width;
    const bool inside =
        SampleAt(rot.N - row, column - rot.N, turn, rot.centre.x, rot.centre.y, kW, kH).inside;
    outside += !inside;
    // Whole words are compared, so inside samples must be opaque as well as equal in colour, and
    // outside ones must have zero colour as well as zero alpha.
    ASSERT_EQ(clear.pixels[k], inside ? red.pixels[k] : 0u) << column << "," << row;
    if (!inside) {
      ASSERT_EQ(red.pixels[k], 0xFF0000FFu) << "red, opaque";
    }
  }
  // Without an outside sample the loop would pass and say nothing about transparency.
  EXPECT_GT(outside, 0);
}

struct FillCase {
  const char* name;
  // Empty leaves the option out, which tests the default. A leading # is quoted because a shell
  // would take it as the start of a comment.
  std::string fill;  // as given on the command line
  const char* output;
  Colour colour;  // of the outside samples
  int tolerance;  // JPEG's loss
};

TEST_F(SmoothTool, FillColourInEveryFormat) {
  const FillCase kFills[] = {
      {"HashedPng", "'#3366cc'", "fill.png", RgbColour(0x33, 0x66, 0xCC), 0},
      {"BarePpm", "3366CC", "fill.ppm", RgbColour(0x33, 0x66, 0xCC), 0},
      {"DefaultPpm", "", "red.ppm", RgbColour(255, 0, 0), 0},
      // The outside corner of a large flat block: JPEG keeps it close.
      {"BareJpeg", "30C060", "fill.jpg", RgbColour(0x30, 0xC0, 0x60), 6},
  };
  for (const FillCase& c : kFills) {
    const std::string fill = c.fill.empty() ? "" : " --fill " + c.fill;
    const CommandResult r = Run("0 0 60 60 -o " + std::string(c.output) + fill);
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
    Colour corner = 0;
    if (std::string(c.output).ends_with(".png")) {
      // The mask drops the alpha byte so the word compares with a Colour. If the PNG could not be
      // read, at(0) throws instead of reading past an empty vector.
      corner = ReadPng(*dir_ / c.output).pixels.at(0) & kColourBits;
    } else if (std::string(c.output).ends_with(".ppm")) {
      corner = ReadPnm((*dir_ / c.output).string()).At(0, 0);
    } else {
      PictureReader jpeg((*dir_ / c.output).string());
      std::vector<Colour> row(jpeg.Width());
      // One row is enough, as the corner is its first pixel.
      jpeg.ReadRows(row.data(), jpeg.Width(), 1);
      corner = row[0];
    }
    for (int channel = 0; channel < 3; ++channel) {
      // With a tolerance of 6, a red of 0x30 (48) may come back as 42 to 54; at 0 it must be
      // exact.
      EXPECT_LE(std::abs(static_cast<int>(corner >> (8 * channel) & 0xFF) -
                         static_cast<int>(c.colour >> (8 * channel) & 0xFF)),
                c.tolerance)
          << c.name << " channel " << channel;
    }
  }
}

TEST_F(SmoothTool, InfoNamesTheRuleAndTheFill) {
  const CommandResult plain = Run("1 2 30 20 --info");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(plain.out.rfind("{\"interpolation\": \"nearest\", \"fill\": \"#FF0000\", "
                            "\"orientation\": 1, \"picture\": {",
                            0),
            0u)
      << plain.out;
  EXPECT_NE(plain.out.find("}, \"page\": 0, \"first\": "), std::string::npos) << plain.out;
  const CommandResult chosen = Run("1 2 30 20 --info --interpolation bilinear --fill abcdef");
  // The fill is given in lower case without a hash, and reported in upper case with one.
  EXPECT_EQ(chosen.out.rfind("{\"interpolation\": \"bilinear\", \"fill\": \"#ABCDEF\", ", 0), 0u)
      << chosen.out;
  const CommandResult clear = Run("1 2 30 20 --info --fill transparent");
  EXPECT_NE(clear.out.find("\"fill\": \"transparent\", "), std::string::npos) << clear.out;
}

TEST_F(SmoothTool, BatchWritesTheSingleRunsFiles) {
  std::vector<std::string> lines;
  std::string list;
  for (const Presses& p : kPresses) {
    // One edge a line, in table order, so that batch-2.png belongs to kPresses[2].
    list += std::to_string(p.X1) + " " + std::to_string(p.Y1) + " " + std::to_string(p.X2) + " " +
            std::to_string(p.Y2) + "\n";
  }
  WriteBytes(*dir_ / "edges.txt", Bytes(list.begin(), list.end()));
  const std::string options = " --interpolation bicubic --fill transparent";
  const CommandResult batch = Run("--edges edges.txt -o batch-%d.png --info" + options);
  ASSERT_EQ(batch.status, 0) << batch.err;
  std::size_t line = 0;
  for (std::size_t k = 0; k < std::size(kPresses); ++k) {
    const std::string single = "single-" + std::to_string(k) + ".png";
    ASSERT_EQ(Run(kPresses[k].Args() + " -o " + single + options).status, 0);
    // Compares file bytes, so the encoding must agree as well as the pixels.
    EXPECT_EQ(Slurp(*dir_ / ("batch-" + std::to_string(k) + ".png")), Slurp(*dir_ / single))
        << kPresses[k].name;
    // Cuts out the info line for this edge; the next search starts one past its newline, keeping
    // lines and edges in step.
    const std::size_t end = batch.out.find('\n', line);
    const std::string info = batch.out.substr(line, end - line);
    EXPECT_NE(info.find("\"interpolation\": \"bicubic\", \"fill\": \"transparent\""),
              std::string::npos)
        << info;
    line = end + 1;
  }
}

}  // namespace
