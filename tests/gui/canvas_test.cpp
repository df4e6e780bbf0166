// The form's canvas: a solid black one-pixel pen without antialiasing that
// leaves the end point, exact colours, no drawing on the buttons, and a client
// area that keeps the drawing where it stays visible and shows the form colour
// and the picture where the window grows.
#include <functional>
#include <memory>
#include <set>

#include "form_fixture.h"
#include "geometry/raster_surface.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"

namespace {

using FormCanvas = ShownForm;

// Every client pixel that differs between two snapshots.
std::vector<QPoint> Differences(const QImage& a, const QImage& b) {
  std::vector<QPoint> changed;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) changed.emplace_back(x, y);
  return changed;
}

TEST_F(FormCanvas, LineIsSolidBlackOnePixelWithoutItsEndPoint) {
  const QImage before = form->Canvas.Image()->copy();
  form->Canvas.MoveTo(10, 10);
  form->Canvas.LineTo(40, 20);  // shallow: antialiasing would touch neighbours
  const auto changed = Differences(before, *form->Canvas.Image());
  ASSERT_EQ(changed.size(), 30u);  // one pixel per column, the end column left out
  std::set<int> columns;
  for (const QPoint p : changed) {
    EXPECT_EQ(ClientPixel(p.x(), p.y()), 0u);
    columns.insert(p.x());
  }
  EXPECT_EQ(columns.size(), 30u);
  EXPECT_EQ(*columns.begin(), 10);
  EXPECT_EQ(*columns.rbegin(), 39);
  EXPECT_EQ(form->Canvas.PenPos(), QPoint(40, 20));
}

TEST_F(FormCanvas, SetPixelKeepsTheExactColour) {
  for (const Colour c : {0x00123456u, 0x000000FFu, 0x00FFFFFFu, 0x00010203u}) {
    form->Canvas.SetPixel(5, 5, c);
    EXPECT_EQ(ClientPixel(5, 5), c);
  }
}

TEST_F(FormCanvas, WhatIsDrawnReachesTheScreen) {
  form->Canvas.SetPixel(7, 9, 0x00336699u);
  form->FlushDrawing();
  EXPECT_EQ(ShownColour(form->viewport()->grab().toImage(), 7, 9), 0x00336699u);
}

// The diagonal block reaches past both buttons and the client area.
TEST_F(FormCanvas, BlockNeverCoversTheButtons) {
  const Colour face = form->Color();
  PickEdge(edges::kCornerToCorner);
  form->btnRotate->click();
  for (const TButton* b : {form->Button1, form->btnRotate}) {
    const QRect r = b->geometry();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) ASSERT_EQ(ClientPixel(x, y), face);
    EXPECT_NE(ClientPixel(r.left() - 1, r.top()), face);  // painted right beside it
  }
}

TEST_F(FormCanvas, PixelsAndLinesNeverCoverTheButtons) {
  const Colour face = form->Color();
  form->Canvas.SetPixel(100, 300, 255);
  form->Canvas.MoveTo(0, 308);
  form->Canvas.LineTo(303, 308);  // across both buttons
  EXPECT_EQ(ClientPixel(100, 300), face);
  EXPECT_EQ(ClientPixel(100, 308), face);
  EXPECT_EQ(ClientPixel(180, 308), face);
  EXPECT_EQ(ClientPixel(71, 308), 0u);
  EXPECT_EQ(ClientPixel(150, 308), 0u);
}

// "rotate" paints rows straight into the client image; one write per pixel
// through the canvas must give the same pixels, the buttons kept clear alike.
TEST_F(FormCanvas, BlockPaintsTheSamePixelsAsOneWritePerPixel) {
  const QImage start = form->Canvas.Image()->copy();
  for (const NamedEdge& edge :
       {edges::kCornerToCorner, edges::kBottomLeftToTopRight, edges::kLeftToRight}) {
    *form->Canvas.Image() = start.copy();
    PickEdge(edge);
    form->btnRotate->click();
    const QImage fast = form->Canvas.Image()->copy();
    *form->Canvas.Image() = start.copy();
    const Rotation r = RotationFromEdge(edge.first, edge.second, RadToDegFactor);
    DrawRotatedBlockReference(form->Canvas, *form->Image1, r.centre.x, r.centre.y, r.N, r.angle,
                              DegToRadFactor);
    EXPECT_TRUE(Differences(fast, *form->Canvas.Image()).empty()) << edge.name;
  }
}

// A row written at once lands where single pixels would, fences and edges alike.
TEST_F(FormCanvas, RowLandsWherePixelsWould) {
  std::vector<Colour> colours(330);
  for (std::size_t k = 0; k < colours.size(); ++k) colours[k] = static_cast<Colour>(k * 0x010305u);
  const QImage start = form->Canvas.Image()->copy();
  for (const QPoint at :
       {QPoint(-5, 300), QPoint(0, 0), QPoint(150, 310), QPoint(-5, -1), QPoint(2, 100000)}) {
    *form->Canvas.Image() = start.copy();
    form->Canvas.WriteRow(at.x(), at.y(), colours.data(), static_cast<int>(colours.size()));
    const QImage row = form->Canvas.Image()->copy();
    *form->Canvas.Image() = start.copy();
    for (std::size_t k = 0; k < colours.size(); ++k) {
      form->Canvas.SetPixel(at.x() + static_cast<int>(k), at.y(), colours[k]);
    }
    EXPECT_TRUE(Differences(row, *form->Canvas.Image()).empty()) << at.x() << "," << at.y();
  }
  ASSERT_NE(ClientPixel(10, 300), colours[15]);  // and the rows do land
  form->Canvas.WriteRow(-5, 300, colours.data(), 20);
  EXPECT_EQ(ClientPixel(10, 300), colours[15]);
}

// Shrinking cuts the block off; growing back shows the form colour and the
// picture there, while the part that stayed visible keeps the block.
TEST_F(FormCanvas, GrownPartShowsFormColourAndPictureAgain) {
  PickEdge(edges::kCornerToCorner);
  form->btnRotate->click();
  const Colour kept = ClientPixel(10, 10);
  const Colour face = form->Color();
  const Colour picture = form->Image1->Picture.Bitmap().Canvas().Pixel(161, 249);
  ASSERT_NE(ClientPixel(250, 250), picture);
  ASSERT_NE(ClientPixel(295, 360), face);
  form->resize(200, 150);
  QCoreApplication::processEvents();
  form->resize(304, 369);
  QCoreApplication::processEvents();
  EXPECT_EQ(ClientPixel(10, 10), kept);
  EXPECT_EQ(ClientPixel(250, 250), picture);
  EXPECT_EQ(ClientPixel(295, 360), face);
  const QImage shown = form->viewport()->grab().toImage();
  EXPECT_EQ(ShownColour(shown, 10, 10), kept);
  EXPECT_EQ(ShownColour(shown, 250, 250), picture);
}

// One contract for every surface: a read off the surface is kNoColour, never a
// colour, and a read on it masks the owner's bits off.
struct SurfaceCase {
  const char* name;
  std::function<std::unique_ptr<Surface>(QImage&)> make;  // a 4 x 3 surface
};
void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }

class OffSurfaceRead : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(OffSurfaceRead, GivesNoColourOnEverySide) {
  QImage image(4, 3, kCanvasFormat);
  const std::unique_ptr<Surface> surface = GetParam().make(image);
  surface->SetPixel(0, 0, 0x00FFFFFFu);
  EXPECT_EQ(surface->Pixel(0, 0), 0x00FFFFFFu);
  for (const QPoint off :
       {QPoint(-1, 0), QPoint(0, -1), QPoint(4, 0), QPoint(0, 3), QPoint(-100000, 100000)}) {
    EXPECT_EQ(surface->Pixel(off.x(), off.y()), kNoColour) << off.x() << "," << off.y();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OffSurfaceRead,
    ::testing::Values(SurfaceCase{"Canvas",
                                  [](QImage& image) -> std::unique_ptr<Surface> {
                                    return std::make_unique<TCanvas>(&image);
                                  }},
                      SurfaceCase{"InMemory",
                                  [](QImage&) -> std::unique_ptr<Surface> {
                                    return std::make_unique<RasterSurface>(4, 3, 0);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
