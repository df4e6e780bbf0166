// PNGs wider than libpng's reader takes at once (a million columns) are read
// a tile at a time: every colour type and depth, every row filter, gives the
// pixels that a narrow PNG of the same samples gives, on either side of the
// tiles' border and at the picture's edges. Every picture is read in bands
// of rows as they come, and gives, across the bands' borders, what libpng's
// reader gives for the whole file.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <png.h>

#include "geometry/colour.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/region_picture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Layout {
  const char* name;
  int colourType;
  int depth;
};
void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// Sample c of pixel (x, y), within the depth: no two neighbours alike, so
// each filter has work to do.
unsigned Sample(int x, int y, int c, int depth) {
  const std::uint32_t h =
      static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y * 4 + c) * 40503u;
  return (h >> 7) & ((1u << depth) - 1);
}

void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto& out = *static_cast<Bytes*>(png_get_io_ptr(png));
  out.insert(out.end(), data, data + size);
}

// Every call into libpng, in a frame that holds nothing to destroy when it
// jumps back.
bool WritePng(png_structp png, png_infop info, const Layout& l, int width, int height,
              png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);  // the writer checks them too
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               l.depth, l.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (l.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    png_byte alpha[16];
    for (int k = 0; k < 16; ++k) {
      palette[k] = {static_cast<png_byte>(k * 16), static_cast<png_byte>(255 - k * 9),
                    static_cast<png_byte>(k * k)};
      alpha[k] = static_cast<png_byte>(k * 17);
    }
    png_set_PLTE(png, info, palette, 1 << l.depth);
    png_set_tRNS(png, info, alpha, 1 << l.depth, nullptr);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Columns x0 .. x0 + width - 1 of the picture, as a PNG of their own, every
// row filter let loose on them.
Bytes WriteColumns(const Layout& l, int x0, int width, int height) {
  const int channels = Channels(l.colourType);
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * l.depth + 7) / 8;
  std::vector<png_byte> samples(rowBytes * height, 0);
  std::vector<png_bytep> rows;
  for (int y = 0; y < height; ++y) {
    png_bytep row = samples.data() + rowBytes * y;
    rows.push_back(row);
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const unsigned v = Sample(x0 + x, y, c, l.depth);
        const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * l.depth;
        if (l.depth == 16) {
          row[bit / 8] = static_cast<png_byte>(v >> 8);
          row[bit / 8 + 1] = static_cast<png_byte>(v);
        } else {
          row[bit / 8] |= static_cast<png_byte>(v << (8 - l.depth - bit % 8));
        }
      }
    }
  }
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, nullptr);
  const bool written = WritePng(png, info, l, width, height, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!written) out.clear();
  return out;
}

constexpr int kWidth = 1'000'037, kHeight = 3;

class WidePngTest : public testing::TestWithParam<Layout> {};

TEST_P(WidePngTest, ReadsAsNarrowPicturesOfTheSameSamples) {
  const Layout& l = GetParam();
  const Bytes wide = WriteColumns(l, 0, kWidth, kHeight);
  ASSERT_FALSE(wide.empty());
  // Row 1 only (the file read down to it), and then every row; columns at
  // the left edge, about the tiles' border and at the right edge.
  for (const auto& [top, bottom] : {std::pair{1, 1}, std::pair{0, kHeight - 1}}) {
    const PictureRect rect{0, top, kWidth - 1, bottom};
    RegionPicture region(kWidth, kHeight, rect);
    PictureReader(wide).ReadRect(region.Pixels());
    for (const int x0 : {0, 999'970, kWidth - 40}) {
      RegionPicture narrow(40, kHeight, {0, 0, 39, kHeight - 1});
      PictureReader(WriteColumns(l, x0, 40, kHeight)).ReadRect(narrow.Pixels());
      for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < 40; ++x) {
          ASSERT_EQ(*region.Pixels().At(x0 + x, y), *narrow.Pixels().At(x, y))
              << "column " << x0 + x << ", row " << y;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WidePngTest,
                         testing::Values(Layout{"Grey1", PNG_COLOR_TYPE_GRAY, 1},
                                         Layout{"Grey8", PNG_COLOR_TYPE_GRAY, 8},
                                         Layout{"Grey16", PNG_COLOR_TYPE_GRAY, 16},
                                         Layout{"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                         Layout{"Rgb8", PNG_COLOR_TYPE_RGB, 8},
                                         Layout{"Rgb16", PNG_COLOR_TYPE_RGB, 16},
                                         Layout{"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                                         Layout{"Palette4", PNG_COLOR_TYPE_PALETTE, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// Read whole, a picture of more rows than libpng reads at once goes to it in
// bands of rows, each row's filter undone from the row above it across the
// bands' border.
TEST(TallPng, ReadWholeInBands) {
  constexpr int kRows = 1'000'100;
  const Layout grey{"Grey8", PNG_COLOR_TYPE_GRAY, 8};
  RasterPicture picture = ReadPictureBytes(WriteColumns(grey, 0, 3, kRows));
  for (const int y : {0, 999'999, 1'000'000, kRows - 1}) {
    for (int x = 0; x < 3; ++x) {
      const auto v = static_cast<std::uint8_t>(Sample(x, y, 0, 8));
      ASSERT_EQ(picture.Bitmap().Pixels()[3 * static_cast<std::size_t>(y) + x], RgbColour(v, v, v))
          << x << ", " << y;
    }
  }
}

namespace {

// libpng's simplified reader on the whole file, as the reader once used it:
// 8-bit RGB over white, sixteen-bit samples taken as sRGB.
std::vector<Colour> LibpngWhole(const Bytes& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGB;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image), 0xFF);
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  png_image_free(&image);
  std::vector<Colour> pixels;
  for (std::size_t k = 0; k + 2 < rgb.size(); k += 3)
    pixels.push_back(RgbColour(rgb[k], rgb[k + 1], rgb[k + 2]));
  return pixels;
}

class BandedPngTest : public testing::TestWithParam<Layout> {};

// Rows are read as they come, in bands of about 4 MB of pixels: 2,000
// columns make bands of 699 rows, so 1,500 rows cross two borders.
TEST_P(BandedPngTest, ReadsWhatLibpngReadsWhole) {
  constexpr int kColumns = 2000, kRows = 1500;
  const Bytes png = WriteColumns(GetParam(), 0, kColumns, kRows);
  ASSERT_FALSE(png.empty());
  const std::vector<Colour> want = LibpngWhole(png);
  ASSERT_EQ(want.size(), std::size_t{kColumns} * kRows);
  RasterPicture whole = ReadPictureBytes(png);
  const std::span<const Colour> got = whole.Bitmap().Pixels();
  for (std::size_t k = 0; k < want.size(); ++k) {
    ASSERT_EQ(got[k], want[k]) << "column " << k % kColumns << ", row " << k / kColumns;
  }
  // Down to a row of the second band only.
  const PictureRect rect{0, 690, kColumns - 1, 710};
  RegionPicture region(kColumns, kRows, rect);
  PictureReader(png).ReadRect(region.Pixels());
  for (int y = rect.y0; y <= rect.y1; ++y) {
    for (int x = 0; x < kColumns; ++x) {
      ASSERT_EQ(*region.Pixels().At(x, y), want[static_cast<std::size_t>(y) * kColumns + x])
          << "column " << x << ", row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, BandedPngTest,
                         testing::Values(Layout{"Grey1", PNG_COLOR_TYPE_GRAY, 1},
                                         Layout{"Grey16", PNG_COLOR_TYPE_GRAY, 16},
                                         Layout{"GreyAlpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
                                         Layout{"Rgb8", PNG_COLOR_TYPE_RGB, 8},
                                         Layout{"Rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
                                         Layout{"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
                                         Layout{"Palette4", PNG_COLOR_TYPE_PALETTE, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
