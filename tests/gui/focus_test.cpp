// Focus and keys: "test" has the focus at start, Tab and Shift+Tab move it
// between the buttons, Enter or Space clicks the focused one; presses on the
// picture leave the focus alone.
#include "form_fixture.h"

using Focus = ShownForm;

namespace {
// Enter on "test" runs the direction dialog; the rotate block at the initial
// points paints its centre pixel (28, 28) red.
bool TestRan(const RecordingDialogs& d) {
  return !d.shown.empty() && d.shown.back().kind == ShownBox::kMessage;
}
}  // namespace

TEST_F(Focus, TestHasTheFocusAtStart) { EXPECT_EQ(QApplication::focusWidget(), form->Button1); }

TEST_F(Focus, TabAndShiftTabMoveBetweenTheButtons) {
  QTest::keyClick(Window(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->btnRotate);
  QTest::keyClick(Window(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), form->Button1);
  QTest::keyClick(Window(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), form->btnRotate);
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  bool onRotate;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FocusKeys : public ShownForm, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FocusKeys, ClickTheFocusedButtonOnly) {
  if (GetParam().onRotate) QTest::keyClick(Window(), Qt::Key_Tab);
  const Colour before = ClientPixel(28, 28);
  QTest::keyClick(Window(), GetParam().key);
  EXPECT_EQ(TestRan(*dialogs), !GetParam().onRotate);
  EXPECT_EQ(ClientPixel(28, 28) == 255u && before != 255u, GetParam().onRotate);
}

INSTANTIATE_TEST_SUITE_P(Keys, FocusKeys,
                         ::testing::Values(KeyCase{"EnterOnTest", Qt::Key_Return, false},
                                           KeyCase{"KeypadEnterOnTest", Qt::Key_Enter, false},
                                           KeyCase{"SpaceOnTest", Qt::Key_Space, false},
                                           KeyCase{"EnterOnRotate", Qt::Key_Return, true},
                                           KeyCase{"SpaceOnRotate", Qt::Key_Space, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Focus, PressOnThePictureKeepsTheFocusAndPressOnAButtonTakesIt) {
  QTest::keyClick(Window(), Qt::Key_Tab);
  Click(Qt::LeftButton, OnPicture(10, 10));
  EXPECT_EQ(QApplication::focusWidget(), form->btnRotate);
  Click(Qt::LeftButton, At(100, 300));
  EXPECT_EQ(QApplication::focusWidget(), form->Button1);
}
