// Guides: off unless asked for, and then only on the screen, above the client
// image: the canvas, "rotate" and "test" see exactly the pixels they see
// without them, and they are gone before either command draws.
#include "Swivlet0/guides.h"
#include "form_fixture.h"

namespace {

class Guides : public ShownForm {
 protected:
  QImage Shown() const { return form->viewport()->grab().toImage(); }
  // Client pixels where the screen shows something else, the buttons aside.
  int Covered() const {
    const QImage shown = Shown();
    int covered = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        if (form->Button1->geometry().contains(x, y) || form->btnRotate->geometry().contains(x, y))
          continue;
        covered += ShownColour(shown, x, y) != ClientPixel(x, y);
      }
    }
    return covered;
  }
  void PickEdge() {
    Click(Qt::LeftButton, OnPicture(150, 60));
    Click(Qt::LeftButton, OnPicture(40, 180));
  }
};

TEST_F(Guides, OffAtStartAndThenNothingIsDrawn) {
  const QImage before = form->Canvas.Image()->copy();
  PickEdge();
  EXPECT_EQ(Covered(), 0);
  EXPECT_TRUE(*form->Canvas.Image() == before);
}

TEST_F(Guides, GToggledOnShowsMarksAndTheSquareAboveTheClientImageOnly) {
  const QImage before = form->Canvas.Image()->copy();
  QTest::keyClick(Window(), Qt::Key_G);
  Click(Qt::LeftButton, OnPicture(150, 60));
  const int oneMark = Covered();
  EXPECT_GT(oneMark, 0);
  Click(Qt::LeftButton, OnPicture(40, 180));
  EXPECT_GT(Covered(), oneMark);  // the second mark and the square's outline
  const QImage shown = Shown();
  EXPECT_NE(ShownColour(shown, 89 + 150, 1 + 60), ClientPixel(89 + 150, 1 + 60));
  EXPECT_TRUE(*form->Canvas.Image() == before);  // never drawn into the client image
  QTest::keyClick(Window(), Qt::Key_G);
  EXPECT_EQ(Covered(), 0);
}

struct CommandCase {
  const char* name;
  TButton* TForm1::*button;
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class GuidesAndCommands : public Guides, public ::testing::WithParamInterface<CommandCase> {};

// The same presses and command with guides off and on: the same client
// pixels, and nothing of the guides left on the screen.
TEST_P(GuidesAndCommands, PaintExactlyTheSamePixels) {
  PickEdge();
  (form.get()->*GetParam().button)->click();
  const QImage without = form->Canvas.Image()->copy();

  form->RefillClient();
  ResetSelection();
  form->SetGuidesOn(true);
  std::vector<int> coveredWhileShown;
  dialogs->whileShown = [&] { coveredWhileShown.push_back(Covered()); };
  PickEdge();
  ASSERT_GT(Covered(), 0);
  (form.get()->*GetParam().button)->click();
  EXPECT_TRUE(*form->Canvas.Image() == without);
  EXPECT_EQ(Covered(), 0);
  for (const int covered : coveredWhileShown) EXPECT_EQ(covered, 0);  // "test"'s dialog
}

INSTANTIATE_TEST_SUITE_P(Table, GuidesAndCommands,
                         ::testing::Values(CommandCase{"Rotate", &TForm1::btnRotate},
                                           CommandCase{"Test", &TForm1::Button1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GuideShapes, MarksAtThePressedPixelsAndTheSquareToTheLeftOfTheEdge) {
  // Presses at (150, 60) and (40, 180) of a picture 278 rows high.
  const FloatPoint first{150, 218};
  const FloatPoint second{40, 98};
  const GuideLayer none = GuidesFor(false, false, first, second, 278);
  EXPECT_TRUE(none.Empty());
  const GuideLayer one = GuidesFor(true, false, first, second, 278);
  ASSERT_EQ(one.marks.size(), 1u);
  EXPECT_EQ(one.marks[0].number, 1);
  EXPECT_EQ(one.marks[0].at.x, 150.5);
  EXPECT_EQ(one.marks[0].at.y, 60.5);
  EXPECT_TRUE(one.outline.empty());
  const GuideLayer both = GuidesFor(true, true, first, second, 278);
  ASSERT_EQ(both.marks.size(), 2u);
  EXPECT_EQ(both.marks[1].number, 2);
  ASSERT_EQ(both.outline.size(), 4u);
  // Edge (-110, -120) in y-up; its left normal (120, -110) lies down the
  // picture's rows and to the right: corners (160, 290) and (270, 170).
  const std::pair<double, double> corners[] = {
      {150.5, 60.5}, {40.5, 180.5}, {160.5, 290.5}, {270.5, 170.5}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(both.outline[k].x, corners[k].first) << k;
    EXPECT_EQ(both.outline[k].y, corners[k].second) << k;
  }
}

}  // namespace
