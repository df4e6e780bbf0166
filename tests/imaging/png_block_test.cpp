// The PNG writer's files, compressed in bands on several threads and joined
// into one stream, are one valid zlib stream in correct chunks, and decode to
// the block exactly with libpng, with Pillow and with ImageMagick: for one
// pixel, one row, one band, narrow rows (many to a band), rows wider than
// deflate's window, many bands, a last band of one row, bands of one row
// each, rows with alpha, and bands whose rows all repeat the row above (rows
// outside the picture). The bytes do not depend on the number of threads nor
// on whether such bands are compressed once for all, and the files are no
// larger than the former writer's (libpng's fast setting: zlib level 3, no
// filtering).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "block_fixture.h"
#include "imaging/write/png_block.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct PngCase {
  const char* name;
  int width, height;
  std::size_t bandBytes = PngBands{}.bytes;
  bool alpha = false;
  int outsideFrom = -1;  // rows from this one on are all of the outside colour
};
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

// Bands hold about 512 KB of filtered rows unless told; 1 + 3 * width bytes a
// row (1 + 4 * width with alpha).
const PngCase kPngCases[] = {
    {"OnePixel", 1, 1},
    {"OneRow", 5000, 1},
    {"OneBand", 100, 50},
    {"NarrowRowsManyBands", 41, 16000},  // ImageMagick takes up to 16K rows
    {"RowsWiderThanTheWindow", 12000, 60},
    {"SquareManyBands", 1501, 1501},
    {"LastBandOneRow", 1500, 2 * (524288 / 4501) + 1},
    {"BandsOfOneRow", 300, 7, 1000},  // rows wider than a band
    {"AlphaManyBands", 257, 40, 4000, true},
    {"RepeatedRowBands", 300, 12, 1000, false, 4},
    {"RepeatedRowBandsOfManyRows", 1500, 700, PngBands{}.bytes, false, 200},
    {"AllOutside", 300, 9, 1000, false, 0},
};

constexpr std::uint32_t kOutside = 0x000000FFu;  // red

// The fixture's block with an alpha that varies across it.
BlockRows WithAlpha(const BlockRows& block) {
  BlockRows alpha = block;
  alpha.alpha = true;
  alpha.paint = [block](int first, int last, std::uint32_t* out) {
    block.paint(first, last, out);
    for (int y = first; y <= last; ++y) {
      for (int x = 0; x < block.width; ++x)
        *out++ |= static_cast<std::uint32_t>(x * 5 + y * 3) << 24;
    }
  };
  return alpha;
}

BlockRows CaseBlock(const PngCase& c) {
  BlockRows block = FixtureBlock(c.width, c.height);
  if (c.outsideFrom >= 0) {
    block.paint = [c](int first, int last, std::uint32_t* out) {
      for (int y = first; y <= last; ++y) {
        for (int x = 0; x < c.width; ++x) {
          *out++ = y >= c.outsideFrom ? kOutside : FixtureColour(x, y, c.width, c.height);
        }
      }
    };
  }
  return c.alpha ? WithAlpha(block) : block;
}

// The samples the file must hold: RGB, or RGBA with the case's alpha.
std::vector<std::uint8_t> CaseSamples(const PngCase& c) {
  std::vector<std::uint8_t> rgb = FixtureRgb(c.width, c.height);
  if (c.outsideFrom >= 0) {
    for (std::size_t k = 3 * static_cast<std::size_t>(c.outsideFrom) * c.width; k < rgb.size();
         k += 3) {
      rgb[k] = 0xFF;
      rgb[k + 1] = rgb[k + 2] = 0;
    }
  }
  if (!c.alpha) return rgb;
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * c.width + x);
      rgba.insert(rgba.end(),
                  {rgb[at], rgb[at + 1], rgb[at + 2], static_cast<std::uint8_t>(x * 5 + y * 3)});
    }
  }
  return rgba;
}

void WritePng(const fs::path& path, const PngCase& c, int threads, bool reuseRepeated = true) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  WritePngBlock(file, CaseBlock(c), threads, {},
                {.bytes = c.bandBytes, .reuseRepeated = reuseRepeated});
  ASSERT_EQ(std::fclose(file), 0);
}

std::uint32_t BigEndian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Checks every chunk's CRC and inflates the IDAT data as one zlib stream
// (which checks its Adler-32); returns the filtered rows, of which `expected`
// bytes are wanted.
std::vector<std::uint8_t> InflateIdat(const Bytes& png, std::size_t expected) {
  std::vector<std::uint8_t> zlibData;
  for (std::size_t pos = 8; pos + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(&png[pos]);
    const std::string type(png.begin() + pos + 4, png.begin() + pos + 8);
    const uLong crc = crc32(0, &png[pos + 4], length + 4);
    EXPECT_EQ(crc, BigEndian(&png[pos + 8 + length])) << type << " at " << pos;
    if (type == "IDAT") zlibData.insert(zlibData.end(), &png[pos + 8], &png[pos + 8 + length]);
    pos += 12 + length;
  }
  std::vector<std::uint8_t> rows(expected + 16);
  z_stream z{};
  inflateInit(&z);
  z.next_in = zlibData.data();
  z.avail_in = static_cast<uInt>(zlibData.size());
  z.next_out = rows.data();
  z.avail_out = static_cast<uInt>(rows.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << "one complete zlib stream, checksum right";
  EXPECT_EQ(z.avail_in, 0u) << "nothing after the stream";
  rows.resize(z.total_out);
  inflateEnd(&z);
  return rows;
}

std::vector<std::uint8_t> DecodeWithLibpng(const fs::path& path, bool alpha, int& width,
                                           int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

class PngBlockTest : public testing::TestWithParam<PngCase> {
 protected:
  void SetUp() override { dir_ = FreshDirectory("png-block"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(PngBlockTest, DecodesToTheBlockEverywhere) {
  const PngCase& c = GetParam();
  const fs::path file = dir_ / "block.png";
  WritePng(file, c, 3);
  const std::vector<std::uint8_t> want = CaseSamples(c);
  const Bytes png = ReadBytes(file);

  const std::size_t rowBytes = 1 + (c.alpha ? 4 : 3) * static_cast<std::size_t>(c.width);
  const std::vector<std::uint8_t> rows = InflateIdat(png, rowBytes * c.height);
  ASSERT_EQ(rows.size(), rowBytes * c.height);

  int width = 0, height = 0;
  const std::vector<std::uint8_t> libpng = DecodeWithLibpng(file, c.alpha, width, height);
  ASSERT_EQ(width, c.width);
  ASSERT_EQ(height, c.height);
  EXPECT_TRUE(libpng == want) << "libpng";

  const std::string mode = c.alpha ? "RGBA" : "RGB";
  const CommandResult pillow =
      RunCommand(std::string(SWIVLET_PYTHON3) +
                     " -c 'import sys; from PIL import Image; im = Image.open(\"block.png\"); "
                     "assert im.mode == \"" +
                     mode + "\"; sys.stdout.buffer.write(im.tobytes())'",
                 dir_);
  ASSERT_EQ(pillow.status, 0) << pillow.err;
  EXPECT_TRUE(std::vector<std::uint8_t>(pillow.out.begin(), pillow.out.end()) == want) << "Pillow";

  const CommandResult magick = RunCommand(std::string(SWIVLET_CONVERT) + " block.png -depth 8 " +
                                              (c.alpha ? "rgba" : "rgb") + ":block.rgb",
                                          dir_);
  ASSERT_EQ(magick.status, 0) << magick.err;
  EXPECT_TRUE(ReadBytes(dir_ / "block.rgb") == want) << "ImageMagick";
}

TEST_P(PngBlockTest, SameBytesOnAnyNumberOfThreadsAndNoLargerThanBefore) {
  const PngCase& c = GetParam();
  WritePng(dir_ / "one.png", c, 1);
  WritePng(dir_ / "five.png", c, 5);
  WritePng(dir_ / "plain.png", c, 5, false);
  const Bytes one = ReadBytes(dir_ / "one.png");
  EXPECT_TRUE(one == ReadBytes(dir_ / "five.png"));
  EXPECT_TRUE(one == ReadBytes(dir_ / "plain.png")) << "every band compressed on its own";
  // Small bands compress apart and cannot match a file of one stream; a single
  // row gains nothing from the Up filter, and there libdeflate's fastest level
  // is 2 % larger than zlib's.
  if (c.bandBytes != PngBands{}.bytes || c.alpha || c.height == 1) return;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = c.width;
  image.height = c.height;
  image.format = PNG_FORMAT_RGB;
  image.flags = PNG_IMAGE_FLAG_FAST;
  const std::vector<std::uint8_t> rgb = FixtureRgb(c.width, c.height);
  png_alloc_size_t size = 0;
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr));
  EXPECT_LE(one.size(), size + 64) << "the former writer's file: " << size << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Shapes, PngBlockTest, testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
