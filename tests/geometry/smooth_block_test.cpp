// The smooth sampling rules and the outside fill of the band painter: every
// inside sample within 1 of the plain double-precision rule (its taps clamped
// to the picture), every outside sample the fill, the outside region that of
// the nearest rule, a flat picture staying flat to its borders, the read
// rectangle covering every tap, and every path and band giving the plain
// path's bits. On noise pictures, whose full-range steps make bicubic
// overshoot and so exercise the clamping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "geometry/angle_factors.h"
#include "geometry/block_band.h"
#include "geometry/block_region.h"
#include "geometry/block_sampling.h"
#include "geometry/math_runtime.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "tests/support/smooth_reference.h"

namespace {

// Derived here from the constant, so these cases don't depend on the unit's start-up calls or on
// globals that other tests change.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);

struct SmoothCase {
  const char* name;
  int W, H;                  // the picture
  FloatPoint first, second;  // the picked edge, y up
};
// GoogleTest finds this through the argument's namespace, so it has to sit beside the struct;
// failure messages then show the case name instead of raw bytes.
void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

const SmoothCase kCases[] = {
    {"AxisAligned", 23, 17, {18, 8}, {4, 8}},
    {"FortyFiveDegrees", 23, 17, {16, 14}, {6, 4}},
    {"HalfTurn", 23, 17, {4, 9}, {18, 9}},
    {"Vertical", 23, 17, {11, 15}, {11, 2}},
    {"AcrossTheLeftBorder", 23, 17, {3, 12}, {-2, 3}},
    {"AcrossTheRightBorder", 23, 17, {25, 5}, {20, 14}},
    {"AcrossTheTopBorder", 23, 17, {8, 19}, {16, 14}},
    {"AcrossTheBottomBorder", 23, 17, {15, -2}, {7, 2}},
    {"AroundACorner", 23, 17, {0, 20}, {-4, 16}},
    {"Coinciding", 23, 17, {9, 9}, {9, 9}},
    {"OffThePicture", 23, 17, {60, 60}, {50, 64}},
    {"OnePixelPicture", 1, 1, {3, 1}, {-2, 2}},
    {"OneRowPicture", 9, 1, {8, 3}, {1, -1}},
    // Rows long enough for the painter to search their inside runs and tile.
    {"LargeTilted", 300, 200, {290, 170}, {120, 40}},
};

}  // namespace

// Stands between the two unnamed namespaces because Interpolation is a global type:
// argument-dependent lookup searches the global namespace for it and would miss an overload hidden
// in the unnamed one.
void PrintTo(Interpolation rule, std::ostream* os) { *os << InterpolationName(rule); }

namespace {

const Interpolation kSmooth[] = {Interpolation::Bilinear, Interpolation::Bicubic};

// The fixed seed gives the same picture on each call within one build, which lets results from
// separate paints be compared. The distribution's sequence is up to the standard library, so
// expected values are computed in the test rather than stored as numbers.
RasterSurface Noise(int W, int H, unsigned seed) {
  RasterSurface picture(W, H);
  std::mt19937 random(seed);
  // Mostly 0 and 255, so neighbours differ by the full range.
  std::uniform_int_distribution<int> level(0, 4);
  for (Colour& p : picture.Pixels()) {
    // Draws one of five equally likely levels: 0, 64, 128, 192 or 255. The top one is 4 * 64 = 256
    // cut to 255; without the cut it would wrap to 0 in the eight-bit result.
    const auto channel = [&] {
      return static_cast<std::uint8_t>(std::min(255, level(random) * 64));
    };
    p = RgbColour(channel(), channel(), channel());
  }
  return picture;
}

class Quiet : public testing::Test {
 protected:
  void SetUp() override {
    // The returned reporter is kept so that TearDown can put it back; otherwise the silence would
    // last into later tests of the same program.
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override { SetMathErrorReporter(previous_); }

 private:
  MathErrorReporter previous_;
};

// The whole block through the band painter, in one band.
std::vector<Colour> Paint(const PixelView& picture, const Rotation& r, BlockSampling sampling,
                          BlockPath path = BlockPath::Scalar, int bandRows = 0) {
  // The view is taken from the caller's picture, which has to stay alive and unchanged until the
  // last band is painted.
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                                 path, sampling);
  const int side = painter.Side();
  // The filler's top byte is 0x12, neither 0 nor 255, so a sample the painter leaves unwritten
  // fails the alpha checks instead of passing as inside or outside.
  std::vector<Colour> block(static_cast<std::size_t>(side) * side, 0x12345678);
  if (bandRows <= 0) bandRows = side;
  for (int top = 0; top < side; top += bandRows) {
    // The last row passed is inclusive, and the pointer addresses the band's own first row, not
    // the block's. With side 23 and bandRows 7 the calls cover rows 0-6, 7-13, 14-20 and 21-22;
    // std::min shortens the last one.
    painter.Paint(top, std::min(side, top + bandRows) - 1, block.data() + top * side, side);
  }
  return block;
}

using SmoothParam = std::tuple<SmoothCase, Interpolation>;

// Takes the parameter through WithParamInterface, since TestWithParam would bring in a second
// testing::Test base next to the one from Quiet.
class SmoothBlockTest : public Quiet, public testing::WithParamInterface<SmoothParam> {};

TEST_P(SmoothBlockTest, InsideIsThePlainRuleWithinOneOutsideIsTransparent) {
  const auto& [c, rule] = GetParam();
  const RasterSurface picture = Noise(c.W, c.H, 7);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  const std::vector<Colour> block =
      Paint(picture.View(), r, {rule, OutsideFill{0, true}}, BlockPath::Scalar);
  // Has to use the same angle and factor as Paint, or the positions worked out below would not be
  // those the painter sampled.
  const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
  const int side = 2 * r.N + 1;
  int inside = 0;
  for (int row = 0; row < side; ++row) {
    for (int column = 0; column < side; ++column) {
      const Colour got = block[static_cast<std::size_t>(row) * side + column];
      // Turns block indices into offsets from the centre, with the row axis pointing up. For N =
      // 2, row 0 gives 2 and row 4 gives -2, while column 0 gives -2 and column 4 gives 2.
      const SamplePosition p =
          SampleAt(r.N - row, column - r.N, turn, r.centre.x, r.centre.y, c.W, c.H);
      if (!p.inside) {
        // The whole value has to be zero, so colour bits left under a zero alpha fail too.
        ASSERT_EQ(got, 0u) << "outside sample " << column << "," << row;
        continue;
      }
      ++inside;
      ASSERT_EQ(got >> 24, 255u) << "inside sample " << column << "," << row;
      for (int channel = 0; channel < 3; ++channel) {
        // Channels are worked out one at a time. The shift binds tighter than the mask, so channel
        // 1 takes bits 8 to 15 of the tapped pixel.
        const double want =
            reference::Stored(reference::Smooth(rule, p.sx, p.sy, c.W, c.H,
                                                [&](int x, int y) {
                                                  return static_cast<double>(
                                                      picture.Pixel(x, y) >> (8 * channel) & 0xFF);
                                                }),
                              255.0);
        ASSERT_LE(std::abs(static_cast<double>(got >> (8 * channel) & 0xFF) - want), 1.0)
            << "sample " << column << "," << row << " channel " << channel;
      }
    }
  }
  // Ties the separate counting function to the sample-by-sample test above, both over the full
  // square of side 2N + 1.
  EXPECT_EQ(inside,
            CountInsideSamples(c.W, c.H, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad));
}

TEST_P(SmoothBlockTest, OutsideRegionIsTheNearestRules) {
  const auto& [c, rule] = GetParam();
  const RasterSurface picture = Noise(c.W, c.H, 11);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  // With a transparent fill the top byte alone tells inside from outside, so the two rules can be
  // compared although their colours differ.
  const OutsideFill transparent{0, true};
  const std::vector<Colour> nearest =
      Paint(picture.View(), r, {Interpolation::Nearest, transparent}, BlockPath::Automatic);
  const std::vector<Colour> smooth = Paint(picture.View(), r, {rule, transparent});
  ASSERT_EQ(nearest.size(), smooth.size());
  for (std::size_t k = 0; k < smooth.size(); ++k) {
    ASSERT_EQ(smooth[k] >> 24, nearest[k] >> 24) << "sample " << k;
  }
}

TEST_P(SmoothBlockTest, FlatPictureStaysFlatToItsBorders) {
  const auto& [c, rule] = GetParam();
  // Three different channel values, so swapped channels would show. The comparison below is exact:
  // weights that don't add up to one, or a tap beyond the border read as black, would shift the
  // colour.
  const Colour grey = RgbColour(201, 13, 77);
  const RasterSurface picture(c.W, c.H, grey);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  const Colour fill = RgbColour(0, 255, 0);
  for (const Colour got : Paint(picture.View(), r, {rule, OutsideFill{fill, false}})) {
    ASSERT_TRUE(got == grey || got == fill) << std::hex << got;
  }
}

TEST_P(SmoothBlockTest, ReadRectangleHoldsEveryTap) {
  const auto& [c, rule] = GetParam();
  RasterSurface picture = Noise(c.W, c.H, 5);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  // Painted before the spoiling below, as it is the result to be kept.
  const std::vector<Colour> whole = Paint(picture.View(), r, {rule, {}});
  // The rectangle depends on the rule through TapReach, since a smooth rule also reads neighbours
  // of the sampled position. Its x1 and y1 still belong to it, as the comparisons below show.
  const PictureRect rect = BlockReadRect(c.W, c.H, r.centre.x, r.centre.y, r.N, r.angle,
                                         kFactors.degToRad, TapReach(rule));
  // Pixels the block is said not to read: spoiled.
  for (int y = 0; y < c.H; ++y) {
    for (int x = 0; x < c.W; ++x) {
      if (x < rect.x0 || x > rect.x1 || y < rect.y0 || y > rect.y1) picture.SetPixel(x, y, 0);
    }
  }
  EXPECT_EQ(Paint(picture.View(), r, {rule, {}}), whole);
}

TEST_P(SmoothBlockTest, EveryPathAndBandGivesThePlainBits) {
  const auto& [c, rule] = GetParam();
  const RasterSurface picture = Noise(c.W, c.H, 3);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  for (const OutsideFill fill : {OutsideFill{RgbColour(10, 20, 30), false}, OutsideFill{0, true}}) {
    const std::vector<Colour> plain = Paint(picture.View(), r, {rule, fill});
    // Scalar is listed again although it made the expected block: here it also runs in bands,
    // which checks the banding apart from the vector paths.
    for (const BlockPath path :
         {BlockPath::Automatic, BlockPath::Scalar, BlockPath::Avx2, BlockPath::Avx512}) {
      if (!BlockPathAvailable(path)) continue;
      // A value of 1 makes a separate call for each row, 7 can leave a shorter last band, and 0
      // paints the block in one go.
      for (const int bandRows : {1, 7, 0}) {
        EXPECT_EQ(Paint(picture.View(), r, {rule, fill}, path, bandRows), plain)
            << "path " << static_cast<int>(path) << ", bands of " << bandRows;
      }
    }
  }
}

// The 14 edges times 2 rules give 28 runs of each parameterised test. The joined names must stay
// unique and free of spaces and punctuation, which GoogleTest demands of a new entry too.
INSTANTIATE_TEST_SUITE_P(Edges, SmoothBlockTest,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kSmooth)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::string(InterpolationName(std::get<1>(info.param)));
                         });

// The nearest rule with a chosen fill: the window's pixels inside, the fill
// (or transparency) outside, on every path.
TEST_F(Quiet, NearestWithAFillKeepsTheWindowsInsidePixels) {
  for (const SmoothCase& c : kCases) {
    RasterPicture picture(Noise(c.W, c.H, 9));
    const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
    const int side = 2 * r.N + 1;
    // Same side as the block, so one index k addresses the same sample in both.
    RasterSurface window(side, side);
    DrawRotatedBlockReference(window, picture, r.centre.x, r.centre.y, r.N, r.angle,
                              kFactors.degToRad);
    const BlockTurn turn = TurnOf(r.angle, kFactors.degToRad);
    for (const BlockPath path : {BlockPath::Scalar, BlockPath::Avx2, BlockPath::Avx512}) {
      if (!BlockPathAvailable(path)) continue;
      for (const OutsideFill fill :
           {OutsideFill{RgbColour(1, 2, 3), false}, OutsideFill{0, true}}) {
        const std::vector<Colour> block =
            Paint(picture.Bitmap().View(), r, {Interpolation::Nearest, fill}, path);
        for (int row = 0; row < side; ++row) {
          for (int column = 0; column < side; ++column) {
            const std::size_t k = static_cast<std::size_t>(row) * side + column;
            const bool inside =
                SampleAt(r.N - row, column - r.N, turn, r.centre.x, r.centre.y, c.W, c.H).inside;
            // Inside pixels gain the opaque bits only with the transparent fill; with a solid fill
            // they stay as the window holds them.
            const Colour want = !inside            ? fill.colour
                                : fill.transparent ? window.Pixels()[k] | kOpaqueBits
                                                   : window.Pixels()[k];
            ASSERT_EQ(block[k], want)
                << c.name << " path " << static_cast<int>(path) << " at " << column << "," << row;
          }
        }
      }
    }
  }
}

struct FillText {
  const char* text;
  bool valid;
  // Compared only when valid is true; refused texts leave it at its default.
  OutsideFill fill;
};

TEST(OutsideFillNamed, TakesHexWithOrWithoutHashAndTransparent) {
  // The refused texts mark the limits: five or seven digits, a second hash, a letter beyond F, a
  // capital in "transparent", and the empty string.
  const FillText kTexts[] = {
      {"FF0000", true, {RgbColour(255, 0, 0), false}},
      {"#00ff80", true, {RgbColour(0, 255, 128), false}},
      {"#A1b2C3", true, {RgbColour(0xA1, 0xB2, 0xC3), false}},
      {"transparent", true, {0, true}},
      {"#12345", false, {}},
      {"1234567", false, {}},
      {"##123456", false, {}},
      {"12345G", false, {}},
      {"Transparent", false, {}},
      {"", false, {}},
  };
  for (const FillText& t : kTexts) {
    const std::optional<OutsideFill> got = OutsideFillNamed(t.text);
    ASSERT_EQ(got.has_value(), t.valid) << t.text;
    // Leaves before the dereference below, which an empty optional does not allow.
    if (!t.valid) continue;
    EXPECT_EQ(*got, t.fill) << t.text;
    // Compares the parsed values, not the spelling, so a text in lower case or without its hash
    // still passes.
    EXPECT_EQ(OutsideFillNamed(OutsideFillName(*got)), got) << t.text << " named back";
  }
  EXPECT_EQ(OutsideFillName(OutsideFill{}), "#FF0000");
}

}  // namespace
