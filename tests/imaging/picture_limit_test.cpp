// The pixel limit counts what a read decodes, not the picture: the rows from
// the top down to the lowest one read of a baseline JPEG or a non-interlaced
// PNG, the whole of a progressive JPEG or an interlaced PNG, and the whole of
// any picture read whole; a side over the cap is refused at open. Rows within
// the limit come out as a whole decode gives them, also from a picture that
// declares far more rows than the limit allows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/region_picture.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/png_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 400, kH = 300;

enum class Kind { BaselineJpeg, ProgressiveJpeg, Png, InterlacedPng };

Bytes Picture(Kind kind) {
  if (kind == Kind::Png || kind == Kind::InterlacedPng) {
    return WritePng({.width = kW, .height = kH, .interlaced = kind == Kind::InterlacedPng});
  }
  JpegToWrite p;
  p.width = kW;
  p.height = kH;
  p.components = 1;
  p.stored = JCS_GRAYSCALE;
  p.progressiveScans = kind == Kind::ProgressiveJpeg ? 3 : 0;
  for (int k = 0; k < kW * kH; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 7 + k / kW));
  return WriteJpeg(p);
}

struct LimitCase {
  const char* name;
  Kind kind;
  int y0, y1;  // the rectangle's rows, every column; y1 = -1: the whole picture read whole
  std::int64_t maxPixels;
  const char* refusal;  // how the message starts; nullptr: the read is allowed
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

const std::string kOver = "are 40000 pixels to decode, over the limit of 0.039999 megapixels";

const LimitCase kCases[] = {
    // Rows 0 to 99 of 400 columns: 40,000 pixels, exactly at or just over the limit.
    {"BaselineTopAtTheLimit", Kind::BaselineJpeg, 50, 99, 40'000, nullptr},
    {"BaselineTopOverTheLimit", Kind::BaselineJpeg, 50, 99, 39'999,
     "rows 0 to 99 of the 400 x 300 picture (every row down to the lowest one read) "},
    {"PngTopAtTheLimit", Kind::Png, 50, 99, 40'000, nullptr},
    {"PngTopOverTheLimit", Kind::Png, 50, 99, 39'999,
     "rows 0 to 99 of the 400 x 300 picture (every row down to the lowest one read) "},
    // The rows above a small rectangle count: the same 50 rows at the bottom cost it all.
    {"BaselineBottom", Kind::BaselineJpeg, 250, 299, 100'000,
     "rows 0 to 299 of the 400 x 300 picture (every row down to the lowest one read) are "
     "120000 pixels to decode, over the limit of 0.1 megapixels"},
    {"PngBottom", Kind::Png, 250, 299, 100'000, "rows 0 to 299 of the 400 x 300 picture"},
    // Progressive and interlaced pictures are decoded whole for any rectangle.
    {"ProgressiveTopWhole", Kind::ProgressiveJpeg, 0, 9, 119'999,
     "the 400 x 300 picture is a progressive JPEG, read whole: 120000 pixels to decode, over the "
     "limit of 0.119999 megapixels"},
    {"ProgressiveAtTheLimit", Kind::ProgressiveJpeg, 0, 9, 120'000, nullptr},
    {"InterlacedTopWhole", Kind::InterlacedPng, 0, 9, 119'999,
     "the 400 x 300 picture is an interlaced PNG, read whole: 120000 pixels"},
    {"InterlacedAtTheLimit", Kind::InterlacedPng, 0, 9, 120'000, nullptr},
    // A whole read (the window's) counts every pixel.
    {"WholeBaselineOver", Kind::BaselineJpeg, 0, -1, 119'999,
     "the 400 x 300 picture read whole is 120000 pixels to decode, over the limit of "
     "0.119999 megapixels"},
    {"WholePngOver", Kind::Png, 0, -1, 119'999, "the 400 x 300 picture read whole is"},
    {"WholePngAtTheLimit", Kind::Png, 0, -1, 120'000, nullptr},
    {"WholeProgressiveAtTheLimit", Kind::ProgressiveJpeg, 0, -1, 120'000, nullptr},
};

class LimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, CountsWhatTheReadDecodes) {
  const LimitCase& c = GetParam();
  const Bytes bytes = Picture(c.kind);
  const PictureLimits limits{.maxPixels = c.maxPixels};
  RasterPicture whole = ReadPictureBytes(bytes);  // under the default limit
  std::vector<Colour> got(std::size_t{kW} * kH, 0);
  const auto read = [&] {
    if (c.y1 < 0) {
      RasterPicture picture = ReadPictureBytes(bytes, limits);
      std::copy_n(picture.Bitmap().Pixels().data(), got.size(), got.data());
    } else {
      PictureReader(bytes, limits)
          .ReadRect(WholeRegion(got.data(), kW, kW, kH).Part({0, c.y0, kW - 1, c.y1}));
    }
  };
  if (c.refusal != nullptr) {
    try {
      read();
      FAIL() << "read over the limit";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind(c.refusal, 0), 0u) << e.Message();
    }
    return;
  }
  read();
  const int y0 = c.y1 < 0 ? 0 : c.y0, y1 = c.y1 < 0 ? kH - 1 : c.y1;
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(got[y * kW + x], whole.Bitmap().Pixels()[y * kW + x]) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LimitTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A PNG whose header declares `width` x `height`; its data holds `rows` rows.
Bytes DeclaredPng(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
  return WritePng({.width = width, .height = height, .rowsWithData = rows});
}

struct SideCase {
  const char* name;
  std::uint32_t width, height;
  const char* size;  // as the message gives it
};
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

class SideCapTest : public testing::TestWithParam<SideCase> {};

TEST_P(SideCapTest, RefusesAtOpen) {
  const SideCase& c = GetParam();
  try {
    PictureReader reader(DeclaredPng(c.width, c.height, 0));
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), std::string("picture of ") + c.size +
                               " pixels is over the limit of 16777216 pixels a side");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SideCapTest,
    testing::Values(SideCase{"WidthJustOver", 16'777'217, 1, "16777217 x 1"},
                    SideCase{"HeightJustOver", 1, 16'777'217, "1 x 16777217"},
                    SideCase{"TwentyMillionWide", 20'000'000, 1, "20000000 x 1"},
                    SideCase{"LargestPngWidth", 0x7FFFFFFF, 1, "2147483647 x 1"},
                    SideCase{"HugestHeader", 0xFFFFFFFF, 0xFFFFFFFF, "2147483647 x 2147483647"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HugePicture, SidesAtTheCapOpen) {
  const PictureReader reader(DeclaredPng(kMaxPictureSide, kMaxPictureSide, 0));
  EXPECT_EQ(reader.Width(), kMaxPictureSide);
  EXPECT_EQ(reader.Height(), kMaxPictureSide);
}

// The top rows of a picture declared 16,777,216 rows high are read into a
// picture of its whole extent, as a block reads them; the rest of the file,
// which is not there, is never asked for. Read whole, the same file is
// refused by the limit before any of its data is read.
TEST(HugePicture, TopRowsOfATallPng) {
  const Bytes png = DeclaredPng(1000, kMaxPictureSide, 40);
  const PictureRect rect{100, 10, 299, 30};
  RegionPicture region(1000, kMaxPictureSide, rect);
  PictureReader(png).ReadRect(region.Pixels());
  const PngToWrite shape;
  for (int y = rect.y0; y <= rect.y1; ++y) {
    for (int x = rect.x0; x <= rect.x1; ++x) {
      const std::uint8_t v = shape.sample(x, y);
      ASSERT_EQ(*region.Pixels().At(x, y), RgbColour(v, v, v)) << x << ", " << y;
    }
  }
  try {
    ReadPictureBytes(png);
    FAIL() << "read whole";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("the 1000 x 16777216 picture read whole is 16777216000 pixels", 0),
              0u)
        << e.Message();
  }
}

// A baseline JPEG as wide and as tall as JPEG goes, its data cut after its
// first rows: a rectangle among them is read, one far below is refused.
TEST(HugePicture, TopRowsOfAWideJpeg) {
  constexpr int kWide = 65'000, kRows = 32;
  JpegToWrite p;
  p.width = kWide;
  p.height = kRows;
  p.components = 1;
  p.stored = JCS_GRAYSCALE;
  for (int k = 0; k < kWide * kRows; ++k) p.samples.push_back(static_cast<std::uint8_t>(k % 251));
  Bytes jpeg = WriteJpeg(p);
  RasterPicture top = ReadPictureBytes(jpeg);
  jpeg.resize(jpeg.size() - 2);  // no end marker: the rows below are not there
  for (std::size_t k = 0; k + 8 < jpeg.size(); ++k) {
    if (jpeg[k] == 0xFF && jpeg[k + 1] == 0xC0) {  // the frame's height
      jpeg[k + 5] = 65'000 >> 8;
      jpeg[k + 6] = 65'000 & 0xFF;
      break;
    }
  }
  const PictureRect rect{30'000, 2, 30'100, 9};
  RegionPicture region(kWide, 65'000, rect);
  PictureReader(jpeg).ReadRect(region.Pixels());
  for (int y = rect.y0; y <= rect.y1; ++y) {
    for (int x = rect.x0; x <= rect.x1; ++x) {
      ASSERT_EQ(*region.Pixels().At(x, y), top.Bitmap().Pixels()[std::size_t{kWide} * y + x]) << x;
    }
  }
  RegionPicture low(kWide, 65'000, {0, 2000, 10, 2000});
  EXPECT_THROW(PictureReader(jpeg).ReadRect(low.Pixels()), Exception);
}

}  // namespace

// libpng's reader takes an interlaced picture whole, so one beyond what it
// reads at once is refused in our words before any data is read (these files
// hold none), within the pixel limit or not.
struct LibpngCase {
  const char* name;
  std::uint32_t width, height;
  std::int64_t maxPixels;
  const char* refusal;
};
void PrintTo(const LibpngCase& c, std::ostream* os) { *os << c.name; }

class LibpngBoundsTest : public testing::TestWithParam<LibpngCase> {};

TEST_P(LibpngBoundsTest, RefusedInOurWords) {
  const LibpngCase& c = GetParam();
  const Bytes png =
      WritePng({.width = c.width, .height = c.height, .interlaced = true, .rowsWithData = 0});
  try {
    ReadPictureBytes(png, {.maxPixels = c.maxPixels});
    FAIL() << "read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibpngBoundsTest,
    testing::Values(LibpngCase{"TooWide", 1'000'001, 10, kMaxPicturePixels,
                               "the interlaced 1000001 x 10 PNG is more than libpng reads at once "
                               "(1000000 pixels a side, 4 GiB of RGB)"},
                    LibpngCase{"TooManyRows", 100, 1'000'001, 200'000'000,
                               "the interlaced 100 x 1000001 PNG is more than libpng reads at once "
                               "(1000000 pixels a side, 4 GiB of RGB)"},
                    LibpngCase{"TooManyBytesOut", 60'000, 30'000, 2'000'000'000,
                               "the interlaced 60000 x 30000 PNG is more than libpng reads at once "
                               "(1000000 pixels a side, 4 GiB of RGB)"}),
    [](const auto& info) { return std::string(info.param.name); });
