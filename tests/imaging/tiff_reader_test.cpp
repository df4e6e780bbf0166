// TIFF pictures through the picture reader: every layout it takes (grey,
// palette, RGB, with and without alpha; 1 to 16 bits; interleaved or planar;
// strips or tiles; each compression; BigTIFF) gives, whole and in any
// rectangle, the reference's pixels: the samples written, turned to colours by
// the plain rules written out below, or for lossy JPEG libtiff's own whole
// decode (TIFFReadRGBAImage, exact for 8-bit RGB). Pages, the limit on what a
// read decodes, the batch through the tile cache, and hostile files.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "geometry/colour.h"
#include "imaging/batch/block_batch.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/tiff_decoder.h"
#include "tests/support/tiff_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// No reference colour compared below has bits in its top byte, so a pixel left at this fill can't
// pass for a decoded one.
constexpr Colour kUntouched = 0xFF123456u;

// A fixed hash of place and sample number. The writer and Expected call it separately and must get
// the same value, so it keeps no state. The casts come before the multiplications because unsigned
// overflow wraps, while int overflow would be undefined.
unsigned Noise(int x, int y, int s) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^
                    static_cast<std::uint32_t>(y) * 19349663u ^
                    static_cast<std::uint32_t>(s + 1) * 83492791u;
  // Picture keeps only the low bits of the result, a single one for a bilevel picture, so the high
  // bits are folded down here and again on return.
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  return h ^ (h >> 15);
}

// Halves round away from zero. The value must lie in 0 to 255, since the cast would wrap a larger
// one.
std::uint8_t Round8(double v) { return static_cast<std::uint8_t>(std::lround(v)); }

// The reference colour of pixel (x, y) of `p`, from its samples.
Colour Expected(const TiffToWrite& p, int x, int y) {
  // The largest sample value: 1 for 1 bit, 15 for 4 bits, 65535 for 16 bits.
  const double top = std::pow(2.0, p.bits) - 1;
  // Rounds to 8 bits before alpha is applied, so blending starts from whole numbers. A 16-bit
  // sample of 32768 gives 127.502, which becomes 128.
  const auto scaled = [&](int s) { return Round8(p.sample(x, y, s) * 255.0 / top); };
  double rgb[3];
  if (!p.colormap.empty()) {
    // The map holds all reds, then all greens, then all blues. With 4 bits it has 48 entries and n
    // is 16, so index 5 takes its red from entry 5, green from 21 and blue from 37.
    const std::size_t n = p.colormap.size() / 3, index = p.sample(x, y, 0);
    for (int c = 0; c < 3; ++c) rgb[c] = Round8(p.colormap[c * n + index] * 255.0 / 65535);
  } else if (p.photometric == PHOTOMETRIC_RGB) {
    for (int c = 0; c < 3; ++c) rgb[c] = scaled(c);
  } else {
    const unsigned v = p.sample(x, y, 0);
    // Min-is-white is inverted in the sample's own range before scaling: a 1-bit sample of 0
    // becomes 1, then 255.
    const double grey =
        Round8((p.photometric == PHOTOMETRIC_MINISWHITE ? top - v : v) * 255.0 / top);
    rgb[0] = rgb[1] = rgb[2] = grey;
  }
  // This is also the index of the alpha sample, which directly follows the colours: 3 for RGB, 1
  // for grey.
  const int colours = p.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  // An extra sample of unspecified meaning is no alpha and leaves the colour as it is. Samples
  // after the alpha are never looked at.
  if (p.samples > colours && p.extra != EXTRASAMPLE_UNSPECIFIED) {
    const double a = scaled(colours);
    for (double& c : rgb) {
      // Both forms blend over white. Associated colour is already multiplied by alpha, so only the
      // white share is added; noise can give a colour above its alpha, as 200 with alpha 100,
      // where 355 is held to 255. Unassociated colour is weighted here: 100 with alpha 51 gives
      // (5100 + 52020) / 255 = 224.
      c = p.extra == EXTRASAMPLE_ASSOCALPHA ? std::min(255.0, c + 255 - a)
                                            : Round8((c * a + 255 * (255 - a)) / 255);
    }
  }
  return RgbColour(Round8(rgb[0]), Round8(rgb[1]), Round8(rgb[2]));
}

// libtiff's own whole decode, top row first.
std::vector<Colour> LibtiffWhole(const Bytes& bytes, int width, int height) {
  // TIFFOpen needs a named file, so the bytes go through a temporary one. mkstemp writes the final
  // name over the X's, which is why the path is a writable array and not a literal.
  char path[] = "/tmp/swivlet-tiff-ref-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  TIFF* tif = TIFFOpen(path, "r");
  std::vector<std::uint32_t> rgba(static_cast<std::size_t>(width) * height);
  // The orientation is asked for because plain TIFFReadRGBAImage puts the bottom row first, and
  // the tests index rows from the top.
  EXPECT_TRUE(TIFFReadRGBAImageOriented(tif, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0));
  TIFFClose(tif);
  std::remove(path);
  for (std::uint32_t& v : rgba) v &= kColourBits;  // TIFF's ABGR words: 0x00BBGGRR below alpha
  return rgba;
}

// The same picture description writes the file and, unless lossy, predicts its pixels through
// Expected.
struct Layout {
  const char* name;
  TiffToWrite picture;
  bool lossy = false;  // the reference is libtiff's whole decode
};

// 150 x 110 is no multiple of the 32 x 16 tile, so the tile grid is 5 x 7 with its last column 22
// pixels wide and its last row 14 high. The partly filled edge tiles are thus tested too.
TiffToWrite Picture(int bits, int samples, std::uint16_t photometric, std::uint16_t compression) {
  TiffToWrite p;
  p.width = 150;
  p.height = 110;
  p.bits = bits;
  p.samples = samples;
  p.photometric = photometric;
  p.compression = compression;
  // Keeps each noise sample within the bit depth: 1 for 1 bit, 65535 for 16. Expected scales by
  // that maximum and would leave 0 to 255 on a larger sample.
  const unsigned mask = (1u << bits) - 1u;
  // Smooth where lossy coding needs it, noisy elsewhere.
  p.sample = compression == COMPRESSION_JPEG
                 ? std::function<unsigned(int, int, int)>(
                       [](int x, int y, int s) { return (x * (s + 1) + 2 * y) % 256u; })
                 : [mask](int x, int y, int s) { return Noise(x, y, s) & mask; };
  return p;
}

// TIFF wants tile sides that are multiples of 16. The two sides differ, so a reader that swapped
// width and height would give wrong pixels.
TiffToWrite Tiled(TiffToWrite p) {
  p.tileWidth = 32;
  p.tileHeight = 16;
  return p;
}
TiffToWrite Strips16(TiffToWrite p) {
  p.rowsPerStrip = 16;  // JPEG's strips hold whole blocks of 8 rows
  return p;
}
// Each sample gets a plane of its own, so one pixel has to be gathered from as many tiles or
// strips as it has samples.
TiffToWrite Separate(TiffToWrite p) {
  p.separate = true;
  return p;
}
// Only labels the extra sample. The picture must already have one more sample than its colours, or
// Expected finds no alpha to apply.
TiffToWrite Alpha(TiffToWrite p, std::uint16_t kind) {
  p.extra = kind;
  return p;
}
TiffToWrite Big(TiffToWrite p) {
  p.bigTiff = true;
  return p;
}
// The indices are the ordinary noise samples, masked to the bit depth, so none points past the
// map.
TiffToWrite Palette(int bits, std::uint16_t compression) {
  TiffToWrite p = Picture(bits, 1, PHOTOMETRIC_PALETTE, compression);
  // The shift binds before the comparison: 3 << 4 is 48 entries, 16 for each colour, and 3 << 8 is
  // 768.
  for (int k = 0; k < 3 << bits; ++k)
    p.colormap.push_back(static_cast<std::uint16_t>(Noise(k, 7, 1)));
  return p;
}

// The names become gtest name suffixes, so they must be unique and hold only letters, digits and
// underscores.
const Layout kLayouts[] = {
    {"grey8_strips", Picture(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE)},
    {"grey1_white_fax4", Picture(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4)},
    {"grey1_fax3_tiled", Tiled(Picture(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3))},
    {"grey2_packbits_tiled", Tiled(Picture(2, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS))},
    {"grey4_lzw_tiled", Tiled(Picture(4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW))},
    {"grey16_deflate_tiled_big",
     Big(Tiled(Picture(16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE)))},
    {"grey_alpha8_lzw_tiled",
     Alpha(Tiled(Picture(8, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)), EXTRASAMPLE_UNASSALPHA)},
    {"grey_alpha16_associated_strips",
     Alpha(Picture(16, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_ZSTD), EXTRASAMPLE_ASSOCALPHA)},
    {"rgb8_lzw_tiled", Tiled(Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW))},
    {"rgb8_separate_deflate_strips",
     Separate(Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE))},
    {"rgb16_separate_zstd_tiled_big",
     Big(Separate(Tiled(Picture(16, 3, PHOTOMETRIC_RGB, COMPRESSION_ZSTD))))},
    {"rgb_extra_unspecified_strips", Picture(8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE)},
    {"rgba8_associated_packbits_tiled",
     Alpha(Tiled(Picture(8, 4, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS)), EXTRASAMPLE_ASSOCALPHA)},
    {"rgba8_separate_tiled", Alpha(Separate(Tiled(Picture(8, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW))),
                                   EXTRASAMPLE_UNASSALPHA)},
    {"rgba16_lzw_strips",
     Alpha(Picture(16, 4, PHOTOMETRIC_RGB, COMPRESSION_LZW), EXTRASAMPLE_UNASSALPHA)},
    // As many samples as are read: the colours, an alpha and four more.
    {"grey_alpha_and_four_extra8_tiled",
     Alpha(Tiled(Picture(8, 6, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)), EXTRASAMPLE_UNASSALPHA)},
    {"rgba_and_four_extra16_strips",
     Alpha(Picture(16, 8, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE), EXTRASAMPLE_ASSOCALPHA)},
    {"palette4_lzw_tiled", Tiled(Palette(4, COMPRESSION_LZW))},
    {"palette8_deflate_strips", Palette(8, COMPRESSION_ADOBE_DEFLATE)},
    {"rgb8_webp_tiled", Tiled(Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_WEBP)), true},
    {"ycbcr_jpeg_tiled", Tiled(Picture(8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG)), true},
    {"grey8_jpeg_strips", Strips16(Picture(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG)), true},
};

// Whole, single pixels at the corners, rectangles across tile and strip
// borders, the last column and row.
const PictureRect kRects[] = {{0, 0, 149, 109},  {0, 0, 0, 0},     {149, 109, 149, 109},
                              {31, 15, 32, 16},  {5, 40, 140, 47}, {100, 0, 149, 109},
                              {0, 109, 149, 109}};

// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.name; }

class TiffLayouts : public testing::TestWithParam<Layout> {};

// The whole decode is checked first, then each rectangle through both ReadRect and ReadRegion, all
// against the one reference picture.
TEST_P(TiffLayouts, WholeAndEveryRectangleGiveTheReference) {
  const TiffToWrite& p = GetParam().picture;
  const Bytes bytes = WriteTiff(p);
  const int W = p.width, H = p.height;
  std::vector<Colour> want(static_cast<std::size_t>(W) * H);
  if (GetParam().lossy) {
    want = LibtiffWhole(bytes, W, H);
  } else {
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) want[y * W + x] = Expected(p, x, y);
    // Checks the fixture itself where libtiff's result can be compared exactly: 8 bits, no alpha,
    // no palette. Otherwise a mistake shared by the writer and Expected would look like a fault of
    // the reader.
    if (p.bits == 8 && p.extra == EXTRASAMPLE_UNSPECIFIED && p.colormap.empty()) {
      ASSERT_EQ(LibtiffWhole(bytes, W, H), want) << "the fixture is not what libtiff decodes";
    }
  }
  RasterPicture whole = ReadPictureBytes(bytes);
  ASSERT_EQ(whole.Width(), W);
  ASSERT_EQ(whole.Height(), H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Only the colour bits count here. The rectangles below are compared as whole words, so
      // there the top byte must be clear as well.
      ASSERT_EQ(whole.Bitmap().Pixels()[y * W + x] & kColourBits, want[y * W + x])
          << "whole picture at " << x << ", " << y;
    }
  }
  for (const PictureRect& r : kRects) {
    for (const bool shared : {false, true}) {
      // Buffer and reader are new for each read, so no pixel or tile left from an earlier
      // rectangle can hide a missing one.
      std::vector<Colour> got(want.size(), kUntouched);
      PictureReader reader(bytes);
      if (shared) {
        // The view keeps the whole picture's stride, so pixel (x, y) lands at y * W + x and can be
        // compared with the reference at the same index.
        reader.ReadRegion(WholeRegion(got.data(), W, W, H).Part(r));
      } else {
        reader.ReadRect(WholeRegion(got.data(), W, W, H).Part(r));
      }
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          // Both corners belong to the rectangle: {0, 0, 0, 0} is one pixel, not none.
          const bool inside = x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1;
          ASSERT_EQ(got[y * W + x], inside ? want[y * W + x] : kUntouched)
              << "rect " << r.x0 << "," << r.y0 << ".." << r.x1 << "," << r.y1 << " at " << x
              << ", " << y << (shared ? " shared" : "");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffLayouts, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// The second picture sets neither field and must report TIFF's default orientation, 1, and an
// empty profile.
TEST(TiffTags, OrientationAndProfileAreKept) {
  TiffToWrite p = Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
  p.orientation = 6;
  p.icc = {1, 2, 3, 4, 5};
  const Bytes bytes = WriteTiff(p);
  const TiffFileDecoder tagged(bytes, 0, kMaxPictureSide);
  EXPECT_EQ(tagged.Orientation(), 6);
  EXPECT_EQ(tagged.IccProfile(), p.icc);
  const Bytes plainBytes = WriteTiff(Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE));
  const TiffFileDecoder plain(plainBytes, 0, kMaxPictureSide);
  EXPECT_EQ(plain.Orientation(), 1);
  EXPECT_TRUE(plain.IccProfile().empty());
}

// Three pages of different sizes and colours along the main chain.
TEST(TiffPages, EachPageByItsNumberAndNoneBeyond) {
  std::vector<TiffToWrite> pages;
  for (int k = 0; k < 3; ++k) {
    TiffToWrite p = Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW);
    p.width = 20 + 10 * k;
    p.height = 10 + k;
    // k is captured by value because WriteTiff calls the function after the loop has moved on.
    // Page 2 is a flat (80, 81, 82), so a pixel tells which page was read.
    p.sample = [k](int, int, int s) { return static_cast<unsigned>(40 * k + s); };
    pages.push_back(p);
  }
  const Bytes bytes = WriteTiff(pages);
  for (int k = 0; k < 3; ++k) {
    PictureReader reader(bytes, {}, k);
    EXPECT_EQ(reader.Width(), 20 + 10 * k);
    EXPECT_EQ(reader.Height(), 10 + k);
    EXPECT_EQ(reader.Page(), k);
    Colour pixel = kUntouched;
    // The pointer is to the rectangle's first pixel, not the picture's, so one Colour is room
    // enough. Pixel (3, 4) lies inside even the smallest page, 20 x 10.
    reader.ReadRect(PixelRegion{&pixel, 1, {3, 4, 3, 4}});
    EXPECT_EQ(pixel, RgbColour(40 * k, 40 * k + 1, 40 * k + 2)) << "page " << k;
  }
  // Pages count from 0, so with three pages number 3 is the first that doesn't exist.
  EXPECT_THROW(PictureReader(bytes, {}, 3), Exception);
  EXPECT_THROW(PictureReader(bytes, {}, -1), Exception);
}

// The limit is on the whole tiles or strips a read decodes.
TEST(TiffLimit, ATiledGiantGivesASmallRectAnywhereAStripOneIsRefused) {
  HandTiff giant;
  giant.width = giant.height = 60000;
  const Bytes tiled = MakeHandTiff(giant);
  PictureReader reader(tiled);
  // The first and last of these each lie in one tile. The middle one starts at 59900, in the tile
  // that ends at 59903, so it needs four tiles, among them the cut-off one at the picture's
  // corner.
  for (const PictureRect& r :
       {PictureRect{30000, 30000, 30100, 30100}, PictureRect{59900, 59900, 59999, 59999},
        PictureRect{0, 0, 10, 10}}) {
    // 101 is the stride for all three, the width of the widest rectangle with both ends counted.
    // The narrower ones leave the rest of each row unused.
    std::vector<Colour> got(101 * 101, kUntouched);
    PictureReader(tiled).ReadRect(PixelRegion{got.data(), 101, r});
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) {
        const int tx = x % 256, ty = y % 256;
        // Every tile carries the same texture, so the expected colour depends on the place within
        // the tile, while the buffer index counts from the rectangle's corner.
        ASSERT_EQ(got[(y - r.y0) * 101 + (x - r.x0)],
                  RgbColour(giant.texture(tx, ty, 0), giant.texture(tx, ty, 1),
                            giant.texture(tx, ty, 2)));
      }
    }
  }
  // The same picture as a single strip: even one pixel now needs all 3,600 megapixels decoded.
  HandTiff strip = giant;
  strip.tiled = false;
  strip.chunkHeight = 60000;
  const Bytes stripped = MakeHandTiff(strip);
  std::vector<Colour> one(1);
  try {
    PictureReader(stripped).ReadRect(PixelRegion{one.data(), 1, {5, 5, 5, 5}});
    ADD_FAILURE() << "a strip of 3.6 gigapixels was read";
  } catch (const Exception& e) {
    // The message is checked so that a failure for another reason, such as a malformed fixture,
    // doesn't pass as the limit at work.
    EXPECT_NE(e.Message().find("over the limit of 100 megapixels"), std::string::npos)
        << e.Message();
  }
}

TEST(TiffLimit, TheLimitGivenDecidesBothWays) {
  HandTiff strip;
  strip.width = 1000;
  strip.height = 3000;
  strip.tiled = false;
  strip.chunkHeight = 3000;  // one strip of 3 megapixels
  const Bytes bytes = MakeHandTiff(strip);
  std::vector<Colour> one(1);
  // A new reader each time, so a strip decoded under a larger limit can't serve a read under a
  // smaller one.
  const auto read = [&](std::int64_t limit) {
    PictureReader({bytes}, PictureLimits{.maxPixels = limit})
        .ReadRect(PixelRegion{one.data(), 1, {7, 7, 7, 7}});
  };
  // The limit is inclusive: 1000 x 3000 is exactly 3,000,000 pixels, refused at one less and read
  // at that number. The whole decode below obeys the same limit.
  EXPECT_THROW(read(2'999'999), Exception);
  EXPECT_NO_THROW(read(3'000'000));
  EXPECT_THROW(ReadPictureBytes(bytes, PictureLimits{.maxPixels = 2'000'000}), Exception);
  EXPECT_EQ(ReadPictureBytes(bytes, PictureLimits{.maxPixels = 3'000'000}).Width(), 1000);
}

// Heavy pixels are charged by their bytes: a 16-bit pixel of eight samples
// decodes 16 bytes and counts twice, an 8-bit RGB one counts once.
TEST(TiffLimit, HeavyPixelsAreChargedTheirBytes) {
  for (const auto& [picture, weight] :
       {std::pair{Picture(16, 8, PHOTOMETRIC_RGB, COMPRESSION_NONE), 2},
        std::pair{Picture(8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE), 1}}) {
    const Bytes bytes = WriteTiff(picture);
    // The strip that holds row 7, as libtiff cut the picture into strips.
    const std::int64_t pixels = std::int64_t{150} * TiffFileDecoder(bytes, 0, 150).ChunkHeight();
    std::vector<Colour> one(1, kUntouched);
    const auto read = [&](std::int64_t limit) {
      PictureReader({bytes}, PictureLimits{.maxPixels = limit})
          .ReadRect(PixelRegion{one.data(), 1, {7, 7, 7, 7}});
    };
    // Pins the charge from both sides. Were the strip 3 rows high, its 450 pixels would count as
    // 900 for eight 16-bit samples: a limit of 899 refuses, 900 reads.
    EXPECT_THROW(read(weight * pixels - 1), Exception) << picture.samples << " samples";
    EXPECT_NO_THROW(read(weight * pixels)) << picture.samples << " samples";
    // The accepted read must also have delivered its pixel. The extra samples are of unspecified
    // kind, so the colour comes from the first three alone.
    EXPECT_EQ(one[0], Expected(picture, 7, 7));
  }
}

// The batch reads each block's rectangle through the cache; a block whose
// tile is damaged fails alone.
class TiffBatchThreads : public testing::TestWithParam<unsigned> {};

TEST_P(TiffBatchThreads, EachBlockHasItsRectangleAndADamagedTileFailsOnlyItsBlocks) {
  HandTiff t;
  t.width = t.height = 512;
  // The 512 x 512 picture has four 256-pixel tiles, numbered by rows, so tile 3 starts at 256,
  // 256. Its declared size is halved, which leaves its data cut short.
  t.count = [](std::uint32_t k, std::uint32_t size) { return k == 3 ? size / 2 : size; };
  const Bytes bytes = MakeHandTiff(t);
  PictureReader reader(bytes);
  std::vector<BatchBlock> blocks;
  for (int k = 0; k < 24; ++k) {
    // y is at most 239, so a block ends by row 249, above the lower tiles that start at 256. x +
    // 100 is at most 499 and stays in the picture.
    const int x = (k * 37) % 400, y = (k * 91) % 240;  // never in the damaged tile
    blocks.push_back({-1, 100, PictureRect{x, y, x + 100, y + 10}});
  }
  blocks.push_back({-1, 100, PictureRect{300, 300, 310, 310}});  // in it
  blocks.push_back({-1, 100, PictureRect{}});                    // reads nothing
  // The callback may run on several threads. Each block has its own slot, and the count would show
  // a block delivered twice or not at all.
  std::vector<std::atomic<int>> made(blocks.size());
  std::vector<std::string> failures(blocks.size());
  // Atomics rather than vector<bool>, whose packed bits would make writes to neighbouring blocks a
  // data race.
  std::vector<std::atomic<bool>> right(blocks.size());
  RegionPicture unused(512, 512, PictureRect{});
  OrientedReader shown(reader, true);
  RunBlockBatch(shown, unused, blocks, GetParam(), [&](std::size_t k, const BatchPicture& p) {
    ++made[k];
    failures[k] = p.failure;
    // A failed block returns before its view is touched, so its entry in `right` stays false.
    if (!p.failure.empty()) return;
    // Starts true so that the block that reads nothing, with no pixel to compare, still counts as
    // right.
    bool same = true;
    const PictureRect& r = blocks[k].rect;
    for (int y = r.y0; y <= r.y1; ++y) {
      for (int x = r.x0; x <= r.x1; ++x) {
        same &= (*p.view.At(x, y) & kColourBits) == RgbColour(t.texture(x % 256, y % 256, 0),
                                                              t.texture(x % 256, y % 256, 1),
                                                              t.texture(x % 256, y % 256, 2));
      }
    }
    right[k] = same;
  });
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(made[k], 1) << "block " << k;
    // Relies on the order of the pushes above: the damaged block is the last but one, index 24 of
    // 26.
    const bool damaged = k == blocks.size() - 2;
    EXPECT_EQ(failures[k].empty(), !damaged) << "block " << k << ": " << failures[k];
    if (!damaged) {
      EXPECT_TRUE(right[k]) << "block " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, TiffBatchThreads, testing::Values(1u, 3u));

// Threads reading one decoder at once, all the same rectangles in the same
// order so that they keep asking for the same tiles together: each gets what
// one thread alone reads, and every tile is decoded once, however the threads
// interleave. A damaged tile fails every thread that reads it, those that
// waited for another's decode of it too.
class TiffSharedDecoder : public testing::TestWithParam<int> {};

TEST_P(TiffSharedDecoder, EachTileDecodedOnceAndEveryThreadGetsTheSerialPixels) {
  TiffToWrite p = Tiled(Picture(8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG));
  p.width = 300;
  p.height = 200;
  const Bytes bytes = WriteTiff(p);
  const int W = p.width, H = p.height;
  std::vector<PictureRect> rects;
  for (int k = 0; k < 60; ++k) {
    // The bounds keep each 40 x 30 rectangle inside the picture: x is at most 259 and ends by 298,
    // y is at most 169 and ends by 198.
    const int x = (k * 53) % (W - 40), y = (k * 29) % (H - 30);
    rects.push_back({x, y, x + 39, y + 29});
  }
  // The distinct tiles that the rectangles meet, found by the 32 x 16 tile size that Tiled sets.
  // The rectangle from 53, 29 to 92, 58 meets columns 1 to 2 and rows 1 to 3, so six tiles. The
  // set drops those met again by later rectangles.
  std::set<std::pair<int, int>> touched;
  for (const PictureRect& r : rects) {
    for (int row = r.y0 / 16; row <= r.y1 / 16; ++row)
      for (int column = r.x0 / 32; column <= r.x1 / 32; ++column) touched.insert({column, row});
  }
  constexpr int kRectPixels = 40 * 30;
  std::vector<Colour> serial(kRectPixels * rects.size(), kUntouched);
  TiffFileDecoder alone(bytes, 0, kMaxPictureSide);
  for (std::size_t k = 0; k < rects.size(); ++k) {
    // The reference passes false as the last argument and the threads pass true, so the two ways
    // of reading are checked against each other. Rectangle k fills its own 1,200 pixels with a
    // stride of 40.
    alone.ReadRect(rects[k], serial.data() + k * kRectPixels, 40, false);
  }

  const int threads = GetParam();
  TiffFileDecoder shared(bytes, 0, kMaxPictureSide);
  // One buffer a thread, so that the decoder is the only thing the threads share.
  std::vector<std::vector<Colour>> got(threads, std::vector<Colour>(serial.size(), kUntouched));
  // Holds every thread until all have arrived, so their first requests meet on the same tiles. The
  // count must equal the number of threads started, or they would wait for ever.
  std::latch start(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value because the loop changes it. The references are valid since all
    // threads are joined before the locals go.
    pool.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t k = 0; k < rects.size(); ++k) {
        shared.ReadRect(rects[k], got[t].data() + k * kRectPixels, 40, true);
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  // Read only after the joins, when the count is final. A larger number means that a tile was
  // decoded twice, by two threads at once or after being dropped from the cache.
  EXPECT_EQ(shared.ChunksDecoded(), static_cast<std::int64_t>(touched.size()));
  for (int t = 0; t < threads; ++t) {
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two vectors of 72,000 colours.
    EXPECT_TRUE(got[t] == serial) << "thread " << t;
  }
}

TEST_P(TiffSharedDecoder, ADamagedTileFailsEveryThreadThatReadsIt) {
  HandTiff t;
  t.width = t.height = 512;
  t.count = [](std::uint32_t k, std::uint32_t size) { return k == 3 ? size / 2 : size; };
  const Bytes bytes = MakeHandTiff(t);
  TiffFileDecoder shared(bytes, 0, kMaxPictureSide);
  const int threads = GetParam();
  const PictureRect damaged{300, 300, 310, 310}, sound{10, 10, 20, 20};
  std::vector<std::string> failures(threads);
  // Each thread owns 121 pixels, one 11 x 11 rectangle. The read of the sound tile reuses the slot
  // of the failed one.
  std::vector<Colour> pixels(static_cast<std::size_t>(threads) * 11 * 11);
  std::latch start(threads);
  std::vector<std::thread> pool;
  for (int k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      start.arrive_and_wait();
      try {
        shared.ReadRect(damaged, pixels.data() + k * 121, 11, true);
      } catch (const Exception& e) {
        // The exception must be caught within the thread, since one that leaves a thread's
        // function ends the program.
        failures[k] = e.Message();
      }
      // After its failure each thread reads a sound tile through the same decoder, so an error
      // must neither leave the decoder unusable nor keep a waiting thread blocked.
      shared.ReadRect(sound, pixels.data() + k * 121, 11, true);
    });
  }
  for (std::thread& thread : pool) thread.join();
  for (int k = 0; k < threads; ++k) {
    // The message names the tile by its top-left pixel: the rectangle starts at 300, 300, in the
    // tile at 256, 256.
    EXPECT_NE(failures[k].find("corrupt or truncated TIFF tile at 256, 256"), std::string::npos)
        << "thread " << k << ": " << failures[k];
    // Index 5 * 11 + 5 is the centre of the 11 x 11 rectangle from 10, 10, so picture pixel 15,
    // 15.
    EXPECT_EQ(pixels[k * 121 + 5 * 11 + 5],
              RgbColour(t.texture(15, 15, 0), t.texture(15, 15, 1), t.texture(15, 15, 2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, TiffSharedDecoder, testing::Values(1, 2, 8));

// Files made to cost: each is refused in one line, or read, with bounded work.
struct Hostile {
  const char* name;
  HandTiff file;
  PictureRect read;     // empty: opening alone is refused
  const char* message;  // what the one line says; empty: the read succeeds
};

// The change runs after the 512 x 512 default is set, so a case may override the size too.
HandTiff With(std::function<void(HandTiff&)> change) {
  HandTiff t;
  t.width = t.height = 512;
  change(t);
  return t;
}

const Hostile kHostile[] = {
    {"side_of_2_to_31",
     With([](HandTiff& t) {
       // One more than a signed 32-bit integer holds, so the side has to be refused before it is
       // converted to int.
       t.width = 1u << 31;
       t.chunks = 1;
     }),
     {},
     "has a side over"},
    {"offsets_past_the_end",
     With([](HandTiff& t) { t.offset = [](std::uint32_t, std::uint32_t) { return 0x7FFFFF00u; }; }),
     {10, 10, 20, 20},
     "tile at 0, 0"},
    {"sizes_past_the_end",
     With([](HandTiff& t) { t.count = [](std::uint32_t, std::uint32_t) { return 0x7FFFFF00u; }; }),
     {10, 10, 20, 20},
     "tile at 0, 0"},
    {"billions_of_tiles_few_offsets",
     With([](HandTiff& t) {
       // 62,500 tiles a side make about 3.9 billion, but the table holds one entry. The
       // rectangle's tile is number 1,953,156,250, far past its end.
       t.width = t.height = 1'000'000;
       t.chunkWidth = t.chunkHeight = 16;
       t.chunks = 1;
     }),
     {500000, 500000, 500010, 500010},
     "TIFF"},
    {"a_million_tiles",
     With([](HandTiff& t) {
       // A valid file that must be read: 1024 x 1024 tiles, of which the rectangle meets columns
       // and rows 500 to 506, so 49.
       t.width = t.height = 16384;
       t.chunkWidth = t.chunkHeight = 16;
     }),
     {8000, 8000, 8100, 8100},
     ""},
    {"zero_tile_size", With([](HandTiff& t) { t.chunkWidth = 0; }), {}, "TIFF"},
    {"unknown_compression",
     With([](HandTiff& t) { t.compression = 12345; }),
     {},
     "compression 12345"},
    {"truncated_tile",
     With(
         [](HandTiff& t) { t.count = [](std::uint32_t, std::uint32_t size) { return size / 3; }; }),
     {10, 10, 20, 20},
     "tile at 0, 0"},
};

void PrintTo(const Hostile& hostile, std::ostream* os) { *os << hostile.name; }

class TiffHostile : public testing::TestWithParam<Hostile> {};

TEST_P(TiffHostile, RefusedInOneLineOrReadWithBoundedWork) {
  const Hostile& h = GetParam();
  const Bytes bytes = MakeHandTiff(h.file);
  // Opening and reading are in one lambda because a file may be refused at either step. With an
  // empty rectangle only the opening is tried.
  const auto attempt = [&] {
    PictureReader reader(bytes);
    if (h.read.Empty()) return;
    const int w = h.read.x1 - h.read.x0 + 1;
    std::vector<Colour> got(static_cast<std::size_t>(w) * (h.read.y1 - h.read.y0 + 1));
    reader.ReadRect(PixelRegion{got.data(), w, h.read});
  };
  if (std::string(h.message).empty()) {
    EXPECT_NO_THROW(attempt());
    return;
  }
  try {
    attempt();
    ADD_FAILURE() << "read without a failure";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(h.message), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TiffHostile, testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A TIFF of one uncompressed strip, hand-made: 16-bit grey samples,
// `samples` of them a pixel, the strip's bytes declared in full but only
// `present` of them in the file.
Bytes SamplesTiff(std::uint32_t side, std::uint32_t samples, std::uint32_t present) {
  // The TIFF header: little-endian byte order, the number 42, and the first directory at offset 8,
  // right after these eight bytes.
  Bytes out = {'I', 'I', 42, 0, 8, 0, 0, 0};
  // Lowest byte first, to match the byte order in the header: 258 in two bytes is 2, then 1.
  const auto put = [&out](std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  // The largest case, 128 x 128 x 32768 x 2, is 2^30 and still fits 32 bits.
  const std::uint32_t stripBytes = side * side * samples * 2;
  // Each row is tag, type (3 is SHORT, 4 is LONG) and value. TIFF wants the tags in ascending
  // order.
  const std::uint32_t entries[][3] = {
      {256, 3, side}, {257, 3, side},    {258, 3, 16},   {259, 3, 1},          {262, 3, 1},
      {273, 4, 0},    {277, 3, samples}, {278, 3, side}, {279, 4, stripBytes}, {284, 3, 1}};
  // Where the strip starts: 8 bytes of header, 2 of entry count, ten entries of 12, and 4 for the
  // next directory's offset, so 134.
  const std::uint32_t data = 8 + 2 + 12 * std::size(entries) + 4;
  put(std::size(entries), 2);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2);
    put(type, 2);
    put(1, 4);
    put(tag == 273 ? data : value, 4);  // a SHORT sits in the first two bytes
  }
  // A next-directory offset of zero ends the chain, so the file has one page.
  put(0, 4);
  out.resize(out.size() + present, 0);
  return out;
}

// Every sample is decoded: a file of a few bytes declaring 32,768 samples a
// pixel is refused when opened, before its 1 GiB strip is allocated.
TEST(TiffHostile, ThousandsOfSamplesAPixelAreRefusedAtOpen) {
  // Six samples are the most allowed for grey, and seven the first refused. Only the six-sample
  // file is read, so it alone carries its full strip of 196,608 bytes; the others hold 1,024.
  for (const auto& [samples, refused] : {std::pair{6u, false}, {7u, true}, {32768u, true}}) {
    const Bytes bytes = SamplesTiff(128, samples, samples == 6 ? 128 * 128 * 6 * 2 : 1024);
    try {
      PictureReader reader(bytes);
      EXPECT_FALSE(refused) << samples << " samples were read";
      std::vector<Colour> one(1, kUntouched);
      reader.ReadRect(PixelRegion{one.data(), 1, {5, 5, 5, 5}});
      // The strip is all zeros and 0 is black in this colour model, so the accepted file gives
      // black.
      EXPECT_EQ(one[0], RgbColour(0, 0, 0));
    } catch (const Exception& e) {
      EXPECT_TRUE(refused) << e.Message();
      EXPECT_EQ(e.Message(),
                "TIFF of " + std::to_string(samples) +
                    " samples a pixel is not read (at most 6 for its colour model: 1 colour, an "
                    "alpha and 4 extra samples)");
    }
  }
}

TEST(TiffHostile, AChainThatLoopsHasNoFurtherPages) {
  HandTiff t;
  t.nextDirectory = 8;  // back to the first directory
  const Bytes bytes = MakeHandTiff(t);
  // The loop must not spoil the first page, which still opens.
  EXPECT_EQ(PictureReader(bytes).Width(), 256);
  // Following the loop round would reach a sixth directory, so this page must be refused because
  // the chain repeats. The next line asks for a number beyond the reader's own page limit.
  EXPECT_THROW(PictureReader(bytes, {}, 5), Exception);
  EXPECT_THROW(PictureReader(bytes, {}, TiffFileDecoder::kMaxPages + 1), Exception);
}

}  // namespace
