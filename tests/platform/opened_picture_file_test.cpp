// A picture file opened once (platform/opened_picture_file.h): its header is
// the file's as opened and every decode reads that open file, so a file
// renamed over the name meanwhile is not seen; a decode that finds another
// header (the file rewritten in place) is refused; a pipe decodes once; only
// a JPEG as stored decodes reduced, to the library's reduced size; a stopped
// decode gives nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "geometry/colour.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "platform/opened_picture_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

// The samples run on one after another, three to a pixel, and the cast wraps them modulo 256. The
// seed shifts where they start: the first sample is 89 for seed 1 and 178 for seed 2, so pictures
// of different seeds can be told apart even at equal sizes.
Bytes Jpeg(int width, int height, int seed) {
  JpegToWrite p;
  p.width = width;
  p.height = height;
  for (int k = 0; k < width * height * 3; ++k) {
    p.samples.push_back(static_cast<std::uint8_t>(k * 7 + seed * 89));
  }
  return WriteJpeg(p);
}

Bytes Png(int width, int height, int seed) {
  PngToWrite p;
  p.width = static_cast<std::uint32_t>(width);
  p.height = static_cast<std::uint32_t>(height);
  // Each sample follows from its position, wrapped modulo 256 by the cast: at (0, 0) it is 101 for
  // seed 1 and 202 for seed 2.
  p.sample = [seed](std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(x * 5 + y * 3 + seed * 101);
  };
  return WritePng(p);
}

// A maker is a plain function pointer, so one set of tests runs over each format and builds
// pictures of the size and seed it needs.
struct Format {
  const char* name;
  Bytes (*make)(int width, int height, int seed);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// The image's colours, as the reader gives them.
std::vector<Colour> Colours(const QImage& image) {
  std::vector<Colour> colours;
  for (int y = 0; y < image.height(); ++y) {
    // Each row is fetched by its own pointer because a QImage may pad its scan lines. The cast
    // needs pixels as wide as a Colour, and the mask drops the bits outside kColourBits, which
    // would otherwise take part in the comparison with Read.
    const auto* row = reinterpret_cast<const Colour*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) colours.push_back(row[x] & kColourBits);
  }
  return colours;
}

// The expected colours come from the bytes in memory, not through OpenedPictureFile, so a file
// swapped or rewritten on disk cannot alter them.
std::vector<Colour> Read(const Bytes& bytes) { return ReadPictureBytes(bytes).Bitmap().Pixels(); }

class OpenedFile : public ::testing::TestWithParam<Format> {
 protected:
  // The format's name keeps the directories of the two instantiations apart.
  void SetUp() override { dir = FreshDirectory(std::string("opened-") + GetParam().name); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(OpenedFile, EveryDecodeReadsTheFileAsOpenedThoughAnotherIsRenamedOverIt) {
  const Bytes first = GetParam().make(40, 30, 1);
  const fs::path path = dir / "picture", other = dir / "other";
  WriteBytes(path, first);
  WriteBytes(other, GetParam().make(30, 20, 2));
  OpenedPictureFile file(path.string());
  // The rename gives the name to the 30x20 picture while the first file lives on through the open
  // descriptor. The sizes differ, so a decode that went back to the path would show at once.
  fs::rename(other, path);
  EXPECT_EQ(file.Header().width, 40);
  EXPECT_EQ(file.Header().height, 30);
  for (int decode = 0; decode < 2; ++decode) {  // the header's reader, then a fresh one
    const QImage image = file.Decode();
    ASSERT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(Colours(image), Read(first));
  }
}

TEST_P(OpenedFile, ADecodeThatFindsAnotherHeaderIsRefused) {
  const fs::path path = dir / "picture";
  WriteBytes(path, GetParam().make(40, 30, 1));
  OpenedPictureFile file(path.string());
  // This decode uses up the reader that the header came from, so the next one has to read a header
  // again and meets 30x20 where 40x30 was recorded.
  file.Decode();
  WriteBytes(path, GetParam().make(30, 20, 2));  // the same file, rewritten
  try {
    file.Decode();
    ADD_FAILURE() << "decoded a file that changed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the file changed while it was read");
  }
}

TEST_P(OpenedFile, AStoppedDecodeGivesNothingAndTheNextOneIsWhole) {
  const Bytes bytes = GetParam().make(40, 30, 1);
  WriteBytes(dir / "picture", bytes);
  OpenedPictureFile file((dir / "picture").string());
  int looks = 0;
  // The callback answers true on its first call, which asks for a stop. A count of exactly one
  // shows that it is not asked again afterwards.
  EXPECT_TRUE(file.Decode(1, [&](int) { return ++looks > 0; }).isNull());
  EXPECT_EQ(looks, 1);
  EXPECT_EQ(Colours(file.Decode()), Read(bytes));
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenedFile,
                         ::testing::Values(Format{"jpeg", Jpeg}, Format{"png", Png}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenedPictureFile, APipeDecodesOnce) {
  // The picture is kept tiny because the write below happens before anything reads: it has to fit
  // in the pipe's buffer or the test would block.
  const Bytes jpeg = Jpeg(16, 16, 3);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], jpeg.data(), jpeg.size()), static_cast<ssize_t>(jpeg.size()));
  // The reader meets the end of the data only once no write end is open; left open, a read past
  // the last byte would wait forever.
  close(ends[1]);
  OpenedPictureFile file("/dev/fd/" + std::to_string(ends[0]));
  // The file opened its own descriptor through /dev/fd, so the pipe stays readable after this end
  // is closed.
  close(ends[0]);
  EXPECT_FALSE(file.DecodesReduced());
  EXPECT_EQ(Colours(file.Decode()), Read(jpeg));
  // The first decode drained the pipe and its bytes cannot be read again, so a second decode has
  // to raise.
  EXPECT_THROW(file.Decode(), Exception);
}

struct ReducedCase {
  const char* name;
  Bytes bytes;
  bool reduces;
};

void PrintTo(const ReducedCase& c, std::ostream* os) { *os << c.name; }

class Reduced : public ::testing::TestWithParam<ReducedCase> {};

TEST_P(Reduced, OnlyAJpegAsStoredDecodesSmaller) {
  const fs::path dir = FreshDirectory(std::string("reduced-") + GetParam().name);
  WriteBytes(dir / "picture", GetParam().bytes);
  OpenedPictureFile file((dir / "picture").string());
  EXPECT_EQ(file.DecodesReduced(), GetParam().reduces);
  // Asks for a quarter of the size each way. For the 41x29 JPEG that is 10.25 by 7.25, rounded up
  // to 11x8; neither side divides by 4, so rounding down would give 10x7 and fail.
  const QImage image = file.Decode(4);
  // Cases that do not reduce are held to the header's own size, so the turned JPEG is checked
  // without stating here which way round its sides are.
  const QSize shown(file.Header().width, file.Header().height);
  // The library's reduced size rounds up.
  EXPECT_EQ(image.size(), GetParam().reduces ? QSize(11, 8) : shown);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Reduced,
    ::testing::Values(ReducedCase{"jpeg", Jpeg(41, 29, 1), true},
                      ReducedCase{"turned_jpeg", WithJpegOrientation(Jpeg(41, 29, 1), 6), false},
                      ReducedCase{"png", Png(41, 29, 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
