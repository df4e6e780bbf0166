// Zoom: a picture too big for the screen one for one opens fitted with the
// buttons on the screen; the keys and Ctrl+wheel step the zoom and the status
// line tells it; at any zoom and pan a press picks the picture pixel under it,
// floor(offset / zoom), and "rotate" paints the same block as one for one.
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "Swivlet0/picture_layout.h"
#include "Swivlet0/zoom_steps.h"
#include "form_fixture.h"
#include "picture_files.h"
#include "platform/zoomed_drawing.h"

namespace {

// The picture pixel a press at a device offset from the picture's shown
// corner picks, as the window must work it out.
int Picked(int offset, double zoom) { return static_cast<int>(std::floor(offset / zoom)); }

class Zoom : public ShownForm {
 protected:
  void TearDown() override {
    ShownForm::TearDown();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  // Opens a coded PNG larger than the screen's available area.
  void OpenBig() {
    const QSize screen = form->screen()->availableGeometry().size();
    width = screen.width() + 300;
    height = screen.height() + 200;
    dir = FreshDirectory("zoom");
    form->OpenPicture(WriteCodedPng(dir / "big.png", width, height));
    QCoreApplication::processEvents();
  }
  void Keys(const std::vector<QKeySequence>& keys) {
    for (const QKeySequence& k : keys) QTest::keySequence(Window(), k);
    QCoreApplication::processEvents();
  }
  QRect GlobalRect(const QWidget& widget) const {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  }

  std::filesystem::path dir;
  int width = 199;
  int height = 278;
};

TEST_F(Zoom, TooBigAPictureOpensFittedWithTheButtonsOnTheScreen) {
  OpenBig();
  const QRect screen = form->screen()->availableGeometry();
  const double zoom = form->ZoomOf(*form->Image1);
  ASSERT_LT(zoom, 1.0);
  const QRect shown = form->ImageRect(*form->Image1);
  EXPECT_EQ(shown.size(), QSize(ZoomedLength(width, zoom), ZoomedLength(height, zoom)));
  // Whole: inside its area, aspect kept, and as large as the area allows.
  EXPECT_TRUE(form->ZoomArea().contains(shown));
  EXPECT_TRUE(shown.width() == form->ZoomArea().width() ||
              shown.height() >= form->ZoomArea().height() - 1);
  EXPECT_NEAR(double(shown.width()) / shown.height(), double(width) / height, 0.01);
  for (const TButton* button : {form->Button1, form->btnRotate}) {
    EXPECT_TRUE(screen.contains(GlobalRect(*button))) << button->text().toStdString();
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->geometry().intersects(form->ZoomArea()));
  }
  EXPECT_TRUE(screen.contains(form->OuterBounds()));
  EXPECT_EQ(form->StatusText(), ZoomStatusText(zoom));
  EXPECT_EQ(form->windowTitle().toStdString(), "Rotate the selected  part");
  // The corners of the picture show its corner pixels.
  EXPECT_EQ(ClientPixel(shown.left(), shown.top()), CodedColour(0, 0));
  // Fitted shows the picture; the client's corner stays the form colour.
  EXPECT_EQ(ClientPixel(0, 0), form->Color());
}

// The window follows its picture area when resized while fitted.
TEST_F(Zoom, FittedFollowsTheClientSize) {
  OpenBig();
  const double before = form->ZoomOf(*form->Image1);
  form->resize(form->width() / 2, form->height() / 2);
  QCoreApplication::processEvents();
  const double after = form->ZoomOf(*form->Image1);
  EXPECT_LT(after, before);
  EXPECT_TRUE(form->ZoomArea().contains(form->ImageRect(*form->Image1)));
  EXPECT_TRUE(form->viewport()->rect().contains(form->btnRotate->geometry()));
}

struct KeyCase {
  const char* name;
  std::vector<QKeySequence> keys;
  double zoom;  // 1: shown one for one in the stored layout
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ZoomKeys : public Zoom, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ZoomKeys, StepTheZoomAndTheStatusLineTellsIt) {
  const KeyCase& c = GetParam();
  Keys(c.keys);
  const double zoom = c.zoom > 0 ? c.zoom : [&] {
    // Fitted: the largest zoom at which the picture fits the largest area.
    const QSize view = form->viewport()->size();
    const ZoomedLayout largest = LargestZoomArea(view.width(), view.height());
    return FitZoom(199, 278, largest.areaWidth, largest.areaHeight);
  }();
  EXPECT_EQ(form->ZoomOf(*form->Image1), zoom);
  EXPECT_EQ(form->StatusText(), zoom == 1.0 ? "" : ZoomStatusText(zoom));
  if (c.zoom == 1.0) {
    // Back to the stored layout exactly.
    EXPECT_FALSE(form->Zoomed());
    EXPECT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, 199, 278));
    EXPECT_EQ(form->btnRotate->geometry(), QRect(160, 296, 65, 25));
    EXPECT_EQ(form->frameGeometry(), QRect(295, 184, 304, 369));
  } else {
    EXPECT_EQ(form->ImageRect(*form->Image1).size(),
              QSize(ZoomedLength(199, zoom), ZoomedLength(278, zoom)));
    EXPECT_TRUE(form->viewport()->rect().contains(form->btnRotate->geometry()));
  }
}

const QKeySequence kIn("Ctrl++"), kInEquals("Ctrl+="), kOut("Ctrl+-"), kFit("Ctrl+0"),
    kActual("Ctrl+1");

INSTANTIATE_TEST_SUITE_P(
    Table, ZoomKeys,
    ::testing::Values(KeyCase{"CtrlPlus", {kIn}, 1.5}, KeyCase{"CtrlEquals", {kInEquals}, 1.5},
                      KeyCase{"CtrlPlusTwice", {kIn, kIn}, 2.0},
                      KeyCase{"CtrlPlusToTheTop", {kIn, kIn, kIn, kIn, kIn, kIn}, 8.0},
                      KeyCase{"CtrlMinus", {kOut}, 0.67},
                      KeyCase{"CtrlMinusThrice", {kOut, kOut, kOut}, 0.33},
                      KeyCase{"CtrlMinusToTheBottom", {kOut, kOut, kOut, kOut, kOut, kOut}, 0.125},
                      KeyCase{"CtrlPlusThenMinus", {kIn, kIn, kOut}, 1.5},
                      KeyCase{"CtrlZeroFits", {kFit}, 0},
                      KeyCase{"CtrlPlusAfterFitting", {kFit, kIn}, 1.5},
                      KeyCase{"CtrlOneAfterZooming", {kIn, kIn, kActual}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PressAtZoom {
  const char* name;
  std::vector<QKeySequence> keys;
  QPoint pan;  // device pixels, by the scroll bars
  // Device pixels from the area's top-left corner; negative: from just past
  // the shown picture's bottom-right corner.
  QPoint offset;
};

void PrintTo(const PressAtZoom& c, std::ostream* os) { *os << c.name; }

class PressesAtZoom : public Zoom, public ::testing::WithParamInterface<PressAtZoom> {};

TEST_P(PressesAtZoom, PickThePicturePixelUnderThePointer) {
  const PressAtZoom& c = GetParam();
  OpenBig();
  Keys(c.keys);
  const double zoom = form->ZoomOf(*form->Image1);
  form->horizontalScrollBar()->setValue(c.pan.x());
  form->verticalScrollBar()->setValue(c.pan.y());
  QCoreApplication::processEvents();
  const QRect area = form->ZoomArea();
  const QRect shown = form->ImageRect(*form->Image1);
  const QPoint at =
      c.offset.x() < 0 ? shown.bottomRight() + QPoint(1, 1) + c.offset : area.topLeft() + c.offset;
  ASSERT_TRUE(area.contains(at));
  const QPoint fromCorner = at - form->ImageRect(*form->Image1).topLeft();
  Click(Qt::LeftButton, At(at.x(), at.y()));
  ASSERT_EQ(ClickPhase, 1);
  const int column = Picked(fromCorner.x(), zoom), row = Picked(fromCorner.y(), zoom);
  EXPECT_EQ(FirstPoint.x, static_cast<float>(column));
  EXPECT_EQ(FirstPoint.y, static_cast<float>(height - row));
  // Above one for one the pixel is shown as it is: what is seen is picked.
  if (zoom >= 1.0) {
    EXPECT_EQ(ClientPixel(at.x(), at.y()), CodedColour(column, row));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PressesAtZoom,
    ::testing::Values(
        PressAtZoom{"Fitted", {}, {0, 0}, {101, 77}},
        PressAtZoom{"FittedLastPixel", {}, {0, 0}, {-1, -1}},
        PressAtZoom{"OneForOne", {kActual}, {37, 250}, {13, 9}},
        PressAtZoom{"At150Panned", {kActual, kIn}, {333, 71}, {200, 100}},
        PressAtZoom{"At400Panned", {kActual, kIn, kIn, kIn, kIn}, {1001, 517}, {9, 15}},
        PressAtZoom{"At33", {kActual, kOut, kOut, kOut}, {5, 3}, {150, 120}},
        PressAtZoom{"At12Point5", {kActual, kOut, kOut, kOut, kOut, kOut}, {}, {17, 23}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Zoom, PressOutsideTheAreaPicksNothing) {
  OpenBig();
  const QRect area = form->ZoomArea();
  Click(Qt::LeftButton, At(area.left() - 1, area.top() + 5));
  Click(Qt::LeftButton, At(area.left() + 5, area.bottom() + 1));
  EXPECT_EQ(ClickPhase, 0);
}

// Ctrl+wheel zooms about the pointer: the picture pixel under it stays.
TEST_F(Zoom, CtrlWheelKeepsThePixelUnderThePointer) {
  const QPoint at(89 + 61, 1 + 99);  // picture pixel (61, 99) one for one
  for (const int notches : {1, 2, -3}) {
    QWheelEvent wheel(At(at.x(), at.y()), form->viewport()->mapToGlobal(At(at.x(), at.y())),
                      QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(form->viewport(), &wheel);
    Click(Qt::LeftButton, At(at.x(), at.y()));
    EXPECT_EQ(FirstPoint.x, 61.0f) << notches;
    EXPECT_EQ(FirstPoint.y, 278.0f - 99.0f) << notches;
    ClickPhase = 0;
  }
  EXPECT_EQ(form->ZoomOf(*form->Image1), 1.0);  // 1 -> 1.5 -> 3 -> 1
}

// The wheel without Ctrl pans a zoomed picture.
TEST_F(Zoom, WheelPans) {
  Keys({kIn, kIn});
  const QPoint before = form->ImageRect(*form->Image1).topLeft();
  QWheelEvent wheel(QPointF(200, 100), form->viewport()->mapToGlobal(QPointF(200, 100)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(form->viewport(), &wheel);
  EXPECT_LT(form->ImageRect(*form->Image1).top(), before.y());
  EXPECT_EQ(form->ZoomOf(*form->Image1), 2.0);
}

// "rotate" samples the picture, not what the zoom shows: the block is the one
// painted one for one, at the client's corner.
TEST_F(Zoom, RotatePaintsTheSameBlockAtAnyZoom) {
  Click(Qt::LeftButton, OnPicture(150, 60));
  Click(Qt::LeftButton, OnPicture(40, 180));
  form->btnRotate->click();
  const QImage oneForOne = form->Canvas.Image()->copy(0, 0, 160, 160);
  for (const QKeySequence& key : {kIn, kOut, kOut}) {
    Keys({key});
    form->btnRotate->click();
    EXPECT_TRUE(form->Canvas.Image()->copy(0, 0, 160, 160) == oneForOne)
        << key.toString().toStdString();
  }
}

}  // namespace

namespace {

// Guides follow the zoom: the mark of a press is drawn where the zoomed
// picture shows the pressed pixel, not where it would be one for one.
TEST_F(Zoom, GuidesFollowTheZoom) {
  QTest::keyClick(Window(), Qt::Key_G);
  Keys({kIn, kIn});
  ASSERT_EQ(form->ZoomOf(*form->Image1), 2.0);
  form->horizontalScrollBar()->setValue(0);
  form->verticalScrollBar()->setValue(0);
  const QPoint origin = form->ImageRect(*form->Image1).topLeft();
  Click(Qt::LeftButton, At(origin.x() + 2 * 30, origin.y() + 2 * 40));
  Click(Qt::LeftButton, At(origin.x() + 2 * 40, origin.y() + 2 * 30));
  const QImage shown = form->viewport()->grab().toImage();
  // Screen pixels within 6 of a point that differ from the client image.
  const auto marked = [&](QPointF centre) {
    int count = 0;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        const int x = static_cast<int>(centre.x()) + dx, y = static_cast<int>(centre.y()) + dy;
        count += ShownColour(shown, x, y) != ClientPixel(x, y);
      }
    }
    return count;
  };
  EXPECT_GT(marked(QPointF(origin) + QPointF(2 * 30.5, 2 * 40.5)), 10);
  EXPECT_EQ(marked(QPointF(origin) + QPointF(30.5, 40.5)), 0);
}

}  // namespace
