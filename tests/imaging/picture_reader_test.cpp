// Picture files: CMYK and YCCK JPEGs come out as viewers show them, while the
// stored payload keeps refusing them with the number alone; reading stops at
// the picture's end, so a picture followed by a stream that never ends is read
// as if it stood alone.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <jerror.h>
#include <unistd.h>

#include "geometry/colour.h"
#include "imaging/exception.h"
#include "imaging/read/jpeg_decoder.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Ink {
  std::uint8_t c, m, y, k;
};

// Four flat 8 x 8 blocks (flat blocks survive quality 100 unchanged) of ink
// values, top-left, top-right, bottom-left, bottom-right, and the RGB each
// must give: 255 (1 - c)(1 - k) and so on, rounded, worked out by hand.
constexpr Ink kInks[4] = {{51, 153, 0, 102}, {0, 0, 0, 0}, {255, 0, 255, 0}, {0, 102, 204, 51}};
constexpr Colour kSeen[4] = {RgbColour(122, 61, 153), RgbColour(255, 255, 255),
                             RgbColour(0, 255, 0), RgbColour(204, 122, 41)};

struct InkCase {
  const char* name;
  J_COLOR_SPACE stored;
  bool adobe;
  int tolerance;  // YCCK goes through a lossy colour transform in the encoder
};
void PrintTo(const InkCase& c, std::ostream* os) { *os << c.name; }

Bytes InkJpeg(const InkCase& c) {
  JpegToWrite p;
  p.components = 4;
  p.stored = c.stored;
  p.adobeMarker = c.adobe;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Ink& ink = kInks[(y / 8) * 2 + x / 8];
      for (const std::uint8_t v : {ink.c, ink.m, ink.y, ink.k}) {
        // With the Adobe marker the file holds inverted ink.
        p.samples.push_back(c.adobe ? static_cast<std::uint8_t>(255 - v) : v);
      }
    }
  }
  return WriteJpeg(p);
}

class InkJpegTest : public testing::TestWithParam<InkCase> {};

TEST_P(InkJpegTest, PictureFileShowsItAsViewersDo) {
  const Bytes jpeg = InkJpeg(GetParam());
  RasterPicture picture = ReadPictureBytes(jpeg);
  ASSERT_EQ(picture.Width(), 16);
  ASSERT_EQ(picture.Height(), 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Colour got = picture.Bitmap().Pixel(x, y);
      const Colour want = kSeen[(y / 8) * 2 + x / 8];
      for (int shift = 0; shift < 24; shift += 8) {
        const int g = static_cast<int>(got >> shift & 0xFF),
                  w = static_cast<int>(want >> shift & 0xFF);
        ASSERT_LE(std::abs(g - w), GetParam().tolerance)
            << "pixel (" << x << ", " << y << ") channel " << shift / 8;
      }
    }
  }
}

TEST_P(InkJpegTest, StoredPayloadStillRefusesItByNumberAlone) {
  class Discard final : public JpegSink {
    void Begin(int, int) override {}
    void Line(int, const std::uint8_t*) override {}
  } sink;
  try {
    DecodeJpeg(InkJpeg(GetParam()), sink);
    FAIL() << "decoded";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(JERR_CONVERSION_NOTIMPL));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, InkJpegTest,
                         testing::Values(InkCase{"AdobeCmyk", JCS_CMYK, true, 0},
                                         InkCase{"PlainCmyk", JCS_CMYK, false, 0},
                                         InkCase{"AdobeYcck", JCS_YCCK, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture file as a pipe whose writer sends the picture and then zeros for
// as long as anyone reads.
class EndlessPipe {
 public:
  explicit EndlessPipe(const Bytes& picture) {
    std::signal(SIGPIPE, SIG_IGN);
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
    writer_ = std::thread([this, picture] {
      const std::vector<std::uint8_t> zeros(1 << 16);
      if (write(fds_[1], picture.data(), picture.size()) < 0) return;
      while (write(fds_[1], zeros.data(), zeros.size()) > 0) sent_ += zeros.size();
    });
  }
  ~EndlessPipe() {
    close(fds_[0]);
    writer_.join();
    close(fds_[1]);
  }
  std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }

 private:
  int fds_[2];
  std::thread writer_;
  std::size_t sent_ = 0;
};

struct EndlessCase {
  const char* name;
  Bytes (*picture)();
};
void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

Bytes SmallJpeg() {
  JpegToWrite p;
  p.width = 40;
  p.height = 24;
  for (int k = 0; k < 40 * 24 * 3; ++k) p.samples.push_back(static_cast<std::uint8_t>(k * 5));
  return WriteJpeg(p);
}

Bytes SmallPng() {
  const fs::path dir = FreshDirectory("small-png");
  RasterSurface surface(40, 24, 0x00336699);
  for (int x = 0; x < 40; ++x) surface.SetPixel(x, x % 24, RgbColour(x, 2 * x, 3 * x));
  WriteBlockFile((dir / "p.png").string(), BlockFormat::Png, surface);
  const std::string text = Slurp(dir / "p.png");
  fs::remove_all(dir);
  return Bytes(text.begin(), text.end());
}

class EndlessTailTest : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessTailTest, ReadingStopsAtThePicturesEnd) {
  const Bytes picture = GetParam().picture();
  const RasterPicture alone = ReadPictureBytes(picture);
  RasterPicture piped = [&] {
    EndlessPipe pipe(picture);
    return ReadPictureFile(pipe.Path());
  }();
  EXPECT_EQ(piped.Bitmap().Pixels(), const_cast<RasterPicture&>(alone).Bitmap().Pixels());
}

INSTANTIATE_TEST_SUITE_P(Table, EndlessTailTest,
                         testing::Values(EndlessCase{"Jpeg", SmallJpeg},
                                         EndlessCase{"Png", SmallPng}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
