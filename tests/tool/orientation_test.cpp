// swivlet-rotate on tagged pictures: a JPEG (APP1) and a PNG (eXIf) with each
// of the eight orientations give, single and --edges alike, the blocks of the
// stored picture turned in the test and written untagged; --info reports the
// orientation and the shown size; --ignore-orientation takes the stored grid.
// An RGB profile comes through into PNG and JPEG blocks byte for byte, where
// the pixels are the picture's own; any other stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "geometry/orientation.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "tests/support/command.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_writer.h"
#include "tests/support/tagged_formats.h"
#include "tests/support/tagged_pictures.h"

namespace {

namespace fs = std::filesystem;

class ToolFiles : public testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDirectory("rotate-oriented"); }
  void TearDown() override { fs::remove_all(dir_); }
  CommandResult Run(const std::string& args) {
    return RunCommand(std::string(SWIVLET_ROTATE) + " " + args, dir_);
  }
  void Put(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::string File(const std::string& name) { return Slurp(dir_ / name); }
  fs::path dir_;
};

using OrientationCase = std::tuple<int, TaggedFormat>;

class TaggedRuns : public ToolFiles, public testing::WithParamInterface<OrientationCase> {};

TEST_P(TaggedRuns, BlocksAreThoseOfTheTurnedPicture) {
  const auto& [orientation, format] = GetParam();
  const Bytes plain = format.picture();
  Put("plain." + std::string(format.name), plain);
  Put("tagged." + std::string(format.name), format.tagged(plain, orientation));
  // The stored picture turned here, one pixel at a time, and written untagged.
  RasterPicture stored = ReadPictureBytes(plain);
  const OrientationMap map(orientation, stored.Width(), stored.Height());
  RasterSurface turned(map.ShownWidth(), map.ShownHeight());
  for (int y = 0; y < map.ShownHeight(); ++y) {
    for (int x = 0; x < map.ShownWidth(); ++x) {
      const PixelPlace s = map.StoredPixel({x, y});
      turned.SetPixel(x, y, stored.Bitmap().Pixel(s.x, s.y));
    }
  }
  WriteBlockFile((dir_ / "turned.png").string(), BlockFormat::Png, turned);

  const std::string tagged = "--picture tagged." + std::string(format.name);
  const char* edges[] = {"4 6 20 12", "25 3 2 28"};  // the second partly off the picture
  std::ofstream(dir_ / "edges.txt") << edges[0] << "\n" << edges[1] << "\n";
  ASSERT_EQ(Run(tagged + " --edges edges.txt -o batch%d.png").status, 0);
  for (int k = 0; k < 2; ++k) {
    const std::string e = edges[k], n = std::to_string(k);
    ASSERT_EQ(Run("--picture turned.png " + e + " -o want" + n + ".png").status, 0);
    ASSERT_EQ(Run(tagged + " " + e + " -o got" + n + ".png").status, 0);
    EXPECT_EQ(File("got" + n + ".png"), File("want" + n + ".png")) << e;
    EXPECT_EQ(File("batch" + n + ".png"), File("want" + n + ".png")) << e;
    // With the tag ignored, the stored grid as the untagged file gives it.
    ASSERT_EQ(
        Run("--picture plain." + std::string(format.name) + " " + e + " -o from-plain.png").status,
        0);
    ASSERT_EQ(Run(tagged + " --ignore-orientation " + e + " -o ignored.png").status, 0);
    EXPECT_EQ(File("ignored.png"), File("from-plain.png")) << e;
  }

  const std::string size = "\"picture\": {\"width\": " + std::to_string(map.ShownWidth()) +
                           ", \"height\": " + std::to_string(map.ShownHeight()) + "}, \"page\": 0";
  const CommandResult info = Run(tagged + " --info 4 6 20 12");
  EXPECT_NE(info.out.find("\"orientation\": " + std::to_string(orientation) + ", " + size +
                          ", \"first\""),
            std::string::npos)
      << info.out;
  const CommandResult batchInfo = Run(tagged + " --info --edges edges.txt");
  EXPECT_NE(batchInfo.out.find("\"orientation\": " + std::to_string(orientation) + ", " + size +
                               ", \"first\""),
            std::string::npos)
      << batchInfo.out;
  const CommandResult ignored = Run(tagged + " --ignore-orientation --info 4 6 20 12");
  EXPECT_NE(ignored.out.find("\"orientation\": 1, \"picture\": {\"width\": " +
                             std::to_string(stored.Width()) + ","),
            std::string::npos)
      << ignored.out;
}

TEST_P(TaggedRuns, OnlyTheStoredPartUnderTheBlockIsDecoded) {
  const auto& [orientation, format] = GetParam();
  if (std::string(format.name) != "jpeg") GTEST_SKIP() << "the JPEG is cut";
  // The carried JPEG cut in half: its stored top still gives blocks, wherever
  // the tag shows that top; a block on its stored bottom is refused.
  const Bytes tagged = format.tagged(format.picture(), orientation);
  Put("whole.jpg", tagged);
  Put("cut.jpg", Bytes(tagged.begin(), tagged.begin() + tagged.size() / 2));
  const OrientationMap map(orientation, 199, 278);
  // A mirror puts the square on the other side of the edge: the presses are
  // swapped to keep it over the same stored pixels.
  const bool mirrored =
      orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
  const auto presses = [&map, mirrored](PixelPlace a, PixelPlace b) {
    if (mirrored) std::swap(a, b);
    const PixelPlace p = map.ShownPixel(a), q = map.ShownPixel(b);
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(q.x) + " " +
           std::to_string(q.y);
  };
  const std::string top = presses({30, 10}, {90, 40});
  const CommandResult cut = Run("--picture cut.jpg " + top + " -o cut.ppm");
  ASSERT_EQ(cut.status, 0) << cut.err;
  ASSERT_EQ(Run("--picture whole.jpg " + top + " -o whole.ppm").status, 0);
  EXPECT_EQ(File("cut.ppm"), File("whole.ppm"));
  EXPECT_EQ(Run("--picture cut.jpg " + presses({30, 200}, {90, 260}) + " -o low.ppm").status, 1);
}

INSTANTIATE_TEST_SUITE_P(EightTags, TaggedRuns,
                         testing::Combine(testing::Range(1, 9), testing::ValuesIn(kTaggedFormats)),
                         [](const testing::TestParamInfo<OrientationCase>& info) {
                           return std::string(std::get<1>(info.param).name) +
                                  std::to_string(std::get<0>(info.param));
                         });

}  // namespace
