// Decoding only the rectangle a block reads gives, pixel for pixel, what the
// whole decode gives there, for every JPEG layout: baseline and progressive;
// 4:2:0, 4:2:2, 4:4:0, 4:4:4 and grey; restart markers; arithmetic coding;
// CMYK and YCCK; sizes that are no multiple of the MCU. The rectangles are
// those of blocks at the corners and borders, small and large, and of
// coinciding presses (nothing read). PNGs likewise, read only down to the
// rectangle's last row unless interlaced. Nothing outside the rectangle is
// written, and a baseline JPEG or a PNG damaged only below the rectangle
// still gives it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "block_fixture.h"
#include "geometry/angle_factors.h"
#include "geometry/block_region.h"
#include "geometry/math_runtime.h"
#include "geometry/press.h"
#include "geometry/rotation.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);
constexpr Colour kUntouched = 0xFF123456u;  // no decoded colour has top bits

// A textured CMYK (or YCCK) JPEG, written with the library itself.
Bytes InkJpeg(int width, int height, J_COLOR_SPACE stored) {
  JpegToWrite p;
  p.width = width;
  p.height = height;
  p.components = 4;
  p.stored = stored;
  std::uint32_t noise = 99;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 4; ++c) {
        noise = noise * 1103515245u + 12345u;
        p.samples.push_back(
            static_cast<std::uint8_t>((x * (5 + c) + y * (3 + 2 * c)) % 200 + (noise >> 26)));
      }
    }
  }
  return WriteJpeg(p);
}

struct Layout {
  const char* name;
  int width, height;
  // Makes the picture's bytes in the folder.
  std::function<Bytes(const fs::path&, int, int)> make;
};
void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

std::function<Bytes(const fs::path&, int, int)> Cjpeg(bool grey, const std::string& options) {
  return [grey, options](const fs::path& dir, int width, int height) {
    return ReadBytes(MakeJpeg(dir, "picture", width, height, grey, options));
  };
}

const Layout kLayouts[] = {
    {"Baseline420", 301, 229, Cjpeg(false, "-sample 2x2")},
    {"Baseline422", 301, 229, Cjpeg(false, "-sample 2x1")},
    {"Baseline440", 301, 229, Cjpeg(false, "-sample 1x2")},
    {"Baseline444", 301, 229, Cjpeg(false, "-sample 1x1")},
    {"BaselineGrey", 301, 229, Cjpeg(true, "")},
    {"Progressive420", 301, 229, Cjpeg(false, "-progressive -sample 2x2")},
    {"Progressive422", 301, 229, Cjpeg(false, "-progressive -sample 2x1")},
    {"Progressive444", 301, 229, Cjpeg(false, "-progressive -sample 1x1")},
    {"ProgressiveGrey", 301, 229, Cjpeg(true, "-progressive")},
    {"RestartEveryRow420", 301, 229, Cjpeg(false, "-restart 1 -sample 2x2")},
    {"RestartEveryFiveMcus422", 301, 229, Cjpeg(false, "-restart 5B -sample 2x1")},
    {"Arithmetic420", 301, 229, Cjpeg(false, "-arithmetic -sample 2x2")},
    {"ArithmeticProgressive420", 301, 229, Cjpeg(false, "-arithmetic -progressive -sample 2x2")},
    {"TinyOddSize420", 19, 13, Cjpeg(false, "-sample 2x2")},
    {"Cmyk", 157, 101, [](const fs::path&, int w, int h) { return InkJpeg(w, h, JCS_CMYK); }},
    {"Ycck", 157, 101, [](const fs::path&, int w, int h) { return InkJpeg(w, h, JCS_YCCK); }},
};

// Presses (column, row from the top) on a W x H picture, by the block's place.
struct Block {
  const char* name;
  int X1, Y1, X2, Y2;
};

std::vector<Block> Blocks(int W, int H) {
  return {
      {"top-left corner", 12, 0, 0, 12},
      {"top-right corner", W - 1, 5, W - 14, 0},
      {"bottom-left corner", 0, H - 8, 9, H - 1},
      {"bottom-right corner", W - 1, H - 1, W - 1, H - 12},
      {"top border", W / 2 + 20, 0, W / 2 - 20, 0},
      {"left border", 0, H / 2 - 15, 0, H / 2 + 15},
      {"small in the middle", W / 2, H / 2, W / 2 + 3, H / 2 + 2},
      {"large, the picture's diagonal", 0, 0, W - 1, H - 1},
      {"coinciding presses", W / 3, H / 3, W / 3, H / 3},
  };
}

PictureRect RectOf(const Block& b, int W, int H) {
  const Rotation r = RotationFromEdge(PointFromPress(b.X1, b.Y1, H), PointFromPress(b.X2, b.Y2, H),
                                      kFactors.radToDeg);
  return BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
}

// Each block's rectangle of the picture, decoded alone, against the whole
// decode: the same pixels inside, nothing written outside.
void ExpectRectanglesAsWhole(const Bytes& picture) {
  RasterPicture whole = ReadPictureBytes(picture);
  const int W = whole.Width(), H = whole.Height();
  const std::vector<Colour>& want = whole.Bitmap().Pixels();
  for (const Block& b : Blocks(W, H)) {
    const PictureRect rect = RectOf(b, W, H);
    EXPECT_EQ(rect.Empty(), std::string(b.name) == "coinciding presses") << b.name;
    std::vector<Colour> got(want.size(), kUntouched);
    PictureReader(picture).ReadRect(WholeRegion(got.data(), W, W, H).Part(rect));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const std::size_t k = static_cast<std::size_t>(y) * W + x;
        const bool inside =
            !rect.Empty() && x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1;
        ASSERT_EQ(got[k], inside ? want[k] : kUntouched)
            << b.name << ": pixel " << x << "," << y << (inside ? " in" : " outside")
            << " the rectangle " << rect.x0 << "," << rect.y0 << " .. " << rect.x1 << ","
            << rect.y1;
      }
    }
  }
}

// A 301 x 229 picture cut in half still gives a rectangle near its top, and
// refuses one reaching the cut, as it refuses the whole.
void ExpectTopOfCutPicture(const Bytes& picture) {
  const Bytes cut(picture.begin(),
                  picture.begin() + static_cast<std::ptrdiff_t>(picture.size() / 2));
  RasterPicture whole = ReadPictureBytes(picture);
  const std::vector<Colour>& want = whole.Bitmap().Pixels();
  const PictureRect top{40, 10, 120, 60};
  std::vector<Colour> got(want.size(), kUntouched);
  PictureReader(cut).ReadRect(WholeRegion(got.data(), 301, 301, 229).Part(top));
  for (int y = top.y0; y <= top.y1; ++y) {
    for (int x = top.x0; x <= top.x1; ++x) ASSERT_EQ(got[y * 301 + x], want[y * 301 + x]);
  }
  EXPECT_THROW(ReadPictureBytes(cut), Exception);
  const PictureRect bottom{40, 200, 120, 228};
  EXPECT_THROW(PictureReader(cut).ReadRect(WholeRegion(got.data(), 301, 301, 229).Part(bottom)),
               Exception);
}

// A fresh folder for the fixtures, and no atan2 reports from coinciding presses.
template <class Param>
class QuietRegionTest : public testing::TestWithParam<Param> {
 protected:
  explicit QuietRegionTest(const char* folder) : folder_(folder) {}
  void SetUp() override {
    dir_ = FreshDirectory(folder_);
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override {
    SetMathErrorReporter(previous_);
    fs::remove_all(dir_);
  }
  fs::path dir_;

 private:
  const char* folder_;
  MathErrorReporter previous_;
};

class RegionDecodeTest : public QuietRegionTest<Layout> {
 protected:
  RegionDecodeTest() : QuietRegionTest("region") {}
};

TEST_P(RegionDecodeTest, RectangleIsTheWholeDecodesThere) {
  const Layout& l = GetParam();
  ExpectRectanglesAsWhole(l.make(dir_, l.width, l.height));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RegionDecodeTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// PNGs: rows only down to the rectangle's last (non-interlaced), or the whole
// picture (interlaced); either way the pixels of the whole decode.
struct PngPicture {
  const char* name;
  std::function<Bytes(const fs::path&)> make;
};
void PrintTo(const PngPicture& p, std::ostream* os) { *os << p.name; }

std::function<Bytes(const fs::path&)> Suite(const char* file) {
  return [file](const fs::path&) { return ReadBytes(fs::path(SWIVLET_PNGSUITE) / file); };
}

// A photographic-like 301 x 229 PNG from the block writer: many IDAT chunks.
Bytes WrittenPng(const fs::path& dir) {
  WriteBlockFile((dir / "written.png").string(), BlockFormat::Png, FixtureBlock(301, 229));
  return ReadBytes(dir / "written.png");
}

const PngPicture kPngPictures[] = {
    {"Grey16", Suite("basn0g16.png")},           {"Rgb16", Suite("basn2c16.png")},
    {"Palette4", Suite("basn3p04.png")},         {"GreyAlpha8", Suite("basn4a08.png")},
    {"RgbAlpha16", Suite("basn6a16.png")},       {"GammaAndTransparency", Suite("ftbbn0g02.png")},
    {"InterlacedRgb16", Suite("ibasn2c16.png")}, {"WrittenManyChunks", WrittenPng},
};

class RegionDecodePngTest : public QuietRegionTest<PngPicture> {
 protected:
  RegionDecodePngTest() : QuietRegionTest("region-png") {}
};

TEST_P(RegionDecodePngTest, RectangleIsTheWholeDecodesThere) {
  ExpectRectanglesAsWhole(GetParam().make(dir_));
}

INSTANTIATE_TEST_SUITE_P(Pictures, RegionDecodePngTest, testing::ValuesIn(kPngPictures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegionDecodePngTest, DamagedBelowTheRectangleStillGivesIt) {
  ExpectTopOfCutPicture(WrittenPng(dir_));
}

TEST_F(RegionDecodeTest, BaselineDamagedBelowTheRectangleStillGivesIt) {
  ExpectTopOfCutPicture(ReadBytes(MakeJpeg(dir_, "picture", 301, 229, false, "-sample 2x2")));
}

}  // namespace
