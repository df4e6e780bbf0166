// swivlet-rotate on a tiled TIFF of 16,000,000 x 16,000,000 pixels whose
// tiles are all one compressed tile, written at test time as a sparse file: a
// block far down it is cut with memory for the block's own rectangle, under a
// bound on the address space, and is the very block of a small picture of the
// same tiles.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "tests/support/command.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kTile = 4096;
constexpr std::uint32_t kHugeSide = 16'000'000;
constexpr std::uint32_t kSmallSide = 2 * kTile;

std::uint8_t Texture(std::uint32_t x, std::uint32_t y, int c) {
  return static_cast<std::uint8_t>(x * (c + 1) + y * (3 - c) + (x ^ y) % 7);
}

// One Deflate-compressed 8-bit RGB tile of the texture.
std::vector<std::uint8_t> PackedTile() {
  std::vector<std::uint8_t> raw(std::size_t{kTile} * kTile * 3);
  for (std::uint32_t y = 0; y < kTile; ++y) {
    for (std::uint32_t x = 0; x < kTile; ++x) {
      for (int c = 0; c < 3; ++c) raw[(std::size_t{y} * kTile + x) * 3 + c] = Texture(x, y, c);
    }
  }
  uLongf size = compressBound(raw.size());
  std::vector<std::uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), raw.size(), 1);
  packed.resize(size);
  return packed;
}

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  std::memcpy(&b[at], &v, 2);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  std::memcpy(&b[at], &v, 4);
}

// A classic little-endian TIFF of side x side pixels in tiles of kTile, its
// tile offsets and byte counts at the file's end. Only the entries of the
// four tiles about the corner of tile column nearColumn and tile row nearRow
// are written, each pointing at the one tile; the others stay a hole of
// zeros, so the file costs a few megabytes of disk, and a read of any other
// tile fails.
void WriteTiledTiff(const fs::path& path, std::uint32_t side, std::uint32_t nearColumn,
                    std::uint32_t nearRow) {
  const std::vector<std::uint8_t> tile = PackedTile();
  const std::uint32_t across = (side + kTile - 1) / kTile;
  const std::uint64_t tiles = std::uint64_t{across} * across;
  std::vector<std::uint8_t> head(8 + tile.size() + 6);
  head[0] = head[1] = 'I';
  Put16(head, 2, 42);
  std::memcpy(&head[8], tile.data(), tile.size());
  const auto bitsAt = static_cast<std::uint32_t>(8 + tile.size());
  for (int c = 0; c < 3; ++c) Put16(head, bitsAt + 2 * c, 8);
  while (head.size() % 4 != 0) head.push_back(0);
  const auto directoryAt = static_cast<std::uint32_t>(head.size());
  constexpr int kEntries = 11;
  const auto offsetsAt = static_cast<std::uint32_t>(directoryAt + 2 + 12 * kEntries + 4);
  const auto countsAt = static_cast<std::uint32_t>(offsetsAt + 4 * tiles);
  Put32(head, 4, directoryAt);
  head.resize(offsetsAt);
  Put16(head, directoryAt, kEntries);
  const std::uint32_t n = static_cast<std::uint32_t>(tiles);
  const std::uint32_t entries[kEntries][4] = {
      {256, 4, 1, side},  {257, 4, 1, side},      {258, 3, 3, bitsAt},  {259, 3, 1, 8},
      {262, 3, 1, 2},     {277, 3, 1, 3},         {284, 3, 1, 1},       {322, 4, 1, kTile},
      {323, 4, 1, kTile}, {324, 4, n, offsetsAt}, {325, 4, n, countsAt}};
  for (int k = 0; k < kEntries; ++k) {
    const std::size_t at = directoryAt + 2 + 12 * k;
    Put16(head, at, static_cast<std::uint16_t>(entries[k][0]));
    Put16(head, at + 2, static_cast<std::uint16_t>(entries[k][1]));
    Put32(head, at + 4, entries[k][2]);
    if (entries[k][1] == 3 && entries[k][2] == 1) {
      Put16(head, at + 8, static_cast<std::uint16_t>(entries[k][3]));
    } else {
      Put32(head, at + 8, entries[k][3]);
    }
  }

  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(countsAt + 4 * tiles)), 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  const auto written = [](std::uint32_t k, std::uint32_t near) {
    return k + 1 == near || k == near;
  };
  const std::uint32_t offset = 8, count = static_cast<std::uint32_t>(tile.size());
  for (std::uint32_t row = 0; row < across; ++row) {
    if (!written(row, nearRow)) continue;
    // A row's entries are written where its columns are, one run at a time.
    std::vector<std::uint32_t> offsets(across, 0), counts(across, 0);
    for (std::uint32_t column = 0; column < across; ++column) {
      if (!written(column, nearColumn)) continue;
      offsets[column] = offset;
      counts[column] = count;
    }
    const auto bytes = static_cast<ssize_t>(4 * across);
    const auto first = static_cast<off_t>(std::uint64_t{row} * across * 4);
    ASSERT_EQ(::pwrite(fd, offsets.data(), bytes, offsetsAt + first), bytes);
    ASSERT_EQ(::pwrite(fd, counts.data(), bytes, countsAt + first), bytes);
  }
  ::close(fd);
}

// A press pair across a tile corner: a horizontal edge of 800 samples (an
// angle of exactly 0, so every sample position is exact on either picture)
// whose block straddles tile column `column`'s and tile row `row`'s borders.
std::string Presses(std::uint32_t column, std::uint32_t row) {
  const std::uint32_t x = column * kTile + 37, y = row * kTile + 11;
  return "-- " + std::to_string(x + 400) + " " + std::to_string(y) + " " + std::to_string(x - 400) +
         " " + std::to_string(y);
}

// The address space a run may take: the block's tiles and the library's
// tables, a few hundred megabytes, but not the picture's extent (a block's
// rows spanning the picture's width is 64 gigabytes at the top already).
// Thread stacks are made small and malloc's arenas few, so that the bound
// holds on any number of processors.
constexpr const char* kBounded = "ulimit -s 1024 && ulimit -v 3145728 && MALLOC_ARENA_MAX=2 ";

struct SparseCase {
  const char* name;
  std::uint32_t tileColumn, tileRow;  // the tile corner the block straddles
  const char* interpolation;
};

class SparseTiff : public testing::TestWithParam<SparseCase> {};

TEST_P(SparseTiff, ABlockFarDownIsTheSmallPicturesBlockInBoundedMemory) {
  const SparseCase& c = GetParam();
  const fs::path dir = FreshDirectory(std::string("sparse-tiff-") + c.name);
  WriteTiledTiff(dir / "huge.tif", kHugeSide, c.tileColumn, c.tileRow);
  WriteTiledTiff(dir / "small.tif", kSmallSide, 1, 1);
  // Apparently 122 megabytes, but only what was written takes disk.
  struct stat st {};
  ASSERT_EQ(::stat((dir / "huge.tif").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 32 << 20);

  const std::string rule = std::string(" --interpolation ") + c.interpolation;
  const CommandResult huge =
      RunCommand(std::string(kBounded) + SWIVLET_ROTATE + " --picture huge.tif " + rule +
                     " -o huge.png " + Presses(c.tileColumn, c.tileRow),
                 dir);
  ASSERT_EQ(huge.status, 0) << huge.err;
  const CommandResult small = RunCommand(std::string(SWIVLET_ROTATE) + " --picture small.tif " +
                                             rule + " -o small.png " + Presses(1, 1),
                                         dir);
  ASSERT_EQ(small.status, 0) << small.err;
  const std::string block = Slurp(dir / "huge.png");
  EXPECT_GT(block.size(), 1000u);
  EXPECT_TRUE(block == Slurp(dir / "small.png")) << "the blocks differ";

  // Resident memory too stays far below what a block's rows would need.
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1L << 20) << "kilobytes";  // 1 GiB
  fs::remove_all(dir);
}

// Far down (tile row 1000, 4,096,011 rows from the top) a block's rows across
// the picture's width would be 2.6 x 10^14 bytes, more than the processor
// can address; at the top, 288 gigabytes, over the address space allowed.
INSTANTIATE_TEST_SUITE_P(Places, SparseTiff,
                         testing::Values(SparseCase{"far_down_nearest", 1, 1000, "nearest"},
                                         SparseCase{"far_down_bicubic", 1, 1000, "bicubic"},
                                         SparseCase{"near_the_top_bilinear", 3, 1, "bilinear"}),
                         [](const testing::TestParamInfo<SparseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
