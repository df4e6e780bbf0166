// WebP blocks: lossless by default, the block's own pixels as dwebp and the
// picture reader decode them, a band pipeline of any thread count giving the
// same bytes; lossy (a VP8 bitstream) at a given quality; a profile in an
// ICCP chunk; a block over WebP's side refused with its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own emptied directory and a 70 x 93 surface whose three components vary with
// x, with y and with both, so swapped axes, swapped channels or a shifted row would show.
class WebpBlock : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshDirectory("webp-block");
    for (int y = 0; y < block_.Height(); ++y)
      for (int x = 0; x < block_.Width(); ++x)
        block_.SetPixel(x, y, RgbColour(x * 5, y * 3, (x * y) & 0xFF));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
  RasterSurface block_{70, 93};
};

// Sizes are compared first, so the loops stay inside both pictures; the mask then leaves out
// whatever bits a pixel holds beside its colour.
bool SamePixels(RasterPicture a, const RasterSurface& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if ((a.Bitmap().Pixel(x, y) & kColourBits) != (b.Pixel(x, y) & kColourBits)) return false;
  return true;
}

TEST_F(WebpBlock, IsLosslessByDefaultWhateverTheThreads) {
  WriteBlockFile(Path("one.webp"), BlockFormat::Webp, block_, {.threads = 1});
  WriteBlockFile(Path("many.webp"), BlockFormat::Webp, block_, {.threads = 5});
  EXPECT_EQ(Slurp(dir_ / "one.webp"), Slurp(dir_ / "many.webp"));
  // A WebP starts with "RIFF", a four-byte size and "WEBP", 12 bytes in all, so the four
  // characters at offset 12 name the first chunk; "VP8L" is the lossless bitstream.
  EXPECT_EQ(Slurp(dir_ / "one.webp").substr(12, 4), "VP8L");
  EXPECT_TRUE(SamePixels(ReadPictureFile(Path("one.webp")), block_));
  // libwebp's own decoder agrees.
  ASSERT_EQ(RunCommand("dwebp -quiet one.webp -o back.png", dir_).status, 0);
  EXPECT_TRUE(SamePixels(ReadPictureFile(Path("back.png")), block_));
}

TEST_F(WebpBlock, AQualityMakesItLossy) {
  WriteBlockFile(Path("q.webp"), BlockFormat::Webp, block_, {.webpQuality = 60});
  WriteBlockFile(Path("lossless.webp"), BlockFormat::Webp, block_);
  // The lossy chunk's name is padded to four characters with a space. Lossy pixels may differ from
  // the block's, so only the size in pixels is compared below.
  EXPECT_EQ(Slurp(dir_ / "q.webp").substr(12, 4), "VP8 ");
  EXPECT_LT(Slurp(dir_ / "q.webp").size(), Slurp(dir_ / "lossless.webp").size());
  const RasterPicture back = ReadPictureFile(Path("q.webp"));
  EXPECT_EQ(back.Width(), block_.Width());
  EXPECT_EQ(back.Height(), block_.Height());
}

TEST_F(WebpBlock, CarriesTheProfileInAnIccpChunk) {
  const TagBytes profile = TestProfile("RGB ", 9);
  // Quality 0 takes the lossless path, where the pixels must survive beside the profile; at 80
  // only the profile can be compared exactly.
  for (const int quality : {0, 80}) {
    WriteBlockFile(Path("p.webp"), BlockFormat::Webp, block_,
                   {.webpQuality = quality, .iccProfile = profile});
    EXPECT_EQ(PictureReader(Path("p.webp")).IccProfile(), profile) << quality;
    if (quality == 0) {
      EXPECT_TRUE(SamePixels(ReadPictureFile(Path("p.webp")), block_));
    }
  }
}

TEST_F(WebpBlock, OverTheSideIsRefusedAndNothingIsLeft) {
  // One column over the limit of 16383, and a single row to keep the surface small.
  const RasterSurface wide(16384, 1);
  try {
    WriteBlockFile(Path("wide.webp"), BlockFormat::Webp, wide);
    FAIL() << "written";
  } catch (const Exception& e) {
    // The message is searched, not matched whole, so it may say more around the limit and the
    // block's size.
    EXPECT_NE(
        e.Message().find("a WebP holds at most 16383 pixels a side, not a block of 16384 x 1"),
        std::string::npos)
        << e.Message();
  }
  // The refusal must not leave an empty or partial file under the requested name.
  EXPECT_FALSE(fs::exists(dir_ / "wide.webp"));
}

}  // namespace
