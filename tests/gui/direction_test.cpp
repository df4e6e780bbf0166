// "test" on the real window: the apex, the triangle's pixels at (200, 200) as
// the line rule gives them (and no others), and the direction dialog.
#include "form_fixture.h"
#include "geometry/draw_triangle.h"
#include "geometry/raster_surface.h"

namespace {

struct DirectionCase {
  NamedEdge edge;
  FloatPoint apex;
  std::vector<QPoint> pens;  // where the pen moves, then each line's end
  const char* text;
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << '"' << c.edge.name << '"'; }

class Direction : public ShownForm, public ::testing::WithParamInterface<DirectionCase> {};

bool OnButton(const TForm1& form, QPoint p) {
  return form.Button1->geometry().contains(p) || form.btnRotate->geometry().contains(p);
}

TEST_P(Direction, DrawsTheTriangleThenShowsTheDirection) {
  const DirectionCase& c = GetParam();
  PickEdge(c.edge);
  const QImage before = form->Canvas.Image()->copy();
  TCanvas beforeCanvas(const_cast<QImage*>(&before));
  // The triangle is on the window while the dialog is up.
  std::vector<Colour> underDialog;
  dialogs->whileShown = [&] {
    const QImage shown = form->viewport()->grab().toImage();
    underDialog.push_back(shown.pixel(c.pens[0]) & 0x00FFFFFFu);
  };
  form->Button1->click();

  EXPECT_EQ(Apex.x, c.apex.x);
  EXPECT_EQ(Apex.y, c.apex.y);
  const FloatPoint vertices[] = {c.edge.first, c.edge.second, c.apex};
  for (int k = 0; k < 3; ++k) {
    const SurfacePosition p = TrianglePosition(200, 200, vertices[k]);
    EXPECT_EQ(QPoint(p.x, p.y), c.pens[k]);
  }
  // The reference surface has the client's size and draws the same lines.
  const QRect client = form->Canvas.Image()->rect();
  RasterSurface reference(client.width(), client.height(), 0x00FFFFFF);
  DrawTriangle(reference, 200, 200, c.edge.first, c.edge.second, c.apex);
  int drawn = 0;
  for (int y = 0; y < client.height(); ++y) {
    for (int x = 0; x < client.width(); ++x) {
      const bool line = reference.Pixel(x, y) == 0 && !OnButton(*form, {x, y});
      drawn += line;
      ASSERT_EQ(ClientPixel(x, y), line ? 0u : beforeCanvas.Pixel(x, y)) << x << "," << y;
    }
  }
  // Each visible pen position starts a line and is drawn, unless lines are empty.
  const bool empty = c.pens[0] == c.pens[1] && c.pens[1] == c.pens[2];
  for (int k = 0; k < 3; ++k) {
    if (client.contains(c.pens[k])) {
      EXPECT_EQ(ClientPixel(c.pens[k].x(), c.pens[k].y()) == 0u, !empty);
    }
  }
  if (empty) {
    EXPECT_EQ(drawn, 0);
  }

  const ShownBox message{ShownBox::kMessage, "gui_tests", c.text};
  if (empty) {
    const ShownBox maths{ShownBox::kError, "gui_tests", "atan2: DOMAIN error"};
    EXPECT_EQ(dialogs->shown, (std::vector<ShownBox>{maths, message}));
  } else {
    EXPECT_EQ(dialogs->shown, (std::vector<ShownBox>{message}));
    if (client.contains(c.pens[0])) {
      EXPECT_EQ(underDialog.back(), 0u);
    }
  }
}

// The client area is under 304 pixels wide: rows above 0 and columns past it
// fall off it and are clipped.
INSTANTIATE_TEST_SUITE_P(
    Table, Direction,
    ::testing::Values(
        DirectionCase{edges::kInitial, {10, -10}, {{200, 180}, {180, 200}, {210, 210}}, "45"},
        DirectionCase{edges::kRightToLeft, {100, 78}, {{350, 22}, {250, 22}, {300, 122}}, "0"},
        DirectionCase{edges::kLeftToRight, {100, 278}, {{250, 22}, {350, 22}, {300, -78}}, "180"},
        DirectionCase{edges::kTopToBottom, {200, 178}, {{300, -28}, {300, 72}, {400, 22}}, "90"},
        DirectionCase{edges::kBottomToTop, {0, 178}, {{300, 72}, {300, -28}, {200, 22}}, "-90"},
        DirectionCase{
            edges::kBottomLeftToTopRight, {-5, 155}, {{210, 90}, {240, 60}, {195, 45}}, "-135"},
        DirectionCase{edges::kNearlyLevel, {98, -20.5f}, {{398, 23}, {200, 22}, {298, 220}}, "-0"},
        DirectionCase{edges::kCoinciding, {80, 158}, {{280, 42}, {280, 42}, {280, 42}}, "+NAN"}),
    [](const auto& info) { return std::string(info.param.edge.name); });

}  // namespace
