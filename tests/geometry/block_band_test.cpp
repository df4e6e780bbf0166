// The block painted band by band into a small buffer, as the command-line
// tool streams it to its writer, gives exactly the pixels of the in-memory
// painter: for edges on, across and off the picture, half-turned, vertical and
// coinciding, in bands of one row, of a few rows, and of the whole block.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/block_band.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

namespace {

const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

struct BandCase {
  const char* name;
  int W, H;                  // the picture
  FloatPoint first, second;  // the picked edge
  int bandRows;              // 0: the whole block in one band
};
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

const BandCase kBandCases[] = {
    {"InsideOneRowBands", 199, 278, {150, 178}, {50, 178}, 1},
    {"HalfTurnSevenRowBands", 199, 278, {50, 178}, {150, 178}, 7},
    {"VerticalBandsOfSixtyFour", 199, 278, {100, 228}, {100, 128}, 64},
    {"DiagonalWholeBlock", 199, 278, {0, 278}, {198, 1}, 0},
    {"AcrossTheCornerOddBands", 199, 278, {0, 20}, {-20, 0}, 5},
    {"MostlyOffThePicture", 40, 30, {400, -300}, {-350, 280}, 33},
    {"Coinciding", 199, 278, {80, 158}, {80, 158}, 1},
    // Large enough for the painter to read ahead in the picture.
    {"LargePictureTiltedBands", 1500, 1100, {1400, 900}, {800, 400}, 48},
    {"LargePictureBandsLongerThanATile", 1500, 1100, {1450, 30}, {20, 1080}, 100},
};

class BlockBandTest : public testing::TestWithParam<BandCase> {
 protected:
  void SetUp() override {
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override { SetMathErrorReporter(previous_); }

 private:
  MathErrorReporter previous_;
};

TEST_P(BlockBandTest, BandsGiveTheInMemoryBlock) {
  const BandCase& c = GetParam();
  RasterPicture picture = CodedPicture(c.W, c.H);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  const int side = 2 * r.N + 1;
  RasterSurface whole(side, side, 0x00ABCDEF);
  DrawRotatedBlock(whole, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                   BlockOptions{.threads = 0});

  const BlockBandPainter painter(picture.Bitmap().View(), r.centre.x, r.centre.y, r.N, r.angle,
                                 kFactors.degToRad);
  ASSERT_EQ(painter.Side(), side);
  const int bandRows = c.bandRows > 0 ? c.bandRows : side;
  // A stride wider than the block, and bands painted from the bottom up:
  // a band depends on nothing but its rows.
  const std::ptrdiff_t stride = side + 3;
  std::vector<Colour> band(static_cast<std::size_t>(bandRows) * stride, 0x00123456);
  for (int top = (side - 1) / bandRows * bandRows; top >= 0; top -= bandRows) {
    const int last = std::min(side - 1, top + bandRows - 1);
    painter.Paint(top, last, band.data(), stride);
    for (int row = top; row <= last; ++row) {
      const Colour* got = band.data() + (row - top) * stride;
      const Colour* want = whole.Pixels().data() + static_cast<std::size_t>(row) * side;
      for (int column = 0; column < side; ++column) {
        ASSERT_EQ(got[column], want[column]) << "block pixel " << column << "," << row;
      }
      EXPECT_EQ(got[side], 0x00123456u) << "row " << row << " written past the block";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, BlockBandTest, testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
