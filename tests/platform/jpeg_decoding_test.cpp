// Decoded pixels, read one by one as the block painter reads them, against what
// libjpeg itself gives with the same settings (djpeg -dct float), for the
// carried picture and fixtures of each kind the decoder meets.
#include <gtest/gtest.h>

#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "platform/image.h"
#include "platform/jpeg_image.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pnm.h"

namespace {

struct Fixture {
  const char* name;
  int width, height;
  bool grey;
  const char* cjpegOptions;  // null: the carried picture
  bool severalScans;
};
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class JpegDecodingTest : public testing::TestWithParam<Fixture> {
 protected:
  static void SetUpTestSuite() { dir_ = FreshDirectory("decoding"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
  static inline std::filesystem::path dir_;
};

PnmImage Reference(const std::filesystem::path& jpeg, const std::string& options) {
  const auto out = jpeg.parent_path() / (jpeg.stem().string() + ".ref");
  const CommandResult r = RunCommand(
      "djpeg " + options + " '" + jpeg.string() + "' > '" + out.string() + "'", jpeg.parent_path());
  if (r.status != 0) throw std::runtime_error("djpeg failed: " + r.err);
  return ReadPnm(out.string());
}

TEST_P(JpegDecodingTest, PixelsReadBackAreTheLibrarysOwn) {
  const Fixture& f = GetParam();
  // djpeg writes beside its input, so the carried asset is read from a copy:
  // the test leaves the source tree as it found it.
  std::filesystem::path jpeg = dir_ / "carried_picture.jpg";
  if (f.cjpegOptions != nullptr) {
    jpeg = MakeJpeg(dir_, f.name, f.width, f.height, f.grey, f.cjpegOptions);
  } else {
    std::filesystem::copy_file(SWIVLET_CARRIED_JPEG, jpeg,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const PnmImage want = Reference(jpeg, "-dct float");
  ASSERT_EQ(want.width, f.width);
  ASSERT_EQ(want.height, f.height);

  TImage image;
  image.Picture.LoadFromPayload(Payload("TJPEGImage", ReadBytes(jpeg)));
  const auto* loaded = dynamic_cast<TJPEGImage*>(image.Picture.Graphic());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->Grayscale(), f.grey);
  EXPECT_EQ(loaded->SeveralScans(), f.severalScans);

  ConvertToBitmap(image);
  ASSERT_EQ(image.Width(), f.width);
  ASSERT_EQ(image.Height(), f.height);
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      ASSERT_EQ(image.BitmapSurface().Pixel(x, y), want.At(x, y)) << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, JpegDecodingTest,
    testing::Values(Fixture{"CarriedPicture", 199, 278, false, nullptr, false},
                    Fixture{"Odd420", 13, 9, false, "-sample 2x2,1x1,1x1", false},
                    Fixture{"Odd444", 17, 31, false, "-sample 1x1,1x1,1x1", false},
                    Fixture{"Wide422", 33, 7, false, "-sample 2x1,1x1,1x1", false},
                    Fixture{"OnePixel", 1, 1, false, "-sample 2x2,1x1,1x1", false},
                    Fixture{"Restarts420", 40, 24, false, "-sample 2x2,1x1,1x1 -restart 1", false},
                    Fixture{"Greyscale", 15, 11, true, "", false},
                    Fixture{"Progressive420", 21, 19, false, "-sample 2x2,1x1,1x1 -progressive",
                            true},
                    Fixture{"ProgressiveGrey", 19, 21, true, "-progressive", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings decide pixels: the library's default transform, or plain
// chroma replication, would give a different picture.
TEST(JpegSettings, OtherDecoderSettingsWouldChangeTheCarriedPicture) {
  const std::filesystem::path jpeg = SWIVLET_CARRIED_JPEG;
  TImage image;
  LoadCarriedPicture(image.Picture);
  ConvertToBitmap(image);
  for (const char* other : {"-dct int", "-dct float -nosmooth"}) {
    const auto dir = FreshDirectory("settings");
    std::filesystem::copy_file(jpeg, dir / "carried.jpg");
    const PnmImage theirs = Reference(dir / "carried.jpg", other);
    int differ = 0;
    for (int y = 0; y < theirs.height; ++y)
      for (int x = 0; x < theirs.width; ++x)
        differ += image.BitmapSurface().Pixel(x, y) != theirs.At(x, y);
    EXPECT_GT(differ, 100) << other;
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
