// "rotate" on a picture whose pixels name themselves: centre, half-size, angle,
// cosine and sine to the bit, and which picture pixel lands where in the block.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/math_runtime.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "tests/support/named_edges.h"

namespace {

// Turns picked edges into rotations and paints their blocks from a coded picture, so that a block
// pixel's colour tells which picture pixel it came from. RotationFromEdge gives the centre,
// half-size N and angle, TurnOf gives the cosine and sine, and the draw functions take the same
// rotation together with the degree factor. The table is checked with the reference painter, while
// later tests run DrawRotatedBlock on degenerate, empty and very large input. Both factors must
// come from this one derivation, since the expected bits and pixels depend on them.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);
constexpr int kW = 199, kH = 278;

Rotation RotationOf(const NamedEdge& edge) {
  return RotationFromEdge(edge.first, edge.second, kFactors.radToDeg);
}

// Columns and rows count from the block's top left, so the centre sample is at (N, N).
struct Landing {
  int column, row;                            // in the block
  std::optional<std::pair<int, int>> source;  // picture column and row; none = red
};

// A field left as nullopt is not checked for that edge. Angle, cosine and sine are given as the
// bits of a single, so a result one step away fails.
struct BlockCase {
  NamedEdge edge;
  FloatPoint centre;
  int N;
  std::optional<std::uint32_t> angleBits;
  std::optional<std::uint32_t> cBits, sBits;
  std::optional<std::int64_t> inside;
  std::vector<Landing> landings;
};

std::vector<BlockCase> Cases() {
  using P = std::pair<int, int>;
  // The angles are in degrees: 0x4233FFFF is one step below 45 and 0x4333FFFF one step below 180.
  // For kRightToLeft the inside count is 199 columns times 201 rows = 39999, as the block's last
  // two columns lie past the picture's right edge.
  return {
      {edges::kInitial,
       {0, 0},
       28,
       0x4233FFFF,
       0x3F3504F4,
       0x3F3504F2,
       812,
       {{28, 28, std::nullopt},  // sy = 278.0 is not below H
        {29, 28, P{0, 277}},
        {56, 0, P{0, 238}},  // sx = 3.3e-06 is not negative
        {0, 56, std::nullopt}}},
      {edges::kRightToLeft,
       {100, 128},
       100,
       0x00000000,
       0x3F800000,
       0x00000000,
       39999,
       {{0, 0, P{0, 50}},
        {198, 100, P{198, 150}},
        {199, 100, std::nullopt},
        {200, 200, std::nullopt}}},
      {edges::kLeftToRight,
       {100, 228},
       100,
       0x4333FFFF,
       0xBF800000,
       std::nullopt,
       std::nullopt,
       {{100, 100, P{100, 50}},
        {101, 100, P{99, 50}},
        {200, 100, P{0, 49}},
        {200, 0, std::nullopt}}},
      {edges::kTopToBottom,
       {150, 178},
       100,
       0x42B3FFFF,
       0x341C0AE9,
       0x3F800000,
       std::nullopt,
       {{100, 100, P{150, 100}}, {0, 100, P{149, 200}}, {0, 149, P{198, 200}}}},
      {edges::kBottomLeftToTopRight,
       {10, 140},
       42,
       0xC3070000,
       0xBF3504F3,
       0xBF3504F3,
       std::nullopt,
       {{42, 42, P{10, 138}}}},
      {edges::kNearlyLevel,
       {98.5f, 78.5f},
       198,
       0xBE942853,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {{198, 198, P{98, 199}}}},
      {edges::kCornerToCorner,
       {237.5f, 238.5f},
       340,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       {}},
  };
}

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.edge.name; }

class RotatedBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(RotatedBlockTest, EdgeGivesTheStatedBlock) {
  const BlockCase& c = GetParam();
  const Rotation r = RotationOf(c.edge);
  EXPECT_EQ(r.centre, c.centre);
  EXPECT_EQ(r.N, c.N);
  if (c.angleBits) {
    EXPECT_EQ(Bits(r.angle), *c.angleBits) << r.angle;
  }
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  if (c.cBits) {
    EXPECT_EQ(Bits(turn.c), *c.cBits) << turn.c;
  }
  if (c.sBits) {
    EXPECT_EQ(Bits(turn.s), *c.sBits) << turn.s;
  }

  RasterPicture picture = CodedPicture(kW, kH);
  // The samples run from -N to N both ways, so the side is odd: N = 28 gives 57.
  const int side = 2 * r.N + 1;
  // This fill serves as a marker: the loop below fails if a pixel still has it after painting.
  RasterSurface block(side, side, 0x00123456);
  DrawRotatedBlockReference(block, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  for (const Landing& l : c.landings) {
    const Colour want = l.source ? CodeOf(l.source->first, l.source->second) : OutsideColour;
    EXPECT_EQ(block.Pixel(l.column, l.row), want) << "block pixel " << l.column << "," << l.row;
  }
  std::int64_t red = 0;
  for (Colour p : block.Pixels()) {
    ASSERT_NE(p, 0x00123456u) << "every block pixel is painted";
    red += p == OutsideColour;
  }
  if (c.inside) {
    // Inside samples are counted as those not red, which relies on no picture code being equal to
    // OutsideColour.
    EXPECT_EQ(static_cast<std::int64_t>(block.Pixels().size()) - red, *c.inside);
    // CountInsideSamples is given no surface, so it has to reach the same number from the geometry
    // alone.
    EXPECT_EQ(CountInsideSamples(kW, kH, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad),
              *c.inside);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RotatedBlockTest, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.edge.name); });

TEST(RotatedBlock, RightToLeftHorizontalEdgeIsAStraightCopy) {
  const Rotation r = RotationOf(edges::kRightToLeft);
  RasterPicture picture = CodedPicture(kW, kH);
  RasterSurface block(201, 201);
  DrawRotatedBlockReference(block, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  for (int i = -100; i <= 100; ++i) {
    for (int j = -100; j <= 100; ++j) {
      // The centre (100, 128) has y up, so its picture row is 278 - 128 = 150. Rows 150 - i stay
      // within 50 to 250 and columns start at 0, which leaves the right edge as the only bound to
      // test: j = 98 reads column 198 and j = 99 is outside.
      const Colour want = 100 + j < kW ? CodeOf(100 + j, 150 - i) : OutsideColour;
      // Row 100 - i puts i = 100 at the top of the block.
      ASSERT_EQ(block.Pixel(100 + j, 100 - i), want) << i << "," << j;
    }
  }
}

TEST(RotatedBlock, ExactTrigonometryWouldMoveSamplesOfAVerticalEdge) {
  // The stored factors, not the true pi/180, decide the pixels: about a third
  // of this block differs from what an exact quarter turn gives.
  const Rotation r = RotationOf(edges::kTopToBottom);
  RasterPicture picture = CodedPicture(kW, kH);
  RasterSurface ours(201, 201), exact(201, 201);
  DrawRotatedBlockReference(ours, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
  // This call takes exactly 90 degrees and a rounded pi/180, whereas the angle derived from the
  // edge is one step below 90.
  DrawRotatedBlockReference(exact, picture, r.centre.x, r.centre.y, r.N, 90.0f,
                            static_cast<float>(M_PI / 180.0));
  int differ = 0;
  for (std::size_t k = 0; k < ours.Pixels().size(); ++k)
    differ += ours.Pixels()[k] != exact.Pixels()[k];
  // The bound is a quarter of the 40401 pixels, or 10100, which leaves room below the third stated
  // above.
  EXPECT_GT(differ, static_cast<int>(ours.Pixels().size()) / 4);
}

TEST(RotatedBlock, CoincidingPointsReportOnceAndPaintOneRedPixel) {
  int reports = 0;
  const MathErrorReporter previous = SetMathErrorReporter([&](const std::string& m) {
    EXPECT_EQ(m, "atan2: DOMAIN error");
    ++reports;
  });
  const Rotation r = RotationOf(edges::kCoinciding);
  // Restored before any painting, so the count covers only RotationOf, and the reporter does not
  // outlive the local it refers to.
  SetMathErrorReporter(previous);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(r.N, 0);
  EXPECT_EQ(r.centre, (FloatPoint{80, 158}));
  EXPECT_TRUE(std::isnan(r.angle));

  RasterPicture picture = CodedPicture(kW, kH);
  RasterSurface surface(3, 3, 0x00ABCDEF);
  // N = 0 makes a block of one sample. Its offsets are 0, but 0 times NaN is still NaN, so the
  // sample counts as outside and is painted red. The neighbouring pixels keep their fill.
  DrawRotatedBlock(surface, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
  EXPECT_EQ(surface.Pixel(0, 0), OutsideColour);
  EXPECT_EQ(surface.Pixel(1, 0), 0x00ABCDEFu);
  EXPECT_EQ(surface.Pixel(0, 1), 0x00ABCDEFu);
}

TEST(RotatedBlock, AnEmptyPictureGivesAnAllRedBlock) {
  // With no columns or rows, no sample can be inside. N = 2 gives a side of 5, so the block covers
  // the surface exactly.
  RasterPicture empty(RasterSurface(0, 0));
  RasterSurface surface(5, 5, 0);
  DrawRotatedBlock(surface, empty, 0, 0, 2, 0, kFactors.degToRad);
  for (Colour p : surface.Pixels()) EXPECT_EQ(p, OutsideColour);
}

TEST(RotatedBlock, OnlyThePartOnTheSurfaceIsPainted) {
  // Points at the far reach of a mouse: N is about 56,000, yet only the
  // surface's pixels are worked on, so this returns at once.
  const Rotation r = RotationOf(edges::kFarDiagonal);
  // A side of 2 * 56568 + 1 = 113137 means over 12 billion samples, far too many to visit one by
  // one.
  ASSERT_EQ(r.N, 56568);
  RasterPicture picture = CodedPicture(kW, kH);
  RasterSurface reference(64, 48, 0x00ABCDEF), fast(64, 48, 0x00ABCDEF);
  DrawRotatedBlockReference(reference, picture, r.centre.x, r.centre.y, r.N, r.angle,
                            kFactors.degToRad);
  DrawRotatedBlock(fast, picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad);
  // The two painters must agree on a clipped block as well, where only its top left 64 by 48
  // pixels are on the surface.
  EXPECT_EQ(reference.Pixels(), fast.Pixels());
  for (Colour p : fast.Pixels()) EXPECT_EQ(p, OutsideColour);

  // A screen-sized surface with the block over the picture.
  const Rotation big = RotationOf(edges::kFarLevel);
  RasterSurface screen(1920, 1080, 0);
  DrawRotatedBlock(screen, picture, big.centre.x, big.centre.y, big.N, big.angle,
                   kFactors.degToRad);
  EXPECT_EQ(screen.Pixel(0, 0), OutsideColour);
}

}  // namespace
