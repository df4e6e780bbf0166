// Every painting path the dispatcher can pick (scalar, AVX2, AVX-512, several
// threads, rows through a surface without pixels in memory) against the plain
// per-sample formula, bit for bit, on many random edges: on and off the
// picture, nearly horizontal, vertical, half-turn, coinciding, huge and
// clipped, on tiny and wide surfaces and pictures of odd sizes. Paths this
// processor lacks are skipped.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/block/inside_run.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "geometry/thread_start.h"
#include "tests/support/named_edges.h"

namespace {

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

using Edge = std::pair<FloatPoint, FloatPoint>;

// Random edges of every kind around a W x H picture.
std::vector<Edge> Edges(int W, int H, int count, unsigned seed) {
  std::vector<Edge> edges;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> onX(-20, W + 20), onY(-20, H + 20), small(-3, 3);
  std::uniform_int_distribution<int> far(-2000, 2000);
  for (int k = 0; k < count; ++k) {
    const FloatPoint a{float(onX(random)), float(onY(random))};
    FloatPoint b{float(onX(random)), float(onY(random))};
    if (k % 6 == 1) b = {a.x + small(random), a.y + small(random)};  // short and coinciding
    if (k % 6 == 2) b = {a.x + far(random), a.y + small(random)};    // nearly horizontal
    if (k % 6 == 3) b = {a.x + small(random), a.y + far(random)};    // nearly vertical
    if (k % 6 == 4) b = {float(far(random)), float(far(random))};    // mostly off the picture
    edges.emplace_back(a, b);
  }
  return edges;
}

// The named edges of the carried picture and the exact axis directions.
std::vector<Edge> NamedEdges() {
  std::vector<Edge> named;
  for (const NamedEdge& e : edges::kAll) named.emplace_back(e.first, e.second);
  return named;
}

// A surface that keeps its pixels to itself: the fast painter must hand it
// rows. Also counts them, to show it was not painted pixel by pixel.
class RowSurface final : public Surface {
 public:
  RowSurface(int width, int height, Colour fill) : inner_(width, height, fill) {}
  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  void MoveTo(int x, int y) override { inner_.MoveTo(x, y); }
  void LineTo(int x, int y) override { inner_.LineTo(x, y); }
  Colour Pixel(int x, int y) const override { return inner_.Pixel(x, y); }
  void SetPixel(int x, int y, Colour colour) override { inner_.SetPixel(x, y, colour); }
  void WriteRow(int x, int y, const Colour* colours, int count) override {
    ++rows;
    Surface::WriteRow(x, y, colours, count);
  }
  const std::vector<Colour>& Pixels() const { return inner_.Pixels(); }
  int rows = 0;

 private:
  RasterSurface inner_;
};

// A surface whose owner keeps the high byte of every pixel set.
class TaggedSurface final : public Surface {
 public:
  TaggedSurface(int width, int height) : inner_(width, height, 0) {}
  int Width() const override { return inner_.Width(); }
  int Height() const override { return inner_.Height(); }
  void MoveTo(int, int) override {}
  void LineTo(int, int) override {}
  Colour Pixel(int x, int y) const override { return inner_.Pixel(x, y); }
  void SetPixel(int x, int y, Colour colour) override { inner_.SetPixel(x, y, colour); }
  PixelWrite BeginWrite() override {
    Raster r = inner_.BeginWrite().Pixels();
    r.fixedBits = kOpaqueBits;
    return PixelWrite(*this, r);
  }
  std::vector<Colour>& Pixels() { return inner_.Pixels(); }

 private:
  RasterSurface inner_;
};

struct PathCase {
  const char* name;
  BlockOptions options;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class BlockPathTest : public testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    if (!BlockPathAvailable(GetParam().options.path)) GTEST_SKIP() << "not on this processor";
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override { SetMathErrorReporter(previous_); }

  // Paints the edge's block both ways on surfaces of the given size and
  // compares every pixel.
  void ExpectSame(RasterPicture& picture, int surfaceW, int surfaceH, const Edge& edge) {
    const Rotation r = RotationFromEdge(edge.first, edge.second, kFactors.radToDeg);
    RasterSurface reference(surfaceW, surfaceH, 0x00ABCDEF), fast(surfaceW, surfaceH, 0x00ABCDEF);
    DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                              kFactors.degToRad);
    DrawRotatedBlock(fast, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                     GetParam().options);
    ASSERT_EQ(reference.Pixels(), fast.Pixels())
        << "picture " << picture.Width() << "x" << picture.Height() << ", surface " << surfaceW
        << "x" << surfaceH << ", edge " << edge.first.x << "," << edge.first.y << " -> "
        << edge.second.x << "," << edge.second.y;
  }

 private:
  MathErrorReporter previous_;
};

TEST_P(BlockPathTest, CarriedPictureOnAWindowSizedSurface) {
  RasterPicture picture = CodedPicture(199, 278);
  std::vector<Edge> edges = NamedEdges();
  for (const Edge& e : Edges(199, 278, 300, 20261215)) edges.push_back(e);
  for (const Edge& edge : edges) ExpectSame(picture, 301, 257, edge);
}

TEST_P(BlockPathTest, PicturesOfOddSizesOnTinyAndWideSurfaces) {
  struct Size {
    int w, h;
  };
  const Size pictures[] = {{1, 1}, {7, 3}, {33, 17}, {17, 40}, {255, 9}};
  const Size surfaces[] = {{1, 1}, {2, 3}, {15, 1}, {97, 61}, {700, 90}};
  unsigned seed = 1;
  for (const Size p : pictures) {
    RasterPicture picture = CodedPicture(p.w, p.h);
    for (const Size s : surfaces) {
      for (const Edge& edge : Edges(p.w, p.h, 40, ++seed)) ExpectSame(picture, s.w, s.h, edge);
    }
  }
}

TEST_P(BlockPathTest, LargeBlockOnALargePicture) {
  // Big enough for the painter to read ahead and write around the caches.
  RasterPicture picture = CodedPicture(1500, 1100);
  const Edge edges[] = {{{1400, 900}, {800, 400}},
                        {{100, 1000}, {1300, 1000}},
                        {{700, 50}, {700, 1050}},
                        {{1450, 30}, {20, 1080}}};
  for (const Edge& edge : edges) ExpectSame(picture, 1601, 1401, edge);
}

TEST_P(BlockPathTest, NonFiniteTurnOrCentrePaintsRed) {
  RasterPicture picture = CodedPicture(40, 30);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Odd {
    float cx, cy, angle;
  };
  for (const Odd o :
       {Odd{nan, 10, 30}, Odd{10, inf, 30}, Odd{-inf, 10, 0}, Odd{10, 10, nan}, Odd{10, 10, inf}}) {
    RasterSurface reference(25, 25, 0), fast(25, 25, 0);
    DrawRotatedBlockReference(reference, picture, o.cx, o.cy, 12, o.angle, kFactors.degToRad);
    DrawRotatedBlock(fast, picture, o.cx, o.cy, 12, o.angle, kFactors.degToRad, GetParam().options);
    EXPECT_EQ(reference.Pixels(), fast.Pixels()) << o.cx << " " << o.cy << " " << o.angle;
  }
}

TEST_P(BlockPathTest, SurfaceWithoutPixelsInMemoryGetsRows) {
  RasterPicture picture = CodedPicture(199, 278);
  const Rotation r = RotationFromEdge({150, 240}, {70, 179}, kFactors.radToDeg);
  RasterSurface reference(150, 180, 0x00ABCDEF);
  RowSurface rows(150, 180, 0x00ABCDEF);
  DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  DrawRotatedBlock(rows, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                   GetParam().options);
  EXPECT_EQ(reference.Pixels(), rows.Pixels());
  EXPECT_EQ(rows.rows, 180);
}

TEST_P(BlockPathTest, OwnersHighBitsAreKeptOnEveryPixel) {
  RasterPicture picture = CodedPicture(199, 278);
  const Rotation r = RotationFromEdge({190, 265}, {100, 200}, kFactors.radToDeg);
  RasterSurface reference(160, 150, 0);
  TaggedSurface tagged(160, 150);
  DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  DrawRotatedBlock(tagged, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                   GetParam().options);
  std::vector<Colour> painted;
  for (Colour p : tagged.Pixels()) {
    ASSERT_EQ(p & 0xFF000000u, 0xFF000000u);
    painted.push_back(p & 0x00FFFFFFu);
  }
  EXPECT_EQ(reference.Pixels(), painted);
}

INSTANTIATE_TEST_SUITE_P(Paths, BlockPathTest,
                         testing::Values(PathCase{"Automatic", {1, BlockPath::Automatic}},
                                         PathCase{"Scalar", {1, BlockPath::Scalar}},
                                         PathCase{"Avx2", {1, BlockPath::Avx2}},
                                         PathCase{"Avx512", {1, BlockPath::Avx512}},
                                         PathCase{"ThreeThreadsScalar", {3, BlockPath::Scalar}},
                                         PathCase{"ThreadsPerProcessor",
                                                  {0, BlockPath::Automatic}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Helper threads that cannot be started (a system out of threads) leave
// their rows to the threads that run: the same pixels.
TEST(BlockThreads, RowsOfHelpersThatCannotStartArePaintedAllTheSame) {
  RasterPicture picture = CodedPicture(199, 278);
  const Rotation r = RotationFromEdge({0, 278}, {198, 1}, kFactors.radToDeg);
  const int side = 2 * r.N + 1;
  RasterSurface reference(side, side);
  DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  for (const int allowed : {0, 1}) {
    int started = 0;
    const ThreadStarter previous = SetThreadStarter([&](std::function<void()> work) {
      if (started >= allowed) throw std::system_error(EAGAIN, std::generic_category());
      ++started;
      return std::thread(std::move(work));
    });
    RasterSurface painted(side, side);
    DrawRotatedBlock(painted, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                     {4, BlockPath::Scalar});
    SetThreadStarter(previous);
    EXPECT_EQ(started, allowed);
    EXPECT_EQ(reference.Pixels(), painted.Pixels()) << allowed << " helpers started";
  }
}

// The vector paths form sy = H - (stored y-up row) as a single subtraction.
// Both operands are singles (H up to 2^24), and a double carries more than
// twice a single's digits, so rounding the double difference to a single must
// give the correctly rounded single difference: checked on every binade of the
// row, near H, at the tiny and the huge ends, and on random bit patterns.
TEST(SingleSubtraction, RoundsAsTheDoubleDifferenceDoes) {
  std::vector<float> rows = {0.0f,
                             -0.0f,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(5);
  for (int k = 0; k < 2'000'000; ++k)
    rows.push_back(FromBits(static_cast<std::uint32_t>(random())));
  for (const int H : {0, 1, 3, 199, 278, 4095, 4096, 16777215, 16777216}) {
    std::vector<float> near = rows;
    // Rows within a few units of H, and H plus or minus each power of two: where
    // the difference is exact, just exact, or needs the most digits.
    float up = static_cast<float>(H), down = up;
    for (int k = 0; k < 100; ++k) {
      near.push_back(up = std::nextafter(up, 1e38f));
      near.push_back(down = std::nextafter(down, -1e38f));
    }
    for (int e = -149; e <= 127; ++e) {
      const float p = std::ldexp(1.0f, e);
      for (float q : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f)}) {
        near.push_back(H + q);
        near.push_back(H - q);
        near.push_back(q);
        near.push_back(-q);
      }
    }
    const float h = static_cast<float>(H);
    for (const float y : near) {
      for (const float row : {y, -y}) {
        const float single = h - row;
        const float viaDouble = static_cast<float>(static_cast<double>(H) - row);
        if (std::isnan(viaDouble)) {
          ASSERT_TRUE(std::isnan(single));
        } else {
          ASSERT_EQ(Bits(single), Bits(viaDouble)) << "H " << H << ", row " << row;
        }
      }
    }
  }
}

// The run of a row that the painter samples must be exactly the row's inside
// samples: one missed sample at either end would be painted red.
TEST(InsideRun, IsExactlyTheRowsInsideSamples) {
  const MathErrorReporter previous = SetMathErrorReporter([](const std::string&) {});
  struct Size {
    int w, h;
  };
  unsigned seed = 100;
  for (const Size p : {Size{199, 278}, Size{7, 3}, Size{1, 1}, Size{4096, 4096}}) {
    for (const Edge& edge : Edges(p.w, p.h, 120, ++seed)) {
      const Rotation r = RotationFromEdge(edge.first, edge.second, kFactors.radToDeg);
      const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
      const int jLast = std::min(r.N, 300 - r.N);  // rows clipped on the right, as on a surface
      for (int i = -std::min(r.N, 150); i <= std::min(r.N, 150); ++i) {
        const ColumnRun run = InsideRun(turn, r.centre.x, r.centre.y, p.w, p.h, i, -r.N, jLast);
        for (int j = -r.N; j <= jLast; ++j) {
          const bool inRun = j >= run.first && j <= run.last;
          ASSERT_EQ(SampleAt(i, j, turn, r.centre.x, r.centre.y, p.w, p.h).inside, inRun)
              << "picture " << p.w << "x" << p.h << ", edge " << edge.first.x << "," << edge.first.y
              << " -> " << edge.second.x << "," << edge.second.y << ", i " << i << ", j " << j
              << ", run " << run.first << ".." << run.last;
        }
      }
    }
  }
  SetMathErrorReporter(previous);
}

}  // namespace
