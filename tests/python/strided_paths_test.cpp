// Every path of the strided painters (plain, AVX2, AVX-512, the automatic
// choice) against the plain per-sample formula read through the strides, bit
// for bit, by the nearest rule and the smooth ones (those against the plain
// smooth path, with and without an added alpha): 8-bit RGB and RGBA pictures
// laid out in memory in every way the vector paths take, and some they leave
// to the plain routines, each ending right before a page that cannot be read,
// so a 4-byte load of the last pixel in memory faults. Paths this processor
// lacks are skipped.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "python/strided_block.h"
#include "python/strided_smooth.h"

namespace {

// Bytes whose end touches an unreadable page; only the pages written take
// memory.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::size_t size) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size + page - 1) / page * page + page;
    void* m = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<std::uint8_t*>(m);
    mprotect(base_ + mapped_ - page, page, PROT_NONE);
    bytes_ = base_ + mapped_ - page - size;
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  ~GuardedBytes() { munmap(base_, mapped_); }
  std::uint8_t* data() const { return bytes_; }

 private:
  std::uint8_t* base_ = nullptr;
  std::uint8_t* bytes_ = nullptr;
  std::size_t mapped_ = 0;
};

// How an RGB picture lies in its bytes.
struct Layout {
  const char* name;
  bool rowsReversed;
  bool columnsReversed;
  bool transposed;    // columns are the outer axis
  int pad;            // bytes after each pixel
  int channelStride;  // 1: a pixel's samples side by side; 0: one plane each
};

// The picture's strides, and where in `size` bytes pixel (0, 0) lies.
struct PlacedPicture {
  StridedPicture strided;
  std::size_t size = 0;
  std::ptrdiff_t firstOffset = 0;
};

PlacedPicture Place(const Layout& l, int W, int H) {
  PlacedPicture p;
  const std::ptrdiff_t pixel = l.channelStride == 1 ? 3 + l.pad : 1;
  const std::ptrdiff_t planes = l.channelStride == 1 ? 1 : 3;
  const std::ptrdiff_t inner = pixel, outer = pixel * (l.transposed ? H : W);
  std::ptrdiff_t column = l.transposed ? outer : inner, row = l.transposed ? inner : outer;
  p.size = static_cast<std::size_t>(outer * (l.transposed ? W : H) * planes);
  // The last pixel's padding is not part of the array.
  if (l.channelStride == 1) p.size -= l.pad;
  if (l.rowsReversed) {
    p.firstOffset += (H - 1) * row;
    row = -row;
  }
  if (l.columnsReversed) {
    p.firstOffset += (W - 1) * column;
    column = -column;
  }
  const std::ptrdiff_t channel = l.channelStride == 1 ? 1 : outer * (l.transposed ? W : H);
  p.strided = StridedPicture{nullptr, W, H, 3, 1, row, column, channel};
  return p;
}

// The block by the sample formula itself, one sample at a time.
std::vector<std::uint8_t> Formula(const StridedPicture& p, const BlockPlace& b,
                                  const std::uint8_t* fill) {
  const int side = 2 * b.N + 1;
  std::vector<std::uint8_t> block;
  for (int r = 0; r < side; ++r) {
    for (int k = 0; k < side; ++k) {
      const SamplePosition s =
          SampleAt(b.N - r, k - b.N, b.turn, b.centreX, b.centreY, p.width, p.height);
      for (int c = 0; c < 3; ++c) {
        block.push_back(s.inside ? static_cast<std::uint8_t>(
                                       p.data[static_cast<std::ptrdiff_t>(s.sy) * p.rowStride +
                                              static_cast<std::ptrdiff_t>(s.sx) * p.columnStride +
                                              c * p.channelStride])
                                 : fill[c]);
      }
    }
  }
  return block;
}

// Random places of every kind around a W x H picture: inside, half off,
// off, small and large (wider than the rows searched for their inside run).
std::vector<BlockPlace> Places(int W, int H, int count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> angle(-3.2f, 3.2f), x(-30.0f, W + 30.0f),
      y(-30.0f, H + 30.0f);
  std::uniform_int_distribution<int> small(0, 40), large(120, 200);
  std::vector<BlockPlace> places;
  for (int k = 0; k < count; ++k) {
    const float a = k % 7 == 0 ? 0.0f : k % 7 == 1 ? 1.5707964f : angle(random);
    places.push_back(BlockPlace{{std::cos(a), std::sin(a)},
                                x(random),
                                y(random),
                                k % 3 == 0 ? large(random) : small(random)});
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  places.push_back(BlockPlace{{nan, nan}, W / 2.0f, H / 2.0f, 5});
  places.push_back(BlockPlace{{1.0f, 0.0f}, nan, H / 2.0f, 5});
  // Around the corner whose pixel lies last in memory for some layouts.
  places.push_back(BlockPlace{{1.0f, 0.0f}, float(W), 0.0f, 3});
  places.push_back(BlockPlace{{0.6f, 0.8f}, float(W), float(H), 9});
  places.push_back(BlockPlace{{1.0f, 0.0f}, 0.0f, float(H), 3});
  return places;
}

struct PathCase {
  const char* name;
  StridedPath path;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class StridedPathTest : public testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    if (!StridedPathAvailable(GetParam().path)) GTEST_SKIP() << "not on this processor";
  }
};

const Layout kLayouts[] = {
    {"packed rows", false, false, false, 0, 1},
    {"pixels of four bytes", false, false, false, 1, 1},
    {"rows in reverse order", true, false, false, 0, 1},
    {"columns in reverse order", false, true, false, 0, 1},
    {"both reversed", true, true, false, 0, 1},
    {"columns outermost", false, false, true, 0, 1},
    {"columns outermost, padded, reversed", true, false, true, 2, 1},
    {"planar channels", false, false, false, 0, 0},
};

TEST_P(StridedPathTest, EveryLayoutGivesTheFormulasSamples) {
  const std::uint8_t fill[3] = {250, 7, 129};
  for (const auto& [W, H] : {std::pair{1, 1}, {5, 3}, {37, 53}, {301, 9}}) {
    for (const Layout& layout : kLayouts) {
      PlacedPicture placed = Place(layout, W, H);
      GuardedBytes bytes(placed.size);
      for (std::size_t k = 0; k < placed.size; ++k) {
        bytes.data()[k] = static_cast<std::uint8_t>(k * 37 + k / 251);
      }
      placed.strided.data = reinterpret_cast<const std::byte*>(bytes.data() + placed.firstOffset);
      for (const BlockPlace& b : Places(W, H, 30, W * 1000 + H)) {
        const std::vector<std::uint8_t> want = Formula(placed.strided, b, fill);
        std::vector<std::uint8_t> block(want.size(), 0xEE);
        const int side = 2 * b.N + 1;
        // In two calls, as threads share a block's rows.
        PaintStridedBlock(placed.strided, b, fill, 0, side / 2, block.data(), GetParam().path);
        PaintStridedBlock(placed.strided, b, fill, side / 2 + 1, side - 1,
                          block.data() + (side / 2 + 1) * side * 3, GetParam().path);
        ASSERT_EQ(block, want) << layout.name << ", picture " << W << "x" << H << ", N " << b.N
                               << ", centre " << b.centreX << "," << b.centreY << ", turn "
                               << b.turn.c << "," << b.turn.s;
      }
    }
  }
}

// The smooth rules on each layout, RGB and (where a pixel has the bytes)
// RGBA, with and without an added alpha: the plain path's samples.
TEST_P(StridedPathTest, SmoothRulesOfEveryLayoutGiveThePlainPathsSamples) {
  const std::uint8_t fill[4] = {250, 7, 129, 33};
  for (const auto& [W, H] : {std::pair{1, 1}, {5, 3}, {37, 53}, {301, 9}}) {
    for (const Layout& layout : kLayouts) {
      for (const int channels : {3, 4}) {
        if (channels == 4 && layout.pad < 1) continue;
        PlacedPicture placed = Place(layout, W, H);
        // The fourth sample is the first byte of padding, the last pixel's too.
        placed.size += channels - 3;
        placed.strided.channels = channels;
        GuardedBytes bytes(placed.size);
        std::mt19937 random(W * 7 + H);
        for (std::size_t k = 0; k < placed.size; ++k) {
          // Mostly 0 and 255, so that bicubic overshoots and is clamped.
          bytes.data()[k] = static_cast<std::uint8_t>(std::min<unsigned>(255, random() % 5 * 64));
        }
        placed.strided.data = reinterpret_cast<const std::byte*>(bytes.data() + placed.firstOffset);
        for (const Interpolation rule : {Interpolation::Bilinear, Interpolation::Bicubic}) {
          for (const bool addAlpha : {false, true}) {
            const int samples = channels + (addAlpha && channels == 3 ? 1 : 0);
            for (const BlockPlace& b : Places(W, H, 12, W * 1000 + H)) {
              const int side = 2 * b.N + 1;
              const std::size_t rowBytes = static_cast<std::size_t>(side) * samples;
              std::vector<std::uint8_t> want(rowBytes * side, 0xEE), block(want.size(), 0xDD);
              PaintStridedSmooth(placed.strided, b, rule, addAlpha, fill, 0, side - 1, want.data(),
                                 StridedPath::Plain);
              PaintStridedSmooth(placed.strided, b, rule, addAlpha, fill, 0, side / 2, block.data(),
                                 GetParam().path);
              PaintStridedSmooth(placed.strided, b, rule, addAlpha, fill, side / 2 + 1, side - 1,
                                 block.data() + (side / 2 + 1) * rowBytes, GetParam().path);
              ASSERT_EQ(block, want)
                  << layout.name << ", " << channels << " channels"
                  << (addAlpha ? " and alpha" : "") << ", rule " << static_cast<int>(rule)
                  << ", picture " << W << "x" << H << ", N " << b.N << ", centre " << b.centreX
                  << "," << b.centreY << ", turn " << b.turn.c << "," << b.turn.s;
            }
          }
        }
      }
    }
  }
}

// Rows further apart than 32-bit offsets reach: the vector paths must leave
// the picture to the plain copy rather than index it wrongly.
TEST_P(StridedPathTest, RowsBeyond32BitOffsetsGiveTheFormulasSamples) {
  const std::uint8_t fill[3] = {1, 2, 3};
  const std::ptrdiff_t rowStride = (std::ptrdiff_t{1} << 31) + 64;
  const int W = 4, H = 2;
  GuardedBytes bytes(static_cast<std::size_t>(rowStride + W * 3));
  for (const bool reversed : {false, true}) {
    const std::ptrdiff_t first = reversed ? rowStride : 0;
    for (int row = 0; row < H; ++row) {
      for (int k = 0; k < W * 3; ++k) {
        bytes.data()[first + (reversed ? -row : row) * rowStride + k] =
            static_cast<std::uint8_t>(100 + row * 20 + k);
      }
    }
    const StridedPicture p{reinterpret_cast<const std::byte*>(bytes.data() + first),
                           W,
                           H,
                           3,
                           1,
                           reversed ? -rowStride : rowStride,
                           3,
                           1};
    for (const BlockPlace& b :
         {BlockPlace{{1.0f, 0.0f}, 2.0f, 1.0f, 3}, BlockPlace{{0.6f, 0.8f}, 1.5f, 0.5f, 2}}) {
      const std::vector<std::uint8_t> want = Formula(p, b, fill);
      std::vector<std::uint8_t> block(want.size(), 0xEE);
      PaintStridedBlock(p, b, fill, 0, 2 * b.N, block.data(), GetParam().path);
      ASSERT_EQ(block, want) << (reversed ? "rows reversed" : "rows in order") << ", N " << b.N;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, StridedPathTest,
                         testing::Values(PathCase{"Automatic", StridedPath::Automatic},
                                         PathCase{"Plain", StridedPath::Plain},
                                         PathCase{"Avx2", StridedPath::Avx2},
                                         PathCase{"Avx512", StridedPath::Avx512}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
