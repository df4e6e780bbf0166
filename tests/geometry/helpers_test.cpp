// PerpendicularPoint, DrawTriangle and the maths runtime's atan2.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coded_picture.h"
#include "geometry/draw_triangle.h"
#include "geometry/math_runtime.h"
#include "geometry/perpendicular_point.h"
#include "tests/support/named_edges.h"

namespace {

// Checks three small geometry helpers against values worked out by hand. PerpendicularPoint runs
// through a table of edges, DrawTriangle draws either on PenLog, which keeps the calls as text, or
// on a RasterSurface whose pixels are then inspected, and Atan2 is compared with std::atan2 away
// from the origin. The Atan2 test swaps the shared math error reporter and has to restore it at
// its end.
struct PerpendicularCase {
  const char* name;
  FloatPoint P, Q;
  float k;
  FloatPoint expected;
};

class PerpendicularPointTest : public testing::TestWithParam<PerpendicularCase> {};

// The expected points fit the edge's midpoint plus k/2 times (-dy, dx). For PickedCentre the
// midpoint is (90, 163) and the edge is (-60, -30), so k = 1 adds (15, -30) and gives (105, 133).
// Coinciding points add nothing for either k.
TEST_P(PerpendicularPointTest, GivesThePointLeftOfTheEdge) {
  const auto& c = GetParam();
  EXPECT_EQ(PerpendicularPoint(c.P, c.Q, c.k), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PerpendicularPointTest,
    testing::Values(
        PerpendicularCase{
            "InitialCentre", edges::kInitial.first, edges::kInitial.second, 1, {0, 0}},
        PerpendicularCase{
            "InitialApex", edges::kInitial.first, edges::kInitial.second, 2, {10, -10}},
        PerpendicularCase{"PickedCentre", {120, 178}, {60, 148}, 1, {105, 133}},
        PerpendicularCase{"PickedApex", {120, 178}, {60, 148}, 2, {120, 103}},
        PerpendicularCase{"HalfPixelCentre", {0, 0}, {1, 0}, 1, {0.5f, 0.5f}},
        PerpendicularCase{"HalfPixelApex", {0, 0}, {1, 0}, 2, {0.5f, 1}},
        PerpendicularCase{
            "CoincidingK1", edges::kCoinciding.first, edges::kCoinciding.second, 1, {80, 158}},
        PerpendicularCase{
            "CoincidingK2", edges::kCoinciding.first, edges::kCoinciding.second, 2, {80, 158}}),
    [](const auto& info) { return std::string(info.param.name); });

// Records the pen moves and lines instead of painting them.
class PenLog final : public Surface {
 public:
  std::vector<std::string> steps;
  // The size is 0 by 0, yet the test expects all four steps, so DrawTriangle must pass positions
  // on without clipping them to the surface's size.
  int Width() const override { return 0; }
  int Height() const override { return 0; }
  void MoveTo(int x, int y) override { steps.push_back(Text("move", x, y)); }
  void LineTo(int x, int y) override { steps.push_back(Text("line", x, y)); }
  Colour Pixel(int, int) const override { return 0; }
  void SetPixel(int, int, Colour) override {}

 private:
  static std::string Text(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
};

// Vertices are offsets from the origin (200, 200) with y up, so {0, 20} becomes 200, 180. The
// final line returns to the first vertex.
TEST(DrawTriangle, MovesToTheFirstVertexAndClosesTheTriangle) {
  PenLog log;
  DrawTriangle(log, 200, 200, {0, 20}, {-20, 0}, {10, -10});
  EXPECT_EQ(log.steps, (std::vector<std::string>{"move 200,180", "line 180,200", "line 210,210",
                                                 "line 200,180"}));
}

TEST(DrawTriangle, VertexPositionsTruncateTowardZero) {
  EXPECT_EQ(TrianglePosition(200, 200, {10.5f, -10.5f}).x, 210);
  EXPECT_EQ(TrianglePosition(200, 200, {10.5f, -10.5f}).y, 210);
  EXPECT_EQ(TrianglePosition(200, 200, {-200.5f, 0}).x, 0);  // -0.5 truncates to 0, not -1
  EXPECT_EQ(TrianglePosition(200, 200, {98, -20.5f}).y, 220);
  // 200 - 300.5 is -100.5, which truncates to -100; rounding down would give -101.
  EXPECT_EQ(TrianglePosition(200, 200, {-300.5f, 0}).x, -100);
}

TEST(DrawTriangle, PaintsOutlineWithoutEndPointsAndZeroLengthLinesPaintNothing) {
  RasterSurface surface(8, 8, 0x00FFFFFF);
  DrawTriangle(surface, 0, 0, {1, -1}, {5, -1}, {1, -5});
  int black = 0;
  for (Colour c : surface.Pixels()) black += c == 0;
  // Three sides of 4 pixels each, every corner painted once.
  EXPECT_EQ(black, 12);
  EXPECT_EQ(surface.Pixel(1, 1), 0u);
  EXPECT_EQ(surface.Pixel(5, 1), 0u);
  EXPECT_EQ(surface.Pixel(3, 3), 0u);
  EXPECT_EQ(surface.Pixel(2, 2), 0x00FFFFFFu);  // inside: not filled

  RasterSurface untouched(8, 8, 0x00FFFFFF);
  // Each line ends where it starts, and a line leaves out its end point, so nothing is painted.
  DrawTriangle(untouched, 0, 0, {3, -3}, {3, -3}, {3, -3});
  for (Colour c : untouched.Pixels()) EXPECT_EQ(c, 0x00FFFFFFu);
}

TEST(DrawTriangle, ClipsWhatLiesOffTheSurface) {
  RasterSurface surface(10, 10, 0x00FFFFFF);
  // The level side runs along row 5 from x = -5 to 15, across the whole surface. The other two
  // sides pass outside it, so the pixels checked are that side's first and last visible ones.
  DrawTriangle(surface, 0, 0, {-5, -5}, {15, -5}, {5, 20});
  EXPECT_EQ(surface.Pixel(0, 5), 0u);
  EXPECT_EQ(surface.Pixel(9, 5), 0u);
}

TEST(Atan2, CoincidingZerosAreAReportedDomainErrorGivingAPositiveNan) {
  std::vector<std::string> reports;
  const MathErrorReporter previous =
      SetMathErrorReporter([&](const std::string& m) { reports.push_back(m); });
  for (double y : {0.0, -0.0}) {
    for (double x : {0.0, -0.0}) {
      const double r = Atan2(y, x);
      EXPECT_TRUE(std::isnan(r));
      // A NaN's sign does not show in comparisons, so the sign bit is read directly.
      EXPECT_FALSE(std::signbit(r));
    }
  }
  EXPECT_EQ(reports, std::vector<std::string>(4, "atan2: DOMAIN error"));

  // Cleared so that the emptiness check below covers only the calls after this point.
  reports.clear();
  EXPECT_EQ(Atan2(0.0, -1.0), std::atan2(0.0, -1.0));  // +pi: a left-pointing edge
  // The sign of a zero y matters: with x negative, -0.0 gives -pi where 0.0 gives +pi.
  EXPECT_EQ(Atan2(-0.0, -1.0), -std::atan2(0.0, -1.0));
  EXPECT_EQ(Atan2(1.0, 0.0), std::atan2(1.0, 0.0));
  EXPECT_TRUE(reports.empty());
  // The installed reporter holds a reference to the local reports, so it must be gone before this
  // function returns.
  SetMathErrorReporter(previous);
}

}  // namespace
