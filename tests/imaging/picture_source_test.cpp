// Readers of a file opened once (picture_source.h): each reads the picture
// whole from its first byte, side by side without moving one another, and
// none of them sees a file renamed over the name after it was opened. A pipe
// is read once, as it comes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/picture_source.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/tiff_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Returns void because the ASSERT macros can be used only in a function that does.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

constexpr int kSide = 48;

// A picture of the format whose pixels depend on `seed`.
struct Format {
  const char* name;
  std::function<Bytes(int seed)> make;
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

Bytes Png(int seed) {
  PngToWrite p;
  p.width = p.height = kSide;
  // The sum wraps modulo 256, and seeds 1 and 2 put every sample 101 apart: at (0, 0) they give
  // 101 and 202.
  p.sample = [seed](std::uint32_t x, std::uint32_t y) {
    return static_cast<std::uint8_t>(x * 5 + y * 3 + seed * 101);
  };
  return WritePng(p);
}

Bytes Jpeg(int seed) {
  JpegToWrite p;
  p.width = p.height = kSide;
  for (int k = 0; k < kSide * kSide * 3; ++k)
    p.samples.push_back(static_cast<std::uint8_t>(k * 7 + seed * 89));
  return WriteJpeg(p);
}

Bytes Tiff(int seed) {
  TiffToWrite p;
  p.width = p.height = kSide;
  // `s` is the sample within the pixel; the mask keeps eight bits, so x = y = 47, s = 2, seed 2
  // gives 610 & 0xFF = 98.
  p.sample = [seed](int x, int y, int s) {
    return static_cast<unsigned>(x * 3 + y * 5 + s * 40 + seed * 77) & 0xFF;
  };
  return WriteTiff(p);
}

const Format kFormats[] = {{"png", Png}, {"jpeg", Jpeg}, {"tiff", Tiff}};

// The expected pixels come from reading the same bytes in memory, so the tests compare two ways of
// reading, not fixed colours.
std::vector<Colour> Whole(const Bytes& bytes) { return ReadPictureBytes(bytes).Bitmap().Pixels(); }

class OpenedOnce : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override { dir = FreshDirectory(std::string("source-") + GetParam().name); }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_P(OpenedOnce, ReadersReadTheFileAsOpenedSideBySideAfterAnotherIsRenamedOverIt) {
  const Bytes first = GetParam().make(1), second = GetParam().make(2);
  // If both pictures gave the same pixels, the comparisons below could not tell which file was
  // read.
  ASSERT_NE(Whole(first), Whole(second));
  const fs::path path = dir / "picture", other = dir / "other";
  WriteBytes(path, first);
  WriteBytes(other, second);
  // Must be opened before the rename: the name changes hands afterwards, while the file already
  // open keeps its contents.
  const PictureSource source(path.string());
  fs::rename(other, path);
  // Proves that the name now leads to the second picture, so getting the first one below can only
  // come from `source`.
  ASSERT_EQ(ReadPictureFile(path.string()).Bitmap().Pixels(), Whole(second));

  PictureReader a(source), b(source);
  std::vector<Colour> fromA(kSide * kSide), fromB(kSide * kSide);
  a.Start();
  b.Start();
  // Taking turns makes a shared read position show up, as each reader would then move the other
  // on.
  for (int y = 0; y < kSide; ++y) {  // a row of one, then a row of the other
    a.ReadRows(fromA.data() + y * kSide, kSide, 1);
    b.ReadRows(fromB.data() + y * kSide, kSide, 1);
  }
  a.Finish();
  b.Finish();
  EXPECT_EQ(fromA, Whole(first));
  EXPECT_EQ(fromB, Whole(first));
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenedOnce, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureSource, APipeIsReadOnceAsItComes) {
  const Bytes png = Png(3);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // The whole picture goes in before anything reads, so it has to fit in the pipe's buffer or this
  // write would block.
  ASSERT_EQ(write(ends[1], png.data(), png.size()), static_cast<ssize_t>(png.size()));
  // With no writer left, the reader meets end of file after the last byte instead of waiting.
  close(ends[1]);
  const PictureSource source("/dev/fd/" + std::to_string(ends[0]));
  // Only now, since the path names this descriptor and the source has to open it first.
  close(ends[0]);
  EXPECT_FALSE(source.ReadsAgain());
  PictureReader reader(source);
  std::vector<Colour> pixels(kSide * kSide);
  reader.ReadRows(pixels.data(), kSide, kSide);
  EXPECT_EQ(pixels, Whole(png));
}

TEST(PictureSource, TellsWhyItCannotOpen) {
  const fs::path dir = FreshDirectory("source-errors");
  for (const auto& [path, message] :
       {std::pair{dir / "missing.png", "cannot open: No such file or directory"},
        std::pair{dir, "cannot read: Is a directory"}}) {
    try {
      PictureSource source(path.string());
      // Unlike FAIL, this does not return, so the other path is still tried and the directory
      // removed.
      ADD_FAILURE() << path << " opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  fs::remove_all(dir);
}

}  // namespace
