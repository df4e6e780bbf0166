// Presses on the picture pick points in the picture's own pixels; presses off
// it or on the buttons pick nothing; a left press captures the mouse, so right
// and middle presses meanwhile arrive wherever they land; a double click is
// two presses.
#include "form_fixture.h"

namespace {

struct PressCase {
  const char* name;
  Qt::MouseButton button;
  QPoint client;  // device pixels of the client area
  bool picks;
  FloatPoint point;  // FirstPoint after the press, when it picks
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class Presses : public ShownForm, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, PickOnThePictureOnly) {
  const PressCase& c = GetParam();
  Click(c.button, At(c.client.x(), c.client.y()));
  EXPECT_EQ(ClickPhase, c.picks ? 1 : 0);
  const FloatPoint expected = c.picks ? c.point : edges::kInitial.first;
  EXPECT_EQ(FirstPoint.x, expected.x);
  EXPECT_EQ(FirstPoint.y, expected.y);
  EXPECT_TRUE(dialogs->shown.empty() || !c.picks);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Presses,
    ::testing::Values(PressCase{"TopLeftPixel", Qt::LeftButton, {89, 1}, true, {0, 278}},
                      PressCase{"BottomRightPixel", Qt::LeftButton, {287, 278}, true, {198, 1}},
                      PressCase{
                          "RightButton", Qt::RightButton, {89 + 120, 1 + 100}, true, {120, 178}},
                      PressCase{"MiddleButton", Qt::MiddleButton, {89 + 5, 1 + 277}, true, {5, 1}},
                      PressCase{"LeftOfPicture", Qt::LeftButton, {88, 50}, false, {}},
                      PressCase{"AbovePicture", Qt::LeftButton, {150, 0}, false, {}},
                      PressCase{"RightOfPicture", Qt::LeftButton, {288, 50}, false, {}},
                      PressCase{"BelowPicture", Qt::LeftButton, {150, 279}, false, {}},
                      PressCase{"OnTestButton", Qt::LeftButton, {100, 300}, false, {}},
                      PressCase{"RightOnRotateButton", Qt::RightButton, {170, 300}, false, {}},
                      PressCase{"BackButton", Qt::BackButton, {150, 100}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

using Capture = ShownForm;

TEST_F(Capture, RightAndMiddlePressesDuringALeftPressGoToThePicture) {
  const QPointF held = OnPicture(10, 10);
  Press(Qt::LeftButton, held, Qt::LeftButton);
  EXPECT_EQ(FirstPoint.x, 10.0f);
  // Off the picture to the left and above, then out of the window entirely.
  Press(Qt::RightButton, At(20, 0), Qt::LeftButton | Qt::RightButton);
  Release(Qt::RightButton, At(20, 0), Qt::LeftButton);
  EXPECT_EQ(SecondPoint.x, -69.0f);  // 20 - 89
  EXPECT_EQ(SecondPoint.y, 279.0f);  // 278 - (0 - 1)
  Press(Qt::MiddleButton, At(400, 500), Qt::LeftButton | Qt::MiddleButton);
  Release(Qt::MiddleButton, At(400, 500), Qt::LeftButton);
  EXPECT_EQ(FirstPoint.x, 311.0f);
  EXPECT_EQ(FirstPoint.y, -221.0f);
  Release(Qt::LeftButton, held, Qt::NoButton);
  EXPECT_EQ(ClickPhase, 1);
  // Released: a right press off the picture picks nothing again.
  Click(Qt::RightButton, At(20, 0));
  EXPECT_EQ(ClickPhase, 1);
}

TEST_F(Capture, ALeftPressOffThePictureCapturesNothingForIt) {
  Press(Qt::LeftButton, At(20, 20), Qt::LeftButton);
  Press(Qt::RightButton, At(20, 30), Qt::LeftButton | Qt::RightButton);
  Release(Qt::RightButton, At(20, 30), Qt::LeftButton);
  Release(Qt::LeftButton, At(20, 20), Qt::NoButton);
  EXPECT_EQ(ClickPhase, 0);
}

// Image controls added while the left button holds the picture (their list
// grows and moves in memory) leave the capture with the picture.
TEST_F(Capture, ImagesAddedDuringALeftPressLeaveTheCaptureWithThePicture) {
  const QPointF held = OnPicture(10, 10);
  Press(Qt::LeftButton, held, Qt::LeftButton);
  for (int k = 0; k < 16; ++k) form->NewImage();
  Press(Qt::RightButton, At(20, 0), Qt::LeftButton | Qt::RightButton);
  Release(Qt::RightButton, At(20, 0), Qt::LeftButton);
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(SecondPoint.x, -69.0f);  // 20 - 89
  EXPECT_EQ(SecondPoint.y, 279.0f);  // 278 - (0 - 1)
  Release(Qt::LeftButton, held, Qt::NoButton);
  Click(Qt::RightButton, At(20, 0));  // released: off the picture picks nothing
  EXPECT_EQ(ClickPhase, 0);
}

class DoubleClickCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    count += e->type() == QEvent::MouseButtonDblClick;
    return false;
  }
};

TEST_F(Capture, DoubleClickIsTwoPresses) {
  DoubleClickCounter counter;
  form->viewport()->installEventFilter(&counter);
  Click(Qt::LeftButton, OnPicture(30, 40));
  Click(Qt::LeftButton, OnPicture(30, 40));
  form->viewport()->removeEventFilter(&counter);
  ASSERT_EQ(counter.count, 1);  // the second press came as a double click
  EXPECT_EQ(ClickPhase, 0);
  EXPECT_EQ(FirstPoint.x, 30.0f);
  EXPECT_EQ(SecondPoint.x, 30.0f);
  EXPECT_EQ(SecondPoint.y, 238.0f);
}

// The block covers the shown picture; presses there still name picture pixels.
TEST_F(Capture, PressOnAPaintedBlockPicksThePicturePixelUnderIt) {
  PickEdge(edges::kCornerToCorner);
  form->btnRotate->click();
  ASSERT_NE(ClientPixel(100, 50), form->Image1->Picture.Bitmap().Canvas().Pixel(11, 49));
  Click(Qt::LeftButton, At(100, 50));
  EXPECT_EQ(FirstPoint.x, 11.0f);
  EXPECT_EQ(FirstPoint.y, 229.0f);
}

}  // namespace
