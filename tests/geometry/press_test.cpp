// Presses and points, both ways, and the square the window outlines against
// the block "rotate" straightens: the guides and the copied command line use
// this arithmetic, so a press shown or copied is the press the block is made
// from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/angle_factors.h"
#include "geometry/block_sample.h"
#include "geometry/picked_square.h"
#include "geometry/press.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "tests/support/named_edges.h"

namespace {

struct PressCase {
  const char* name;
  int X, Y, pictureHeight;
  FloatPoint point;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

// The last two rows are the farthest presses whose points are whole singles.
const PressCase kPresses[] = {
    {"TopLeftPixel", 0, 0, 278, {0, 278}},
    {"BottomRightPixel", 198, 277, 278, {198, 1}},
    {"BelowThePicture", 50, 300, 278, {50, -22}},
    {"LeftOfAndAbove", -20, -7, 278, {-20, 285}},
    {"FarDiagonal", 20000, 20278, 278, {20000, -20000}},
    {"OnePixelHigh", 3, 0, 1, {3, 1}},
    {"FarthestUp", -16777216, -16776938, 278, {-16777216, 16777216}},
    {"FarthestDown", 16777216, 16777494, 278, {16777216, -16777216}},
};

class PressTest : public testing::TestWithParam<PressCase> {};

TEST_P(PressTest, PointAndBackGiveThePress) {
  const PressCase& c = GetParam();
  const FloatPoint point = PointFromPress(c.X, c.Y, c.pictureHeight);
  EXPECT_EQ(point, c.point);
  const PicturePress press = PressFromPoint(point, c.pictureHeight);
  EXPECT_EQ(press.X, c.X);
  EXPECT_EQ(press.Y, c.Y);
}

INSTANTIATE_TEST_SUITE_P(Table, PressTest, testing::ValuesIn(kPresses),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr int kPictureHeight = 278;  // the carried picture

// The block's own place for the square's corners: the edge's half-length
// along and across it from the centre, j along (c, s) and i along (-s, c).
struct BlockCorner {
  double j, i;
};

class SquareTest : public testing::TestWithParam<NamedEdge> {};

TEST_P(SquareTest, CornersLieWhereTheBlockPutsThem) {
  const NamedEdge& e = GetParam();
  const AngleFactors factors = DeriveAngleFactors(SinglePi);
  const Rotation r = RotationFromEdge(e.first, e.second, factors.radToDeg);
  const BlockTurn turn = TurnOf(r.angle, factors.degToRad);
  const double length = std::hypot(static_cast<double>(r.dx), static_cast<double>(r.dy));
  const double h = length / 2;
  // First and second on the edge, a quarter of the block from its top (i =
  // h), the first on the right; the square below them.
  const BlockCorner places[] = {{h, h}, {-h, h}, {-h, -h}, {h, -h}};
  const auto corners = PickedSquareCorners(e.first, e.second);
  // The singles of the centre and of the cosine and sine.
  const double tolerance = 1e-6 * (1 + length + std::abs(r.centre.x) + std::abs(r.centre.y));
  for (int k = 0; k < 4; ++k) {
    const double x = r.centre.x + places[k].j * turn.c - places[k].i * turn.s;
    const double y = r.centre.y + places[k].j * turn.s + places[k].i * turn.c;
    EXPECT_NEAR(corners[k].x, x, tolerance) << "corner " << k;
    EXPECT_NEAR(corners[k].y, y, tolerance) << "corner " << k;
    // An edge of even whole length has its corners on samples of the block:
    // the sample there reads the picture where the guides draw the corner.
    const auto whole = static_cast<int>(h);
    if (whole == h) {
      const SamplePosition s =
          SampleAt(static_cast<int>(places[k].i), static_cast<int>(places[k].j), turn, r.centre.x,
                   r.centre.y, 199, kPictureHeight);
      const ImagePosition at = ImagePositionOf(corners[k].x, corners[k].y, kPictureHeight);
      EXPECT_NEAR(s.sx, at.x, tolerance) << "corner " << k;
      EXPECT_NEAR(s.sy, at.y, tolerance) << "corner " << k;
    }
  }
}

// Every named edge with a direction.
INSTANTIATE_TEST_SUITE_P(NamedEdges, SquareTest,
                         testing::Values(edges::kInitial, edges::kRightToLeft, edges::kLeftToRight,
                                         edges::kTopToBottom, edges::kBottomToTop,
                                         edges::kBottomLeftToTopRight, edges::kNearlyLevel,
                                         edges::kNearlyLevelBack, edges::kCornerToCorner,
                                         edges::kFarDiagonal, edges::kFarLevel),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
