// A JPEG read smaller by the library's own scaling (a first look at a big
// picture): the size rounds up, the pixels are exactly the library's scaled
// decode (djpeg -scale with the float transform), the picture-size limit is
// the whole picture's; a PNG cannot be scaled and reads whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pnm.h"

namespace {

namespace fs = std::filesystem;

class ScaledRead : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("scaled-read"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Odd sizes: the reduced size is rounded up, as the library does.
TEST_P(ScaledRead, GivesTheLibrarysScaledDecode) {
  const int d = GetParam();
  const fs::path jpeg = MakeJpeg(dir_, "odd", 203, 101, false, "");
  PictureReader reader(jpeg.string());
  ASSERT_TRUE(reader.ScaleDown(d));
  ASSERT_EQ(reader.Width(), (203 + d - 1) / d);
  ASSERT_EQ(reader.Height(), (101 + d - 1) / d);
  std::vector<Colour> got(static_cast<std::size_t>(reader.Width()) * reader.Height());
  reader.ReadRows(got.data(), reader.Width(), reader.Height());
  reader.Finish();

  const CommandResult r = RunCommand(
      "djpeg -dct float -scale 1/" + std::to_string(d) + " -outfile ref.ppm odd.jpg", dir_);
  ASSERT_EQ(r.status, 0) << r.err;
  const PnmImage want = ReadPnm((dir_ / "ref.ppm").string());
  ASSERT_EQ(want.width, reader.Width());
  ASSERT_EQ(want.height, reader.Height());
  for (int y = 0; y < want.height; ++y) {
    for (int x = 0; x < want.width; ++x) {
      ASSERT_EQ(got[static_cast<std::size_t>(y) * want.width + x], want.At(x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Denominators, ScaledRead, testing::Values(2, 4, 8));

// A reduced read decodes the whole picture, whatever its last row: the limit
// counts the whole picture's pixels, and its message names the whole size.
struct ScaledLimitCase {
  const char* name;
  int denominator;
  int lastRow;  // in reduced rows; -1: every row
  std::int64_t maxPixels;
  bool refused;
};
void PrintTo(const ScaledLimitCase& c, std::ostream* os) { *os << c.name; }

const ScaledLimitCase kScaledLimitCases[] = {
    {"WholeAtTheLimit", 8, -1, 64 * 64, false},
    {"WholeOverTheLimit", 8, -1, 64 * 64 - 1, true},
    {"FirstRowOverTheLimit", 2, 0, 64 * 64 - 1, true},
    {"SomeRowsAtTheLimit", 4, 3, 64 * 64, false},
};

class ScaledReadLimits : public testing::TestWithParam<ScaledLimitCase> {};

TEST_P(ScaledReadLimits, CountTheWholePictureNotTheReducedOne) {
  const ScaledLimitCase& c = GetParam();
  const fs::path dir = FreshDirectory("scaled-limit");
  const fs::path jpeg = MakeJpeg(dir, "limit", 64, 64, false, "");
  PictureReader reader(jpeg.string(), PictureLimits{.maxPixels = c.maxPixels});
  ASSERT_TRUE(reader.ScaleDown(c.denominator));
  ASSERT_EQ(reader.Width(), 64 / c.denominator);
  if (c.refused) {
    try {
      reader.Start(c.lastRow);
      ADD_FAILURE() << "read over the limit";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(),
                "the 64 x 64 picture read whole is 4096 pixels to decode, over the "
                "limit of 0.004095 megapixels");
    }
  } else {
    reader.Start(c.lastRow);
    const int rows = c.lastRow < 0 ? reader.Height() : c.lastRow + 1;
    std::vector<Colour> got(static_cast<std::size_t>(reader.Width()) * rows);
    reader.ReadRows(got.data(), reader.Width(), rows);
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaledReadLimits, testing::ValuesIn(kScaledLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScaledReadPng, CannotBeScaledAndReadsWhole) {
  const fs::path dir = FreshDirectory("scaled-png");
  RasterSurface pixels(30, 20);
  pixels.SetPixel(29, 19, RgbColour(1, 2, 3));
  WriteBlockFile((dir / "p.png").string(), BlockFormat::Png, pixels);
  PictureReader reader((dir / "p.png").string());
  EXPECT_FALSE(reader.ScaleDown(4));
  EXPECT_EQ(reader.Width(), 30);
  EXPECT_EQ(reader.Height(), 20);
  std::vector<Colour> got(30 * 20);
  reader.ReadRows(got.data(), 30, 20);
  EXPECT_EQ(got.back(), RgbColour(1, 2, 3));
  fs::remove_all(dir);
}

}  // namespace
