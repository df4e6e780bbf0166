// The batch engine: on any number of threads each block is made once, and
// only when every picture row it reads has come; a picture that breaks off
// ends the batch, no block that reads past the break is made, and the
// reading failure comes out to the caller. A picture shown turned gives its
// blocks the turned rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "geometry/colour.h"
#include "imaging/batch/block_batch.h"
#include "imaging/exception.h"
#include "imaging/write/png_block.h"
#include "tests/support/tagged_pictures.h"

namespace {

constexpr int kWidth = 48;
constexpr int kHeight = 400;

Colour StoredColour(int x, int y) {
  return RgbColour(static_cast<std::uint8_t>(7 * x), static_cast<std::uint8_t>(y),
                   static_cast<std::uint8_t>(y >> 8));
}

// A PNG of StoredColour, written by the block writer into memory.
std::vector<std::uint8_t> PngBytes() {
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&data, &size);
  const BlockRows rows{kWidth, kHeight, [](int first, int last, std::uint32_t* out) {
                         for (int y = first; y <= last; ++y) {
                           for (int x = 0; x < kWidth; ++x) *out++ = StoredColour(x, y);
                         }
                       }};
  WritePngBlock(file, rows, 1);
  std::fclose(file);
  std::vector<std::uint8_t> bytes(data, data + size);
  std::free(data);
  return bytes;
}

// Blocks reading down to rows spread over the picture, none, and the last.
std::vector<BatchBlock> Blocks() {
  std::vector<BatchBlock> blocks;
  for (int k = 0; k < 40; ++k) blocks.push_back({(k * 97) % kHeight, 1000, {}});
  blocks.push_back({-1, 0, {}});
  blocks.push_back({kHeight - 1, kMaxBlockSamples, {}});
  return blocks;
}

// Runs the batch, noting for each block how often it was made and whether
// every row it reads held the picture's pixels then.
struct BatchRun {
  std::vector<std::atomic<int>> made;
  std::vector<std::atomic<bool>> rowsThere;

  BatchRun(std::span<const std::uint8_t> bytes, const std::vector<BatchBlock>& blocks,
           unsigned threads)
      : made(blocks.size()), rowsThere(blocks.size()) {
    PictureReader stored(bytes);
    OrientedReader reader(stored, true);
    const OrientationMap map(stored.Orientation(), kWidth, kHeight);
    const int W = reader.Width(), H = reader.Height();
    RegionPicture picture(W, H, PictureRect{0, 0, W - 1, H - 1});
    RunBlockBatch(reader, picture, blocks, threads, [&](std::size_t k, const BatchPicture&) {
      ++made[k];
      bool there = true;
      for (int y = 0; y <= std::min(blocks[k].lastRow, H - 1); ++y) {
        for (int x = 0; x < W; ++x) {
          const PixelPlace s = map.StoredPixel({x, y});
          there &= (*picture.Pixels().At(x, y) & kColourBits) == StoredColour(s.x, s.y);
        }
      }
      rowsThere[k] = there;
    });
  }
};

class BlockBatchThreads : public testing::TestWithParam<unsigned> {};

// Threads, and the orientation of the picture: shown rows as stored, mirrored,
// or turned so that every shown row needs every stored one.
class BlockBatchShown : public testing::TestWithParam<std::tuple<unsigned, int>> {};

TEST_P(BlockBatchShown, EachBlockIsMadeOnceAfterItsRowsHaveCome) {
  const auto [threads, orientation] = GetParam();
  const std::vector<std::uint8_t> bytes = WithPngOrientation(PngBytes(), orientation);
  const std::vector<BatchBlock> blocks = Blocks();
  const BatchRun run(bytes, blocks, threads);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    EXPECT_EQ(run.made[k], 1) << "block " << k;
    EXPECT_TRUE(run.rowsThere[k]) << "block " << k << " reading down to row " << blocks[k].lastRow;
  }
}

TEST_P(BlockBatchThreads, APictureThatBreaksOffEndsTheBatchWithItsFailure) {
  std::vector<std::uint8_t> bytes = PngBytes();
  bytes.resize(bytes.size() / 2);
  const std::vector<BatchBlock> blocks = Blocks();
  std::vector<std::atomic<int>> made(blocks.size());
  PictureReader stored(bytes);
  OrientedReader reader(stored, true);
  RegionPicture picture(kWidth, kHeight, PictureRect{0, 0, kWidth - 1, kHeight - 1});
  EXPECT_THROW(RunBlockBatch(reader, picture, blocks, GetParam(),
                             [&](std::size_t k, const BatchPicture&) { ++made[k]; }),
               Exception);
  EXPECT_EQ(made.back(), 0) << "the block reading the last row was made";
  for (std::size_t k = 0; k < blocks.size(); ++k) EXPECT_LE(made[k], 1) << "block " << k;
}

INSTANTIATE_TEST_SUITE_P(Threads, BlockBatchThreads, testing::Values(1u, 2u, 5u));
INSTANTIATE_TEST_SUITE_P(Threads, BlockBatchShown,
                         testing::Combine(testing::Values(1u, 2u, 5u), testing::Values(1, 2, 6)));

}  // namespace
