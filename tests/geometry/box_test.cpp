// The box rule: each format's corners against its own definition, the output
// size (longer opposite side, halves away from zero, at least 1), both maps
// taking the output's corners to the box's, the --info matrix with margins,
// and every kind of box that cannot be cut named by its fault.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include "geometry/box.h"
#include "geometry/box_formats.h"
#include "geometry/picked_square.h"
#include "geometry/press.h"

namespace {

// The map applied in double, for any (u, v) without margins.
BoxPoint Mapped(const BoxMap& m, double u, double v) {
  const double z = m.g * u + m.h * v + 1;
  return {(m.a * u + m.b * v + m.c) / z, (m.d * u + m.e * v + m.f) / z};
}

void ExpectNear(BoxPoint got, BoxPoint want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

double Length(BoxPoint p, BoxPoint q) { return std::hypot(q.x - p.x, q.y - p.y); }

TEST(BoxSize, LongerOppositeSideRoundedHalvesAwayFromZero) {
  const struct {
    BoxCorners corners;
    std::int64_t width, height;
  } cases[] = {
      {{{{0, 0}, {10, 0}, {10, 4}, {0, 4}}}, 10, 4},
      {{{{0, 0}, {10.5, 0}, {10.5, 2.5}, {0, 2.5}}}, 11, 3},  // halves up
      {{{{0, 0}, {10.49, 0}, {10.49, 2.4}, {0, 2.4}}}, 10, 2},
      {{{{0, 0}, {8, 0}, {12, 6}, {0, 6}}}, 12, 7},        // longer of each pair
      {{{{0, 0}, {0.2, 0}, {0.2, 0.3}, {0, 0.3}}}, 1, 1},  // at least 1
      {{{{0, 0}, {3, 4}, {-1, 7}, {-4, 3}}}, 5, 5},        // turned 3-4-5
  };
  for (const auto& c : cases) {
    const BoxSize size = BoxSizeOf(c.corners);
    EXPECT_EQ(size.width, c.width) << c.corners[1].x;
    EXPECT_EQ(size.height, c.height) << c.corners[1].x;
  }
}

TEST(BoxFormats, EdgeDepthOfTheEdgeLengthIsTheWindowsSquare) {
  // Presses (X, Y) y down on a picture 278 high; the window's square is y up.
  const int H = 278;
  const struct {
    int X1, Y1, X2, Y2;
  } edges[] = {{150, 100, 50, 100},
               {50, 100, 150, 100},
               {100, 50, 100, 150},
               {10, 168, 40, 138},
               {120, 100, 60, 130}};
  for (const auto& e : edges) {
    const double length = std::hypot(e.X1 - e.X2, e.Y1 - e.Y2);
    const BoxCorners box = EdgeDepthCorners(e.X1, e.Y1, e.X2, e.Y2, length);
    const auto square =
        PickedSquareCorners(PointFromPress(e.X1, e.Y1, H), PointFromPress(e.X2, e.Y2, H));
    // The square goes first, second, then round; the box starts at the second.
    const int order[4] = {1, 0, 3, 2};
    for (int k = 0; k < 4; ++k) {
      ExpectNear(box[k], {square[order[k]].x, H - square[order[k]].y}, 1e-9,
                 "corner " + std::to_string(k) + " of " + std::to_string(e.X1));
    }
    EXPECT_FALSE(BoxFault(box, BoxWarp::Affine, 0)) << e.X1;
  }
}

TEST(BoxFormats, EdgeDepthExtendsTheDepthTowardTheSquare) {
  const BoxCorners box = EdgeDepthCorners(110, 20, 10, 20, 7.5);
  ExpectNear(box[0], {10, 20}, 0, "p0 is the second press");
  ExpectNear(box[1], {110, 20}, 0, "p1 is the first press");
  // Picked right to left, the square lies below the edge on the picture.
  ExpectNear(box[2], {110, 27.5}, 0, "p2");
  ExpectNear(box[3], {10, 27.5}, 0, "p3");
  const BoxSize size = BoxSizeOf(box);
  EXPECT_EQ(size.width, 100);
  EXPECT_EQ(size.height, 8);
}

// Each convention by its own definition: the box's x axis on the picture (y
// down), its size, its centre, and p0 the corner at its own (-w/2, -h/2).
TEST(BoxFormats, RectConventionsFollowTheirDefinitions) {
  const double pi = std::numbers::pi;
  const struct {
    AngleConvention convention;
    double angle;
    double ux, uy;  // the box's x axis, y down
  } cases[] = {
      {AngleConvention::OpenCv, 0, 1, 0},
      {AngleConvention::OpenCv, 30, std::cos(pi / 6), std::sin(pi / 6)},  // clockwise as seen
      {AngleConvention::OpenCv, -90, 0, -1},
      {AngleConvention::CcwDegrees, 30, std::cos(pi / 6), -std::sin(pi / 6)},
      {AngleConvention::CcwDegrees, 90, 0, -1},
      {AngleConvention::CwRadians, pi / 6, std::cos(pi / 6), std::sin(pi / 6)},
      {AngleConvention::CwRadians, -pi / 2, 0, -1},
  };
  const double cx = 40, cy = 30, w = 20, h = 8;
  for (const auto& c : cases) {
    const std::string what =
        std::string(AngleConventionName(c.convention)) + " " + std::to_string(c.angle);
    const BoxCorners box = RectCorners(cx, cy, w, h, c.angle, c.convention);
    // The y axis is x turned a quarter clockwise as seen: (-uy, ux).
    ExpectNear(box[0], {cx - w / 2 * c.ux + h / 2 * c.uy, cy - w / 2 * c.uy - h / 2 * c.ux}, 1e-12,
               what + " p0");
    EXPECT_NEAR(box[1].x - box[0].x, w * c.ux, 1e-12) << what;
    EXPECT_NEAR(box[1].y - box[0].y, w * c.uy, 1e-12) << what;
    EXPECT_NEAR(Length(box[0], box[3]), h, 1e-12) << what;
    ExpectNear({(box[0].x + box[2].x) / 2, (box[0].y + box[2].y) / 2}, {cx, cy}, 1e-12, what);
    EXPECT_FALSE(BoxFault(box, BoxWarp::Affine, 0)) << what;
    EXPECT_FALSE(BoxFault(box, BoxWarp::Perspective, 0)) << what;
  }
}

TEST(BoxFormats, ConventionNames) {
  for (const char* name : {"opencv", "ccw-degrees", "cw-radians"}) {
    const std::optional<AngleConvention> c = AngleConventionNamed(name);
    ASSERT_TRUE(c) << name;
    EXPECT_EQ(AngleConventionName(*c), name);
  }
  EXPECT_FALSE(AngleConventionNamed("degrees"));
  EXPECT_EQ(AngleConventionChoices(), "opencv|ccw-degrees|cw-radians");
}

TEST(BoxMap, AffineTakesThreeCornersAndPerspectiveAllFour) {
  const BoxCorners quads[] = {
      {{{10, 10}, {50, 14}, {47, 40}, {8, 35}}},   // a general quadrilateral
      {{{0, 0}, {100, 0}, {55, 100}, {45, 100}}},  // a steep trapezoid
      {{{5, 5}, {25, 5}, {25, 15}, {5, 15}}},      // a rectangle: both maps agree
  };
  for (const BoxCorners& q : quads) {
    const std::string what = std::to_string(q[1].x);
    const BoxMap affine = BoxMapOf(q, BoxWarp::Affine, 0);
    const BoxMap perspective = BoxMapOf(q, BoxWarp::Perspective, 0);
    const double W = affine.width, H = affine.height;
    ExpectNear(Mapped(affine, 0, 0), q[0], 1e-9, what + " affine p0");
    ExpectNear(Mapped(affine, W, 0), q[1], 1e-9, what + " affine p1");
    ExpectNear(Mapped(affine, 0, H), q[3], 1e-9, what + " affine p3");
    ExpectNear(Mapped(perspective, 0, 0), q[0], 1e-9, what + " perspective p0");
    ExpectNear(Mapped(perspective, W, 0), q[1], 1e-9, what + " perspective p1");
    ExpectNear(Mapped(perspective, W, H), q[2], 1e-9, what + " perspective p2");
    ExpectNear(Mapped(perspective, 0, H), q[3], 1e-9, what + " perspective p3");
  }
}

TEST(BoxMap, OutputMatrixCountsFromTheMarginsCorner) {
  const BoxCorners q{{{10, 10}, {50, 14}, {47, 40}, {8, 35}}};
  for (const BoxWarp warp : {BoxWarp::Affine, BoxWarp::Perspective}) {
    for (const int margin : {0, 3}) {
      const BoxMap map = BoxMapOf(q, warp, margin);
      EXPECT_EQ(map.OutputWidth(), map.width + 2 * margin);
      const std::array<double, 9> m = OutputToPicture(map);
      for (const auto& [x, y] :
           {std::pair{0.0, 0.0}, std::pair{7.25, 3.5}, std::pair{45.0, 38.0}}) {
        const double z = m[6] * x + m[7] * y + m[8];
        ExpectNear({(m[0] * x + m[1] * y + m[2]) / z, (m[3] * x + m[4] * y + m[5]) / z},
                   Mapped(map, x - margin, y - margin), 1e-9, "margin " + std::to_string(margin));
      }
    }
  }
}

TEST(BoxFault, NamesEveryBoxThatCannotBeCut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    BoxCorners corners;
    BoxWarp warp;
    int margin;
    const char* fault;  // nullptr: can be cut
  } cases[] = {
      {"Square", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, BoxWarp::Perspective, 0, nullptr},
      {"NaNCorner",
       {{{0, 0}, {10, 0}, {nan, 10}, {0, 10}}},
       BoxWarp::Perspective,
       0,
       "a corner is not a finite number"},
      {"InfiniteCorner",
       {{{0, 0}, {10, -inf}, {10, 10}, {0, 10}}},
       BoxWarp::Affine,
       0,
       "a corner is not a finite number"},
      {"BowTie",
       {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}},
       BoxWarp::Perspective,
       0,
       "its sides cross"},
      {"OnALine",
       {{{0, 0}, {5, 5}, {10, 10}, {2, 2}}},
       BoxWarp::Perspective,
       0,
       "it has zero area"},
      {"OnePoint", {{{3, 3}, {3, 3}, {3, 3}, {3, 3}}}, BoxWarp::Affine, 0, "it has zero area"},
      {"CounterClockwise",
       {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
       BoxWarp::Perspective,
       0,
       "its corners are out of order (clockwise from the top-left)"},
      {"MirroredParallelogram",
       {{{0, 10}, {10, 10}, {10, 0}, {0, 0}}},
       BoxWarp::Affine,
       0,
       "its corners are out of order (clockwise from the top-left)"},
      {"OverTheLimit",
       {{{0, 0}, {20000, 0}, {20000, 5001}, {0, 5001}}},
       BoxWarp::Affine,
       0,
       "box of 20000 x 5001 samples is over the limit of 100 megasamples"},
      {"MarginsOverTheLimit",
       {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
       BoxWarp::Affine,
       5000,
       "box of 10010 x 10010 samples is over the limit of 100 megasamples"},
      {"HugeSide",
       {{{0, 0}, {1e300, 0}, {1e300, 1}, {0, 1}}},
       BoxWarp::Affine,
       0,
       "box of too many x 1 samples is over the limit of 100 megasamples"},
      // Concave at p2: the square's image folds, so its horizon crosses it.
      {"ConcavePerspective",
       {{{0, 0}, {100, 0}, {50, 20}, {0, 100}}},
       BoxWarp::Perspective,
       0,
       "its perspective map's horizon crosses the output"},
      {"ConcaveAffine", {{{0, 0}, {100, 0}, {50, 20}, {0, 100}}}, BoxWarp::Affine, 0, nullptr},
      {"SteepTrapezoid",
       {{{0, 0}, {100, 0}, {55, 100}, {45, 100}}},
       BoxWarp::Perspective,
       0,
       nullptr},
      {"SteepTrapezoidWideMargin",
       {{{0, 0}, {100, 0}, {55, 100}, {45, 100}}},
       BoxWarp::Perspective,
       40,
       "its perspective map's horizon crosses the output"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> fault = BoxFault(c.corners, c.warp, c.margin);
    if (c.fault == nullptr) {
      EXPECT_FALSE(fault) << c.name << ": " << fault.value_or("");
    } else {
      EXPECT_EQ(fault.value_or("(none)"), c.fault) << c.name;
    }
  }
}

}  // namespace
