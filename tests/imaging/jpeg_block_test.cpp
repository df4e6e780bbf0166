// The JPEG writer's files decode (with djpeg) to the block within the loss
// of their quality, keep full colour resolution (4:4:4) so that red edges do
// not bleed, and follow the quality asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "block_fixture.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pnm.h"

namespace {

namespace fs = std::filesystem;

class JpegBlockTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDirectory("jpeg-block"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the fixture block of that size and decodes it again.
  PnmImage RoundTrip(int width, int height, int quality) {
    WriteBlockFile((dir_ / "block.jpg").string(), BlockFormat::Jpeg, FixtureBlock(width, height),
                   {.jpegQuality = quality, .threads = 3});
    const CommandResult r = RunCommand("djpeg -outfile block.ppm block.jpg", dir_);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadPnm((dir_ / "block.ppm").string());
  }

  // The largest difference of any channel, and the mean over all channels.
  static void Loss(const PnmImage& got, int width, int height, int& worst, double& mean) {
    worst = 0;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t a = got.At(x, y), b = FixtureColour(x, y, width, height);
        for (int shift = 0; shift < 24; shift += 8) {
          const int d =
              std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF));
          worst = std::max(worst, d);
          sum += d;
        }
      }
    }
    mean = sum / (3.0 * width * height);
  }

  fs::path dir_;
};

TEST_F(JpegBlockTest, DecodesToTheBlockWithinTheLossOfItsQuality) {
  struct Size {
    int width, height;
  };
  for (const Size s : {Size{1, 1}, Size{17, 9}, Size{640, 2003}}) {
    const PnmImage got = RoundTrip(s.width, s.height, kDefaultJpegQuality);
    ASSERT_EQ(got.width, s.width);
    ASSERT_EQ(got.height, s.height);
    int worst = 0;
    double mean = 0;
    Loss(got, s.width, s.height, worst, mean);

    // The expected loss: the reference encoder's at the same quality and
    // sampling, from the same pixels.
    std::vector<std::uint8_t> rgb = FixtureRgb(s.width, s.height);
    const std::string header =
        "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    WriteBytes(dir_ / "source.ppm", ppm);
    const CommandResult r = RunCommand(
        "cjpeg -quality 90 -sample 1x1,1x1,1x1 source.ppm > reference.jpg && "
        "djpeg -outfile reference.ppm reference.jpg",
        dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    int referenceWorst = 0;
    double referenceMean = 0;
    Loss(ReadPnm((dir_ / "reference.ppm").string()), s.width, s.height, referenceWorst,
         referenceMean);
    EXPECT_LE(mean, referenceMean * 1.01 + 0.01) << s.width << "x" << s.height;
    EXPECT_LE(worst, referenceWorst + 2) << s.width << "x" << s.height;
    // Whatever the reference does: a few levels at most on average.
    EXPECT_LT(mean, 4.0) << s.width << "x" << s.height;
  }
}

TEST_F(JpegBlockTest, FullColourResolutionAndTheQualityAskedFor) {
  RoundTrip(64, 48, 90);
  const Bytes at90 = ReadBytes(dir_ / "block.jpg");
  bool sawFrame = false;
  for (const Segment& s : SegmentsUpToScan(at90)) {
    if (s.marker != 0xC0) continue;  // baseline frame header
    sawFrame = true;
    ASSERT_EQ(at90[s.offset + 9], 3) << "three components";
    for (int c = 0; c < 3; ++c) EXPECT_EQ(at90[s.offset + 11 + 3 * c], 0x11) << "component " << c;
  }
  EXPECT_TRUE(sawFrame);

  int worst90 = 0, worst30 = 0;
  double mean90 = 0, mean30 = 0;
  Loss(RoundTrip(64, 48, 90), 64, 48, worst90, mean90);
  RoundTrip(64, 48, 30);
  const Bytes at30 = ReadBytes(dir_ / "block.jpg");
  Loss(ReadPnm((dir_ / "block.ppm").string()), 64, 48, worst30, mean30);
  EXPECT_LT(at30.size(), at90.size());
  EXPECT_GT(mean30, mean90);
}

}  // namespace
