// swivlet-rotate paints, pixel for pixel, what "rotate" paints: the block of
// each edge case is compared with the plain per-sample straightening of the
// window's own picture (the carried JPEG after ConvertToBitmap), and --info
// reports the stated centre, N, angle and inside count.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "geometry/angle_factors.h"
#include "geometry/direction.h"
#include "geometry/math_runtime.h"
#include "geometry/press.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "platform/image.h"
#include "tests/support/command.h"
#include "tests/support/pnm.h"

namespace {

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

// The window's picture after start-up.
TImage& WindowPicture() {
  static TImage* image = [] {
    auto* i = new TImage;
    LoadCarriedPicture(i->Picture);
    ConvertToBitmap(*i);
    return i;
  }();
  return *image;
}

struct Presses {
  int X1, Y1, X2, Y2;
  std::string Args() const {
    return std::to_string(X1) + " " + std::to_string(Y1) + " " + std::to_string(X2) + " " +
           std::to_string(Y2);
  }
};

// "rotate" on the window's picture, through its bitmap's canvas, one read per
// sample.
std::vector<Colour> RotateInProcess(const Presses& p, int& side) {
  TImage& image = WindowPicture();
  const FloatPoint first = PointFromPress(p.X1, p.Y1, image.Height());
  const FloatPoint second = PointFromPress(p.X2, p.Y2, image.Height());
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  const Rotation r = RotationFromEdge(first, second, kFactors.radToDeg);
  SetMathErrorReporter(previous);
  side = 2 * r.N + 1;
  RasterSurface block(side, side, 0x00123456);
  DrawRotatedBlockReference(block, image, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
  return block.Pixels();
}

std::string Field(const std::string& json, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex(pattern))) return "(missing)";
  return m[1];
}

struct EdgeCase {
  const char* name;
  Presses presses;
  const char* centre;  // as --info prints it: x, y
  int N;
  const char* angleBits;  // null: not stated
  std::optional<long> inside;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// The foundation's edge cases, as presses on the 278-row picture.
const EdgeCase kCases[] = {
    {"InitialPoints", {0, 258, -20, 278}, "0, 0", 28, "0x4233FFFF", 812},
    {"HorizontalRightToLeft", {150, 100, 50, 100}, "100, 128", 100, "0x00000000", 39999},
    {"HorizontalLeftToRight", {50, 100, 150, 100}, "100, 228", 100, "0x4333FFFF", {}},
    {"VerticalDownward", {100, 50, 100, 150}, "150, 178", 100, "0x42B3FFFF", {}},
    {"DownAndLeft", {10, 168, 40, 138}, "10, 140", 42, "0xC3070000", {}},
    {"NearlyHorizontal", {198, 101, 0, 100}, "98.5, 78.5", 198, "0xBE942853", {}},
    {"PictureDiagonal", {0, 0, 198, 277}, "237.5, 238.5", 340, nullptr, {}},
    {"CoincidingPoints", {80, 120, 80, 120}, "80, 158", 0, "0x7FC00000", 0},
};

class RotateToolTest : public testing::TestWithParam<EdgeCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("rotate"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_P(RotateToolTest, BlockIsWhatRotatePaints) {
  const EdgeCase& c = GetParam();
  const CommandResult r = RunCommand(
      std::string(SWIVLET_ROTATE) + " " + c.presses.Args() + " -o block.ppm --info", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const bool coinciding = c.presses.X1 == c.presses.X2 && c.presses.Y1 == c.presses.Y2;
  EXPECT_EQ(r.err, coinciding ? "atan2: DOMAIN error\n" : "");

  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(r.out, m, std::regex(R"re("centre": \{"x": ([^,]+), "y": ([^}]+)\})re")));
  EXPECT_EQ(m[1].str() + ", " + m[2].str(), c.centre);
  EXPECT_EQ(Field(r.out, R"re("N": (\d+))re"), std::to_string(c.N));
  if (c.angleBits) {
    EXPECT_EQ(Field(r.out, R"re("bits": "(0x[0-9A-F]{8})")re"), c.angleBits);
  }
  if (c.inside) {
    EXPECT_EQ(Field(r.out, R"re("inside": (\d+))re"), std::to_string(*c.inside));
  }

  int side = 0;
  const std::vector<Colour> want = RotateInProcess(c.presses, side);
  ASSERT_EQ(side, 2 * c.N + 1);
  const PnmImage got = ReadPnm((dir_ / "block.ppm").string());
  ASSERT_EQ(got.width, side);
  ASSERT_EQ(got.height, side);
  for (std::size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(got.pixels[k], want[k]) << "block pixel " << k % side << "," << k / side;
  }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, RotateToolTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RotateToolFiles : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDirectory("rotate-files"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(RotateToolFiles, PngOutputAndPictureFilesGiveTheSameBlock) {
  const std::string presses = "20 200 150 40";
  ASSERT_EQ(Run(presses + " -o carried.ppm").status, 0);
  const PnmImage want = ReadPnm((dir_ / "carried.ppm").string());

  // The same block written as PNG, and from the carried JPEG given as a file.
  ASSERT_EQ(Run(presses + " -o carried.png").status, 0);
  std::filesystem::copy_file(SWIVLET_CARRIED_JPEG, dir_ / "picture.jpg");
  ASSERT_EQ(Run("--picture picture.jpg " + presses + " -o from-jpeg.png").status, 0);
  // And from a PNG of the decoded picture.
  RasterPicture decoded = ReadPictureFile(SWIVLET_CARRIED_JPEG);
  WriteBlockFile((dir_ / "picture.png").string(), BlockFormat::Png, decoded.Bitmap());
  ASSERT_EQ(Run("--picture picture.png " + presses + " -o from-png.png").status, 0);

  for (const char* name : {"carried.png", "from-jpeg.png", "from-png.png"}) {
    RasterPicture got = ReadPictureFile((dir_ / name).string());
    EXPECT_EQ(got.Bitmap().Pixels(), want.pixels) << name;
  }
}

TEST_F(RotateToolFiles, JpegDamagedOnlyBelowTheBlockGivesTheBlock) {
  // Only the rows the block reads are decoded, and nothing after them is
  // read: the carried JPEG cut in half still gives a block from its top.
  const std::string presses = "30 10 90 40";
  const std::string jpeg = Slurp(SWIVLET_CARRIED_JPEG);
  std::ofstream(dir_ / "cut.jpg", std::ios::binary).write(jpeg.data(), jpeg.size() / 2);
  std::filesystem::copy_file(SWIVLET_CARRIED_JPEG, dir_ / "whole.jpg");
  const CommandResult cut = Run("--picture cut.jpg " + presses + " -o cut.ppm");
  ASSERT_EQ(cut.status, 0) << cut.err;
  ASSERT_EQ(Run("--picture whole.jpg " + presses + " -o whole.ppm").status, 0);
  EXPECT_EQ(Slurp(dir_ / "cut.ppm"), Slurp(dir_ / "whole.ppm"));
  // A block reaching the cut is refused.
  EXPECT_EQ(Run("--picture cut.jpg 30 200 90 260 -o low.ppm").status, 1);
}

TEST_F(RotateToolFiles, JpegOutputIsTheBlockWithinItsLoss) {
  // The picture's diagonal: the largest block, red corners included.
  const std::string presses = "0 0 198 277";
  ASSERT_EQ(Run(presses + " -o block.ppm").status, 0);
  const PnmImage want = ReadPnm((dir_ / "block.ppm").string());
  ASSERT_EQ(Run(presses + " -o default.jpg").status, 0);
  ASSERT_EQ(Run(presses + " -o q90.JPEG --quality 90").status, 0);
  ASSERT_EQ(Run(presses + " -o q40.jpg --quality 40").status, 0);
  EXPECT_EQ(Slurp(dir_ / "default.jpg"), Slurp(dir_ / "q90.JPEG")) << "quality 90 by default";
  EXPECT_LT(Slurp(dir_ / "q40.jpg").size(), Slurp(dir_ / "default.jpg").size());

  ASSERT_EQ(RunCommand("djpeg -outfile got.ppm default.jpg", dir_).status, 0);
  const PnmImage got = ReadPnm((dir_ / "got.ppm").string());
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  double sum = 0;
  int worst = 0;
  for (std::size_t k = 0; k < want.pixels.size(); ++k) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = std::abs(static_cast<int>(got.pixels[k] >> shift & 0xFF) -
                             static_cast<int>(want.pixels[k] >> shift & 0xFF));
      sum += d;
      worst = std::max(worst, d);
    }
  }
  // Quality 90 at full colour resolution: about a level on average, the red
  // edges kept; a block shifted by a pixel or with swapped channels is far
  // off, and so are red edges at half chroma resolution.
  EXPECT_LT(sum / (3.0 * want.pixels.size()), 2.0);
  EXPECT_LT(worst, 64);
}

TEST_F(RotateToolFiles, DirectionIsWhatTestReports) {
  const struct {
    Presses presses;
    const char* text;
    const char* err;
  } rows[] = {
      {{0, 258, -20, 278}, "45\n", ""},
      {{150, 100, 50, 100}, "0\n", ""},
      {{10, 168, 40, 138}, "-135\n", ""},
      {{80, 120, 80, 120}, "+NAN\n", "atan2: DOMAIN error\n"},
  };
  for (const auto& row : rows) {
    const CommandResult r = Run(row.presses.Args() + " --direction");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, row.text) << row.presses.Args();
    EXPECT_EQ(r.err, row.err);
    const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
    const double inProcess =
        EdgeDirection(PointFromPress(row.presses.X1, row.presses.Y1, 278),
                      PointFromPress(row.presses.X2, row.presses.Y2, 278), kFactors.radToDeg);
    SetMathErrorReporter(previous);
    EXPECT_EQ(r.out, DirectionText(inProcess) + "\n");
  }
}

TEST_F(RotateToolFiles, HelpExplainsTheCommandLine) {
  const CommandResult r = Run("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: swivlet-rotate [--picture FILE] X1 Y1 X2 Y2 -o OUT.png|OUT.ppm", 0),
            0u);
  for (const char* word :
       {"--picture", "--info", "--direction", "megapixels", "Exit status", "OUT.jpg", "--quality",
        "(default 90)", "4:4:4", "damaged only there still gives its block",
        "sRGB by the file's gamma", "laid over white"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  // The scan limit the reader applies is the one the help states.
  const std::string scans = "at most " + std::to_string(kMaxJpegScans) + " scans";
  EXPECT_NE(r.out.find(scans), std::string::npos) << scans;
}

}  // namespace
