// A picture's embedded RGB profile comes through into the blocks that
// swivlet-rotate writes (PNG iCCP, JPEG APP2), single and --edges alike, byte
// for byte, where the block's pixels are the picture's own values; a profile
// of another colour space, or a picture whose pixels the reader converts,
// gives blocks without one (a PNG block then says sRGB, as untagged ones do).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

Bytes Jpeg(int components, J_COLOR_SPACE stored) {
  JpegToWrite p;
  p.width = 40;
  p.height = 30;
  p.components = components;
  p.stored = stored;
  for (int k = 0; k < p.width * p.height * components; ++k)
    p.samples.push_back(static_cast<std::uint8_t>(k * 13 % 251));
  return WriteJpeg(p);
}

// An RGB PNG with no colour chunk of its own.
Bytes Png() {
  const fs::path dir = FreshDirectory("profile-png");
  RasterSurface surface(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) surface.SetPixel(x, y, RgbColour(x * 6, y * 8, x + y));
  WriteBlockFile((dir / "p.png").string(), BlockFormat::Png, surface);
  const std::string text = Slurp(dir / "p.png");
  fs::remove_all(dir);
  return WithoutPngChunk(Bytes(text.begin(), text.end()), "sRGB");
}

TagBytes Gamma(std::uint32_t value) {
  TagBytes g;
  PutNumber(g, value, 4, true);
  return g;
}

const TagBytes kRgb = TestProfile("RGB ");

struct ProfileCase {
  const char* name;
  std::function<Bytes()> picture;
  bool carried;
};

const ProfileCase kCases[] = {
    {"colour_jpeg", [] { return WithJpegProfile(Jpeg(3, JCS_YCbCr), kRgb); }, true},
    {"rgb_stored_jpeg", [] { return WithJpegProfile(Jpeg(3, JCS_RGB), kRgb); }, true},
    {"rgb_png", [] { return WithPngProfile(Png(), kRgb); }, true},
    {"png_of_srgb_gamma",
     [] { return WithPngChunk(WithPngProfile(Png(), kRgb), "gAMA", Gamma(45455)); }, true},
    {"grey_profile_jpeg", [] { return WithJpegProfile(Jpeg(3, JCS_YCbCr), TestProfile("GRAY")); },
     false},
    {"cmyk_profile_png", [] { return WithPngProfile(Png(), TestProfile("CMYK")); }, false},
    {"grey_jpeg", [] { return WithJpegProfile(Jpeg(1, JCS_GRAYSCALE), kRgb); }, false},
    {"cmyk_jpeg", [] { return WithJpegProfile(Jpeg(4, JCS_CMYK), kRgb); }, false},
    {"png_with_transparency",
     [] {
       return WithPngChunk(WithPngProfile(Png(), kRgb), "tRNS", {0, 0, 0, 0, 0, 0});
     },
     false},
    {"png_of_other_gamma",
     [] { return WithPngChunk(WithPngProfile(Png(), kRgb), "gAMA", Gamma(100000)); }, false},
    {"damaged_iccp",
     [] {
       return WithPngChunk(Png(), "iCCP", {'x', 0, 0, 1, 2, 3});
     },
     false},
};

class ProfileRuns : public testing::TestWithParam<ProfileCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("rotate-profile"); }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  }
  fs::path dir_;
};

TEST_P(ProfileRuns, BlocksCarryTheRgbProfileOfUnconvertedPixelsOnly) {
  const Bytes picture = GetParam().picture();
  std::ofstream(dir_ / "picture", std::ios::binary)
      .write(reinterpret_cast<const char*>(picture.data()),
             static_cast<std::streamsize>(picture.size()));
  std::ofstream(dir_ / "edges.txt") << "3 4 20 9\n";
  ASSERT_EQ(Run("--picture picture 3 4 20 9 -o single.png").status, 0);
  ASSERT_EQ(Run("--picture picture 3 4 20 9 -o single.jpg").status, 0);
  ASSERT_EQ(Run("--picture picture --edges edges.txt -o batch%d.png").status, 0);
  ASSERT_EQ(Run("--picture picture --edges edges.txt -o batch%d.jpg").status, 0);
  const TagBytes none;
  for (const char* name : {"single.png", "single.jpg", "batch0.png", "batch0.jpg"}) {
    const PictureReader block((dir_ / name).string());
    EXPECT_EQ(block.IccProfile(), GetParam().carried ? kRgb : none) << name;
  }
  // A PNG block holds one colour chunk: the profile, or sRGB without one.
  const std::string png = Slurp(dir_ / "single.png");
  EXPECT_EQ(png.find("iCCP") != std::string::npos, GetParam().carried);
  EXPECT_EQ(png.find("sRGB") != std::string::npos, !GetParam().carried);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ProfileRuns, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProfileCase>& info) {
                           return info.param.name;
                         });

}  // namespace
