// swivlet-rotate on TIFF pictures: a block from a tiled or stripped TIFF is
// the block from a PNG of the same pixels; --edges keeps the list's order and
// fails only the edges whose tiles are damaged; --page picks the page and
// --info names it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/colour.h"
#include "geometry/orientation.h"
#include "imaging/write/png_block.h"
#include "tests/support/command.h"
#include "tests/support/tiff_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 300, kHeight = 200;

unsigned Sample(int x, int y, int s) { return (x * (3 + s) + y * (7 - 2 * s) + x * y % 13) % 256u; }

void Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The same pixels as a PNG, written by the block writer; turned as a TIFF
// tagged with `orientation` is shown.
Bytes Png(int orientation = 1) {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  const OrientationMap map(orientation, kWidth, kHeight);
  const BlockRows rows{
      map.ShownWidth(), map.ShownHeight(), [&map](int first, int last, std::uint32_t* out) {
        for (int y = first; y <= last; ++y) {
          for (int x = 0; x < map.ShownWidth(); ++x) {
            const PixelPlace at = map.StoredPixel({x, y});
            *out++ = RgbColour(Sample(at.x, at.y, 0), Sample(at.x, at.y, 1), Sample(at.x, at.y, 2));
          }
        }
      }};
  WritePngBlock(file, rows, 1);
  std::fclose(file);
  Bytes bytes(data, data + size);
  std::free(data);
  return bytes;
}

TiffToWrite Picture(bool tiled) {
  TiffToWrite p;
  p.width = kWidth;
  p.height = kHeight;
  p.compression = COMPRESSION_ADOBE_DEFLATE;
  p.sample = Sample;
  if (tiled) p.tileWidth = p.tileHeight = 32;
  return p;
}

class TiffTool : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDirectory("tiff-tool"); }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  }
  fs::path dir_;
};

// Across many tiles, at the corners, off the picture, and reading nothing.
const char* const kEdges[] = {"20 150 250 60", "0 0 -30 10", "299 199 260 170",
                              "-500 -500 -400 -500", "150 100 151 100"};

TEST_F(TiffTool, BlocksAreThoseOfTheSamePixelsAsPng) {
  Save(dir_ / "p.png", Png());
  Save(dir_ / "tiled.tif", WriteTiff(Picture(true)));
  Save(dir_ / "strips.tif", WriteTiff(Picture(false)));
  // The smooth rules' taps reach past the nearest pixel: a region read must
  // hold them too.
  for (const std::string rule : {"", " --interpolation bilinear", " --interpolation bicubic"}) {
    std::string list;
    for (int k = 0; k < static_cast<int>(std::size(kEdges)); ++k) {
      list += std::string(kEdges[k]) + "\n";
      const CommandResult want =
          Run("--picture p.png -o want.png" + rule + " -- " + std::string(kEdges[k]));
      ASSERT_EQ(want.status, 0) << want.err;
      // Standard input through a pipe, which does not seek, is held whole.
      for (const auto& [before, picture] :
           {std::pair{"", "tiled.tif"}, std::pair{"", "strips.tif"},
            std::pair{"cat tiled.tif | ", "-"}, std::pair{"cat strips.tif | ", "-"}}) {
        const std::string tif = std::string(before) + picture;
        const CommandResult got =
            RunCommand(std::string(before) + SWIVLET_ROTATE + " --picture " + picture +
                           " -o got.png" + rule + " -- " + kEdges[k],
                       dir_);
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(Slurp(dir_ / "got.png"), Slurp(dir_ / "want.png"))
            << tif << rule << " " << kEdges[k];
      }
    }
    std::ofstream(dir_ / "edges.txt") << list;
    const CommandResult batch = Run("--picture tiled.tif --edges edges.txt -o 'b-%d.png'" + rule);
    ASSERT_EQ(batch.status, 0) << batch.err;
    for (int k = 0; k < static_cast<int>(std::size(kEdges)); ++k) {
      ASSERT_EQ(Run("--picture p.png -o want.png" + rule + " -- " + std::string(kEdges[k])).status,
                0);
      EXPECT_EQ(Slurp(dir_ / ("b-" + std::to_string(k) + ".png")), Slurp(dir_ / "want.png"))
          << "edge " << k << rule;
    }
  }
}

// The orientation tag is applied as a JPEG's Exif orientation is: the block of
// a tagged TIFF is the block of its pixels turned, single and batched.
TEST_F(TiffTool, OrientationTagTurnsThePicture) {
  for (const int orientation : {3, 6, 8}) {
    const std::string name = "turned-" + std::to_string(orientation);
    Save(dir_ / (name + ".png"), Png(orientation));
    TiffToWrite p = Picture(true);
    p.orientation = orientation;
    Save(dir_ / (name + ".tif"), WriteTiff(p));
    std::string list;
    for (const char* edge : kEdges) list += std::string(edge) + "\n";
    Save(dir_ / "edges.txt", Bytes(list.begin(), list.end()));
    ASSERT_EQ(Run("--picture " + name + ".tif --edges edges.txt -o 'b-%d.png'").status, 0);
    for (int k = 0; k < static_cast<int>(std::size(kEdges)); ++k) {
      ASSERT_EQ(Run("--picture " + name + ".png -o want.png -- " + kEdges[k]).status, 0);
      ASSERT_EQ(Run("--picture " + name + ".tif -o got.png -- " + kEdges[k]).status, 0);
      EXPECT_EQ(Slurp(dir_ / "got.png"), Slurp(dir_ / "want.png")) << orientation << " " << k;
      EXPECT_EQ(Slurp(dir_ / ("b-" + std::to_string(k) + ".png")), Slurp(dir_ / "want.png"))
          << orientation << " " << k;
    }
    const OrientationMap map(orientation, kWidth, kHeight);
    const CommandResult info = Run("--picture " + name + ".tif --info -- 20 150 250 60");
    EXPECT_NE(info.out.find("\"orientation\": " + std::to_string(orientation) +
                            ", \"picture\": {\"width\": " + std::to_string(map.ShownWidth()) +
                            ", \"height\": " + std::to_string(map.ShownHeight()) + "}"),
              std::string::npos)
        << info.out;
  }
}

TEST_F(TiffTool, ADamagedTileFailsOnlyTheEdgesThatReadIt) {
  HandTiff t;
  t.width = t.height = 512;
  t.count = [](std::uint32_t k, std::uint32_t size) { return k == 3 ? size / 2 : size; };
  Save(dir_ / "d.tif", MakeHandTiff(t));
  // Rows count from the top; the damaged tile is the bottom right one.
  std::ofstream(dir_ / "edges.txt") << "10 10 60 10\n400 400 450 400\n100 30 150 30\n";
  const CommandResult r = Run("--picture d.tif --edges edges.txt -o 'b-%d.png' --info");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(dir_ / "b-0.png"));
  EXPECT_FALSE(fs::exists(dir_ / "b-1.png"));
  EXPECT_TRUE(fs::exists(dir_ / "b-2.png"));
  EXPECT_NE(
      r.err.find("swivlet-rotate: edges.txt:2: d.tif: corrupt or truncated TIFF tile at 256, 256"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  const auto first = r.out.find("{\"line\": 1,"), second = r.out.find("{\"line\": 2,"),
             third = r.out.find("{\"line\": 3,");
  ASSERT_NE(third, std::string::npos) << r.out;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

TEST_F(TiffTool, PageIsChosenAndNamed) {
  TiffToWrite small = Picture(true), large = Picture(false);
  small.width = 40;
  Save(dir_ / "pages.tif", WriteTiff(std::vector<TiffToWrite>{small, large}));
  struct Row {
    const char* args;
    int status;
    const char* says;  // in stdout for status 0, else in stderr
  };
  const Row rows[] = {
      {"--picture pages.tif --info -- 0 0 0 10", 0, "\"page\": 0, \"first\": "},
      {"--picture pages.tif --page 1 --info -- 0 0 0 10", 0, "\"page\": 1, \"first\": "},
      {"--picture pages.tif --page 2 --info -- 0 0 0 10", 1, "pages.tif: no page 2"},
      {"--page 1 --info -- 0 0 0 10", 1, "carried picture: no page 1: only TIFF has pages"},
      {"--picture pages.tif --page -1 --info -- 0 0 0 10", 2, "--page takes a whole number"},
  };
  for (const Row& row : rows) {
    const CommandResult r = Run(row.args);
    EXPECT_EQ(r.status, row.status) << row.args << "\n" << r.err;
    EXPECT_NE((row.status == 0 ? r.out : r.err).find(row.says), std::string::npos)
        << row.args << "\n"
        << r.out << r.err;
  }
  // The same block from each page is that page's: the pages differ in width.
  const CommandResult zero = Run("--picture pages.tif --info -- 30 100 80 100");
  const CommandResult one = Run("--picture pages.tif --page 1 --info -- 30 100 80 100");
  EXPECT_NE(zero.out.substr(zero.out.find("\"inside\"")),
            one.out.substr(one.out.find("\"inside\"")));
}

}  // namespace
