// The PNG suite's basic images (a copy, with its README and licence, in
// pngsuite/): every interlaced image gives exactly the pixels of its
// non-interlaced twin, sixteen-bit ones included. The suite's non-interlaced
// images carry gamma (and background) chunks that their interlaced ones lack,
// and the file's gamma rightly changes the pixels; so the twin is the
// non-interlaced image without the chunks the interlaced one does not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/read/picture_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> InterlacedImages() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(SWIVLET_PNGSUITE)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 4 && name[0] == 'i' && name.ends_with(".png")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each chunk: its type and where it lies (length, type, data, CRC).
struct Chunk {
  std::string type;
  std::size_t offset, size;
};

std::vector<Chunk> ChunksOf(const Bytes& png) {
  std::vector<Chunk> chunks;
  for (std::size_t pos = 8; pos + 12 <= png.size();) {
    const std::size_t length = static_cast<std::size_t>(png[pos]) << 24 | png[pos + 1] << 16 |
                               png[pos + 2] << 8 | png[pos + 3];
    chunks.push_back({std::string(png.begin() + pos + 4, png.begin() + pos + 8), pos, 12 + length});
    pos += 12 + length;
  }
  return chunks;
}

// `png` without the chunks whose type `other` does not have.
Bytes WithChunksOf(const Bytes& png, const Bytes& other) {
  std::vector<std::string> kept;
  for (const Chunk& c : ChunksOf(other)) kept.push_back(c.type);
  Bytes out(png.begin(), png.begin() + 8);
  for (const Chunk& c : ChunksOf(png)) {
    if (std::find(kept.begin(), kept.end(), c.type) == kept.end()) continue;
    out.insert(out.end(), png.begin() + c.offset, png.begin() + c.offset + c.size);
  }
  return out;
}

class PngSuiteTest : public testing::TestWithParam<std::string> {};

TEST_P(PngSuiteTest, InterlacedGivesWhatItsTwinGives) {
  const fs::path suite = SWIVLET_PNGSUITE;
  const std::string interlaced = GetParam();
  const Bytes interlacedBytes = ReadFile(suite / interlaced);
  const Bytes twin = WithChunksOf(ReadFile(suite / interlaced.substr(1)), interlacedBytes);
  RasterPicture got = ReadPictureBytes(interlacedBytes);
  RasterPicture want = ReadPictureBytes(twin);
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  const std::vector<Colour>& a = got.Bitmap().Pixels();
  const std::vector<Colour>& b = want.Bitmap().Pixels();
  int differing = 0;
  for (std::size_t k = 0; k < a.size(); ++k) differing += a[k] != b[k];
  EXPECT_EQ(differing, 0) << "of " << a.size() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Images, PngSuiteTest, testing::ValuesIn(InterlacedImages()),
                         [](const auto& info) {
                           return info.param.substr(0, info.param.size() - 4);
                         });

TEST(PngSuite, HoldsThirtyPairs) { EXPECT_EQ(InterlacedImages().size(), 30u); }

}  // namespace
