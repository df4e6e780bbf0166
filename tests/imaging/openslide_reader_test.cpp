// Slides read through OpenSlide by the picture reader: a libvips pyramid of
// JPEG tiles (made at test time), every level opened by its number. Each
// level's size, downsample and tile size are OpenSlide's; any rectangle of a
// level is, pixel for pixel, that rectangle of OpenSlide's read of the whole
// level from its origin (what a PNG of its read_region holds) and of the TIFF
// reader's decode of the same page. An Aperio SVS (made with tifffile) gives
// its resolution; transparency is laid over white as the TIFF reader lays
// it; auto takes the TIFF reader for both. A read over the limit, counted in
// the pixels asked of OpenSlide, is refused before OpenSlide is asked, and
// refusals are one line.
#include <gtest/gtest.h>
#include <openslide.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/colour.h"
#include "imaging/exception.h"
#include "imaging/read/openslide_decoder.h"
#include "imaging/read/picture_file.h"
#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024, kHeight = 768;  // halves evenly down to 128 x 96
constexpr Colour kUntouched = 0xFF123456u;

class OpenSlideReader : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char folder[] = "/tmp/swivlet-openslide-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    std::ofstream ppm(dir_ / "p.ppm", std::ios::binary);
    ppm << "P6 " << kWidth << " " << kHeight << " 255\n";
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        ppm.put(static_cast<char>((x * 3 + y) & 255)).put(static_cast<char>((y * 5 ^ x) & 255));
        ppm.put(static_cast<char>(((x * y) >> 6) & 255));
      }
    }
    ppm.close();
    const CommandResult made = RunCommand(
        "vips tiffsave p.ppm pyramid.tif --tile --pyramid --tile-width 128 --tile-height 128 "
        "--compression jpeg --Q 90",
        dir_);
    ASSERT_EQ(made.status, 0) << made.err;
    path_ = (dir_ / "pyramid.tif").string();
    // 1300 x 1000: its level 3, 162 x 125, has OpenSlide's downsample 649 / 81.
    const CommandResult uneven = RunCommand(
        "vips crop p.ppm wide.v 0 0 1000 768 && vips embed wide.v uneven.ppm 0 0 1300 1000 "
        "--extend copy && vips tiffsave uneven.ppm uneven.tif --tile --pyramid "
        "--tile-width 256 --tile-height 256 --compression jpeg --Q 90",
        dir_);
    ASSERT_EQ(uneven.status, 0) << uneven.err;
    // An Aperio SVS: level 0, a thumbnail page, level 1, a label page.
    const CommandResult svs = RunCommand(std::string(SWIVLET_PYTHON3) + R"( -c '
import numpy as np, tifffile
gy, gx = np.mgrid[0:768, 0:1024]
p = np.stack([(gx * 3 + gy) & 255, (gy * 5 ^ gx) & 255, ((gx * gy) >> 6) & 255], -1)
p = p.astype(np.uint8)
head = "Aperio Image Library v12.0.0\r\n"
level = head + "1024x768 [0,0 1024x768] (128x128) RGB|AppMag = 20|MPP = 0.25"
kw = dict(compression="zlib", photometric="rgb", metadata=None)
with tifffile.TiffWriter("slide.svs") as t:
    t.write(p, tile=(128, 128), description=level, **kw)
    t.write(p[::8, ::8].copy(), description=head + "thumbnail", **kw)
    t.write(p[::2, ::2].copy(), tile=(128, 128), description=level, **kw)
    t.write(p[:64, :64].copy(), subfiletype=1, description=head + "label 64x64", **kw)
# Every alpha across, every colour value down, unassociated.
a = np.zeros((256, 256, 4), np.uint8)
a[..., 0] = np.arange(256)[:, None]
a[..., 1] = 255 - np.arange(256)[:, None]
a[..., 2] = (np.arange(256)[:, None] * 7) & 255
a[..., 3] = np.arange(256)[None, :]
tifffile.imwrite("alpha.tif", a, tile=(128, 128), photometric="rgb",
                 extrasamples=["unassalpha"], compression="zlib", metadata=None)
')",
                                         dir_);
    ASSERT_EQ(svs.status, 0) << svs.err;
    svs_ = (dir_ / "slide.svs").string();
    // More samples a pixel than the TIFF reader takes; OpenSlide would read
    // the first extra sample as alpha.
    const CommandResult nine = RunCommand(std::string(SWIVLET_PYTHON3) + R"( -c '
import numpy as np, tifffile
tifffile.imwrite("nine.tif", np.full((256, 256, 9), 40, np.uint8), tile=(128, 128),
                 photometric="rgb", extrasamples=[0] * 6, metadata=None)
')",
                                          dir_);
    ASSERT_EQ(nine.status, 0) << nine.err;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  static fs::path dir_;
  static std::string path_;
  static std::string svs_;
};
fs::path OpenSlideReader::dir_;
std::string OpenSlideReader::path_;
std::string OpenSlideReader::svs_;

// OpenSlide's own read of the whole level from its origin, laid over white.
std::vector<Colour> WholeLevel(const std::string& path, int level, int w, int h) {
  openslide_t* slide = openslide_open(path.c_str());
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) * h);
  openslide_read_region(slide, argb.data(), 0, 0, level, w, h);
  EXPECT_EQ(openslide_get_error(slide), nullptr);
  openslide_close(slide);
  std::vector<Colour> out;
  for (const std::uint32_t p : argb) {
    const std::uint32_t a = p >> 24;
    out.push_back(
        RgbColour(((p >> 16) & 255) + 255 - a, ((p >> 8) & 255) + 255 - a, (p & 255) + 255 - a));
  }
  return out;
}

TEST_F(OpenSlideReader, EveryLevelsRectanglesAreOpenSlidesWholeReadAndTheTiffReaders) {
  PictureReader first(path_, {}, {}, PictureBackend::OpenSlide);
  ASSERT_TRUE(first.ReadByOpenSlide());
  const TiffLevels levels = first.Levels();
  ASSERT_EQ(levels.slide.levels.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const SlideLevel& l = levels.slide.levels[k];
    SCOPED_TRACE("level " + std::to_string(k));
    EXPECT_EQ(l.width, kWidth >> k);
    EXPECT_EQ(l.height, kHeight >> k);
    EXPECT_EQ(l.downsample, 1 << k);
    EXPECT_EQ(l.tileWidth, 128);
    EXPECT_EQ(l.tileHeight, 128);
    EXPECT_EQ(levels.directories[k], static_cast<std::uint64_t>(k));

    PictureReader slide(path_, {}, PicturePage{0, levels.directories[k]},
                        PictureBackend::OpenSlide);
    PictureReader tiff(path_, {}, PicturePage{k}, PictureBackend::Tiff);
    const int w = slide.Width(), h = slide.Height();
    ASSERT_EQ(w, l.width);
    ASSERT_EQ(h, l.height);
    EXPECT_EQ(slide.RegionGrainWidth(), 128);
    const std::vector<Colour> whole = WholeLevel(path_, k, w, h);
    // Single pixels at the corners, rectangles across tile borders, odd
    // places and sizes, the last column and row, the whole level.
    const PictureRect rects[] = {
        {0, 0, 0, 0},         {w - 1, h - 1, w - 1, h - 1}, {5, 3, 140, 130},
        {127, 127, 128, 128}, {w / 3, h / 5, w - 1, h / 2}, {0, h - 1, w - 1, h - 1},
        {0, 0, w - 1, h - 1}};
    for (PictureRect r : rects) {
      // Within the small levels too.
      r = {std::min(r.x0, w - 2), std::min(r.y0, h - 2), std::min(r.x1, w - 1),
           std::min(r.y1, h - 1)};
      const int rw = r.x1 - r.x0 + 1, rh = r.y1 - r.y0 + 1;
      std::vector<Colour> got(static_cast<std::size_t>(rw) * rh, kUntouched);
      std::vector<Colour> own(got.size(), kUntouched);
      slide.ReadRegion(PixelRegion{got.data(), rw, r});
      tiff.ReadRegion(PixelRegion{own.data(), rw, r});
      bool same = true, sameAsTiff = true;
      for (int y = r.y0; y <= r.y1; ++y) {
        for (int x = r.x0; x <= r.x1; ++x) {
          const Colour g = got[(y - r.y0) * rw + (x - r.x0)];
          same &= g == whole[static_cast<std::size_t>(y) * w + x];
          sameAsTiff &= g == (own[(y - r.y0) * rw + (x - r.x0)] & kColourBits);
        }
      }
      EXPECT_TRUE(same) << "rect " << r.x0 << "," << r.y0 << ".." << r.x1 << "," << r.y1;
      EXPECT_TRUE(sameAsTiff) << "rect " << r.x0 << "," << r.y0 << ".." << r.x1 << "," << r.y1;
    }
  }
}

// The resolution from OpenSlide's properties, the SVS's thumbnail and label
// left out of its levels; every level of it the TIFF reader's page.
TEST_F(OpenSlideReader, AnAperioSlidesResolutionAndLevels) {
  PictureReader reader(svs_, {}, {}, PictureBackend::OpenSlide);
  const SlideLevels slide = reader.Levels().slide;
  ASSERT_EQ(slide.levels.size(), 2u);
  EXPECT_EQ(slide.levels[1].width, 512);
  EXPECT_EQ(slide.levels[1].downsample, 2);
  EXPECT_EQ(slide.mppX, 0.25);
  EXPECT_EQ(slide.mppY, 0.25);
  EXPECT_EQ(slide.objectivePower, 20);
  for (const auto& [level, page] : {std::pair{0, 0}, std::pair{1, 2}}) {
    PictureReader slideLevel(svs_, {}, PicturePage{0, static_cast<std::uint64_t>(level)},
                             PictureBackend::OpenSlide);
    PictureReader tiff(svs_, {}, PicturePage{page}, PictureBackend::Tiff);
    const PictureRect r{90, 70, 300, 250};
    std::vector<Colour> a(211 * 181), b(211 * 181);
    slideLevel.ReadRegion(PixelRegion{a.data(), 211, r});
    tiff.ReadRegion(PixelRegion{b.data(), 211, r});
    for (Colour& c : b) c &= kColourBits;
    EXPECT_TRUE(a == b) << "level " << level;
  }
}

// OpenSlide's premultiplied colours laid over white are what the TIFF reader
// lays over white from the file's own colours and alpha, at every alpha.
TEST_F(OpenSlideReader, TransparencyIsLaidOverWhiteAsTheTiffReaderLaysIt) {
  const std::string path = (dir_ / "alpha.tif").string();
  PictureReader slide(path, {}, {}, PictureBackend::OpenSlide);
  PictureReader tiff(path, {}, {}, PictureBackend::Tiff);
  const PictureRect r{0, 0, 255, 255};
  std::vector<Colour> a(256 * 256), b(256 * 256);
  slide.ReadRegion(PixelRegion{a.data(), 256, r});
  tiff.ReadRegion(PixelRegion{b.data(), 256, r});
  int differing = 0;
  for (std::size_t k = 0; k < a.size(); ++k) differing += a[k] != (b[k] & kColourBits);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(a[5 * 256 + 0], RgbColour(255, 255, 255)) << "transparent is white";
  EXPECT_EQ(a[5 * 256 + 255], RgbColour(5, 250, 35)) << "opaque is the colour";
}

// Auto takes the TIFF reader for what it reads, generic tiled TIFF and SVS
// alike; OpenSlide only when asked.
TEST_F(OpenSlideReader, AutoReadsWhatTheTiffReaderReadsWithIt) {
  for (const std::string& path : {path_, svs_}) {
    EXPECT_FALSE(PictureReader(path, {}, {}, PictureBackend::Auto).ReadByOpenSlide()) << path;
    EXPECT_FALSE(PictureReader(path, {}, {}, PictureBackend::Tiff).ReadByOpenSlide()) << path;
    EXPECT_TRUE(PictureReader(path, {}, {}, PictureBackend::OpenSlide).ReadByOpenSlide()) << path;
  }
}

// Where a pixel's level-0 place does not divide back to it, OpenSlide is
// asked from the nearest corner that does, and the limit counts that.
TEST_F(OpenSlideReader, AReadFromAPixelOpenSlideWouldResampleStartsAtAWholeOne) {
  const std::string uneven = (dir_ / "uneven.tif").string();
  const OpenSlideDecoder level3(uneven, 3, kMaxPictureSide);
  ASSERT_EQ(level3.Width(), 162);
  const struct {
    int level;
    PictureRect rect, asked;
  } cases[] = {
      {3, {100, 90, 120, 100}, {81, 81, 120, 100}},  // back to the 81st pixel
      {3, {81, 0, 161, 124}, {81, 0, 161, 124}},     // already whole
      {3, {80, 100, 90, 124}, {0, 81, 90, 124}},     // only the origin is before 80
      {2, {101, 77, 200, 99}, {101, 77, 200, 99}},   // a whole downsample: as asked
  };
  for (const auto& c : cases) {
    const OpenSlideDecoder decoder(uneven, c.level, kMaxPictureSide);
    const PictureRect got = decoder.AskedRect(c.rect);
    EXPECT_TRUE(got.x0 == c.asked.x0 && got.y0 == c.asked.y0 && got.x1 == c.asked.x1 &&
                got.y1 == c.asked.y1)
        << c.level << ": " << got.x0 << "," << got.y0 << ".." << got.x1 << "," << got.y1;
  }
  const PictureRect r{100, 90, 120, 100};
  const std::int64_t asked = (120 - 81 + 1) * (100 - 81 + 1);
  EXPECT_EQ(level3.AskedPixels(r), asked);
  std::vector<Colour> got(21 * 11);
  PictureReader exact(uneven, {asked}, PicturePage{0, 3}, PictureBackend::OpenSlide);
  EXPECT_NO_THROW(exact.ReadRegion(PixelRegion{got.data(), 21, r}));
  PictureReader under(uneven, {asked - 1}, PicturePage{0, 3}, PictureBackend::OpenSlide);
  EXPECT_THROW(under.ReadRegion(PixelRegion{got.data(), 21, r}), Exception);
}

TEST_F(OpenSlideReader, TheLimitCountsThePixelsAskedOfOpenSlide) {
  const PictureRect r{10, 20, 209, 119};  // 200 x 100, across four tiles
  std::vector<Colour> got(200 * 100);
  PictureReader exact(path_, {200 * 100}, {}, PictureBackend::OpenSlide);
  EXPECT_NO_THROW(exact.ReadRegion(PixelRegion{got.data(), 200, r}));
  PictureReader under(path_, {200 * 100 - 1}, {}, PictureBackend::OpenSlide);
  try {
    under.ReadRegion(PixelRegion{got.data(), 200, r});
    ADD_FAILURE() << "read over the limit";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "reading it decodes 20000 pixels asked of OpenSlide, over the limit of 0.019999 "
              "megapixels");
  }
}

// What OpenSlide refuses, and what the picture reader refuses of a slide,
// each in one line.
TEST_F(OpenSlideReader, RefusalsAreOneLineWithTheReason) {
  const CommandResult made = RunCommand(
      "printf '[Virtual Microscope Specimen]\\nNoLayers=1\\nNoJpegColumns=1\\nNoJpegRows=1\\n"
      "ImageFile=gone.jpg\\nMapFile=gone.jpg\\nOptimisationFile=gone.opt\\n' > broken.vms && vips "
      "copy p.ppm plain.png",
      dir_);
  ASSERT_EQ(made.status, 0) << made.err;
  const struct {
    std::string path;
    PictureBackend backend;
    PicturePage page;
    std::string message;
  } cases[] = {
      // OpenSlide's own words for a slide it knows but cannot open.
      {(dir_ / "broken.vms").string(),
       PictureBackend::Auto,
       {},
       "OpenSlide rejects the file: Couldn't open"},
      {(dir_ / "broken.vms").string(),
       PictureBackend::OpenSlide,
       {},
       "OpenSlide rejects the file: Couldn't open"},
      {(dir_ / "broken.vms").string(), PictureBackend::Tiff, {}, "unknown format"},
      {(dir_ / "plain.png").string(),
       PictureBackend::OpenSlide,
       {},
       "not a slide format OpenSlide reads"},
      {path_, PictureBackend::OpenSlide, PicturePage{0, 4}, "no level 4 in the slide"},
      // A generic TIFF the TIFF reader refuses is not handed to OpenSlide.
      {(dir_ / "nine.tif").string(), PictureBackend::Auto, {}, "TIFF of 9 samples a pixel"},
      {path_, PictureBackend::OpenSlide, PicturePage{1}, "no page 1"},
  };
  for (const auto& c : cases) {
    try {
      PictureReader reader(c.path, {}, c.page, c.backend);
      ADD_FAILURE() << c.path << " opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind(c.message, 0), 0u) << e.Message();
      EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
    }
  }
}

}  // namespace
