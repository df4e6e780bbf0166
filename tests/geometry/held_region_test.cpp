// A picture held only in its block's (or box's) read rectangle paints the
// bits of the whole picture, on every path and with every rule: the painter translates
// picture coordinates to the held memory once, and reads nothing outside it.
// The held pixels sit inside a larger buffer of poison, so a sample that
// reads a pixel through a wrong origin or stride shows. A held rectangle that
// lacks a pixel the block reads is refused.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "coded_picture.h"
#include "geometry/angle_factors.h"
#include "geometry/block_band.h"
#include "geometry/block_region.h"
#include "geometry/block_sampling.h"
#include "geometry/box.h"
#include "geometry/box_painter.h"
#include "geometry/math_runtime.h"
#include "geometry/pixel_region.h"
#include "geometry/rotation.h"

namespace {

// Paints the same block or box from a whole coded picture on the scalar path and from a copy of
// only its read rectangle on each available path, then demands equal pixels. BlockReadRect or
// BoxReadRect gives the rectangle, PixelRegion::At places its pixels in the buffer, and a
// RegionView passes them to the painter along with the full picture size. Views that declare one
// row or column too few must end in std::logic_error. The block tests use these factors for the
// rotation, the rectangle and the painter alike, so that all three work from one angle.
const AngleFactors kFactors = DeriveAngleFactors(SinglePi);
constexpr Colour kPoison = 0x00FF00FF;
constexpr int kMargin = 5;  // poison columns and rows around the held pixels

// The order of the two points matters because the edge's direction sets the angle: AxisAligned
// runs right to left and needs no turn, while HalfTurn runs left to right.
struct HeldCase {
  const char* name;
  int W, H;
  FloatPoint first, second;  // the picked edge, y up
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

const HeldCase kCases[] = {
    {"InsideTilted", 300, 200, {180, 120}, {140, 100}},
    {"AxisAligned", 300, 200, {200, 100}, {120, 100}},
    {"AcrossTheTopLeftCorner", 300, 200, {20, 210}, {-30, 170}},
    {"AcrossTheBottomRightCorner", 300, 200, {320, 10}, {270, -20}},
    {"HalfTurn", 300, 200, {100, 120}, {160, 120}},
    {"MostlyOffThePicture", 300, 200, {900, -500}, {-700, 600}},
    {"OffThePicture", 300, 200, {900, 900}, {800, 950}},
    // Large enough for the painter to read ahead, search its rows' runs and
    // tile them.
    {"LargeTilted", 2000, 1500, {1300, 900}, {1000, 700}},
};

const Interpolation kRules[] = {Interpolation::Nearest, Interpolation::Bilinear,
                                Interpolation::Bicubic};

// Paints the full block in bands of at most 64 rows, so the results also cover the joins between
// bands.
std::vector<Colour> Paint(const RegionView& picture, const Rotation& r, Interpolation rule,
                          BlockPath path) {
  const BlockBandPainter painter(picture, r.centre.x, r.centre.y, r.N, r.angle, kFactors.degToRad,
                                 path, BlockSampling{rule, OutsideFill{}});
  const int side = painter.Side();
  std::vector<Colour> block(static_cast<std::size_t>(side) * side, 0x12345678);
  // Both row bounds are inclusive. With a side of 201 the bands are 0-63, 64-127, 128-191 and
  // 192-200, the last cut short by the min.
  for (int top = 0; top < side; top += 64) {
    // The pointer is to the band's own first row, not to the block's, hence the offset of top *
    // side.
    painter.Paint(top, std::min(side, top + 64) - 1, block.data() + top * side, side);
  }
  return block;
}

class HeldRegion : public testing::TestWithParam<std::tuple<HeldCase, Interpolation>> {
 protected:
  void SetUp() override {
    // The reporter outlives the fixture, so the one it replaces is kept for TearDown to put back
    // before other tests run.
    previous_ = SetMathErrorReporter([](const std::string&) {});
  }
  void TearDown() override { SetMathErrorReporter(previous_); }

 private:
  MathErrorReporter previous_;
};

TEST_P(HeldRegion, PaintsTheWholePicturesBitsOnEveryPath) {
  const auto& [c, rule] = GetParam();
  RasterPicture picture = CodedPicture(c.W, c.H);
  const Rotation r = RotationFromEdge(c.first, c.second, kFactors.radToDeg);
  // The rectangle depends on the rule through TapReach, so it has to be computed for the same rule
  // that paints.
  const PictureRect rect = BlockReadRect(c.W, c.H, r.centre.x, r.centre.y, r.N, r.angle,
                                         kFactors.degToRad, TapReach(rule));
  // A block wholly off the picture reads nothing. Both sizes are then 0 and the buffer is just its
  // margins, 10 by 10 pixels of poison.
  const int w = rect.Empty() ? 0 : rect.x1 - rect.x0 + 1;
  const int h = rect.Empty() ? 0 : rect.y1 - rect.y0 + 1;
  const std::ptrdiff_t stride = w + 2 * kMargin;
  std::vector<Colour> buffer(static_cast<std::size_t>(stride) * (h + 2 * kMargin), kPoison);
  // The region's pointer is to picture pixel (x0, y0), not to the buffer's start. For a rectangle
  // 20 pixels wide the stride is 30, and the first held pixel is at index 5 * 30 + 5 = 155.
  const PixelRegion held{buffer.data() + kMargin * stride + kMargin, stride, rect};
  for (int y = rect.y0; y <= rect.y1; ++y) {
    for (int x = rect.x0; x <= rect.x1; ++x) *held.At(x, y) = CodeOf(x, y);
  }
  // The full W and H go in beside the held rectangle, because the picture's own edge, not the
  // rectangle's, decides which samples get the outside fill.
  const RegionView part(held.pixels, stride, rect, c.W, c.H);

  const std::vector<Colour> whole = Paint(picture.Bitmap().View(), r, rule, BlockPath::Scalar);
  for (const BlockPath path :
       {BlockPath::Automatic, BlockPath::Scalar, BlockPath::Avx2, BlockPath::Avx512}) {
    // A path this machine cannot run is skipped without failing the test.
    if (!BlockPathAvailable(path)) continue;
    EXPECT_EQ(Paint(part, r, rule, path), whole) << "path " << static_cast<int>(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, HeldRegion,
                         testing::Combine(testing::ValuesIn(kCases), testing::ValuesIn(kRules)),
                         [](const auto& info) {
                           // GoogleTest needs a unique name for each of the 24 combinations, made
                           // of letters, digits and underscores, so the two parts are joined
                           // without a space or dash.
                           return std::string(std::get<0>(info.param).name) +
                                  std::string(InterpolationName(std::get<1>(info.param)));
                         });

TEST(HeldRegionRefused, WhenItLacksAPixelTheBlockReads) {
  RasterPicture picture = CodedPicture(300, 200);
  const Rotation r = RotationFromEdge({250, 150}, {90, 60}, kFactors.radToDeg);
  for (const Interpolation rule : kRules) {
    const PictureRect rect = BlockReadRect(300, 200, r.centre.x, r.centre.y, r.N, r.angle,
                                           kFactors.degToRad, TapReach(rule));
    const PixelView whole = picture.Bitmap().View();
    // Each view points into the whole picture's memory and keeps its stride. A row or column left
    // out of the rectangle is therefore still readable, and only the declared rectangle can cause
    // the refusal.
    const auto from = [&](const PictureRect& held) {
      return RegionView(whole.pixels + held.y0 * whole.stride + held.x0, whole.stride, held, 300,
                        200);
    };
    // The exact rectangle has to pass first. Otherwise the throws below could come from something
    // other than the lost row or column.
    EXPECT_NO_THROW(Paint(from(rect), r, rule, BlockPath::Scalar));
    // One row or column short on any side.
    for (const PictureRect held : {PictureRect{rect.x0 + 1, rect.y0, rect.x1, rect.y1},
                                   PictureRect{rect.x0, rect.y0 + 1, rect.x1, rect.y1},
                                   PictureRect{rect.x0, rect.y0, rect.x1 - 1, rect.y1},
                                   PictureRect{rect.x0, rect.y0, rect.x1, rect.y1 - 1}}) {
      // A throw for each of the four sides also shows that the rectangle is tight: no side of it
      // could be moved in. The helper both builds the painter and paints, so a throw from either
      // step counts.
      EXPECT_THROW(Paint(from(held), r, rule, BlockPath::Scalar), std::logic_error)
          << InterpolationName(rule);
    }
  }
}

// Boxes: an affine and a perspective map, across the picture's edge and inside.
struct HeldBox {
  const char* name;
  BoxCorners corners;  // picture pixels, y down
  BoxWarp warp;
  int margin;
};
void PrintTo(const HeldBox& c, std::ostream* os) { *os << c.name; }

// The affine box needs a parallelogram: its first and third corners add up to (268.5, 160), and so
// do its second and fourth. QuadWithMargin is not one, as its x sums are 330 and 300.
const HeldBox kBoxes[] = {
    {"TiltedRectangle", {{{40.5, 30}, {240, 70}, {228, 130}, {28.5, 90}}}, BoxWarp::Affine, 0},
    {"QuadWithMargin", {{{60, 40}, {250, 20}, {270, 170}, {50, 150}}}, BoxWarp::Perspective, 6},
    {"AcrossTheLeftEdge", {{{-30, 20}, {90, 10}, {95, 80}, {-25, 90}}}, BoxWarp::Perspective, 0},
};

class HeldBoxRegion : public testing::TestWithParam<std::tuple<HeldBox, Interpolation>> {};

std::vector<Colour> PaintBox(const RegionView& picture, const BoxMap& map, Interpolation rule,
                             BlockPath path) {
  const BoxPainter painter(picture, map, BlockSampling{rule, OutsideFill{}}, path);
  std::vector<Colour> out(static_cast<std::size_t>(painter.Width()) * painter.Height(), 0x1234);
  // The output size comes from the painter, and the last row is inclusive, so one call covers the
  // box.
  painter.Paint(0, painter.Height() - 1, out.data(), painter.Width());
  return out;
}

TEST_P(HeldBoxRegion, PaintsTheWholePicturesBitsOnEveryPath) {
  const auto& [c, rule] = GetParam();
  constexpr int W = 300, H = 200;
  RasterPicture picture = CodedPicture(W, H);
  // A faulty box stops the test here, before a map is made from it.
  ASSERT_FALSE(BoxFault(c.corners, c.warp, c.margin));
  const BoxMap map = BoxMapOf(c.corners, c.warp, c.margin);
  const PictureRect rect = BoxReadRect(W, H, map, TapReach(rule));
  // Unlike the block cases, each box must touch the picture; the sizes below have no branch for an
  // empty rectangle.
  ASSERT_FALSE(rect.Empty());
  const int w = rect.x1 - rect.x0 + 1, h = rect.y1 - rect.y0 + 1;
  const std::ptrdiff_t stride = w + 2 * kMargin;
  std::vector<Colour> buffer(static_cast<std::size_t>(stride) * (h + 2 * kMargin), kPoison);
  const PixelRegion held{buffer.data() + kMargin * stride + kMargin, stride, rect};
  for (int y = rect.y0; y <= rect.y1; ++y) {
    for (int x = rect.x0; x <= rect.x1; ++x) *held.At(x, y) = CodeOf(x, y);
  }
  const RegionView part(held.pixels, stride, rect, W, H);
  const std::vector<Colour> whole = PaintBox(picture.Bitmap().View(), map, rule, BlockPath::Scalar);
  for (const BlockPath path : {BlockPath::Automatic, BlockPath::Scalar, BlockPath::Avx2}) {
    if (!BlockPathAvailable(path)) continue;
    EXPECT_EQ(PaintBox(part, map, rule, path), whole) << "path " << static_cast<int>(path);
  }
  // One column short of what the box reads is refused.
  const RegionView shorter(held.pixels, stride, PictureRect{rect.x0, rect.y0, rect.x1 - 1, rect.y1},
                           W, H);
  // The pointer and stride are unchanged and only x1 is smaller, so the refusal rests on the
  // rectangle alone.
  EXPECT_THROW(PaintBox(shorter, map, rule, BlockPath::Scalar), std::logic_error);
}

INSTANTIATE_TEST_SUITE_P(Boxes, HeldBoxRegion,
                         testing::Combine(testing::ValuesIn(kBoxes), testing::ValuesIn(kRules)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::string(InterpolationName(std::get<1>(info.param)));
                         });

}  // namespace
