// Errors: the error box's text rule and caption, EAbort's silence, handlers
// that fail and leave the window working, the maths runtime's own box, and
// the names the program takes from its file.
#include "form_fixture.h"
#include "imaging/exception.h"
#include "platform/error_sink.h"
#include "platform/error_text.h"
#include "platform/program_title.h"

namespace {

struct TextCase {
  const char* message;
  const char* shown;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

class ErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorText, FullStopAddedAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorText,
                         ::testing::Values(TextCase{"Stream read error", "Stream read error."},
                                           TextCase{"JPEG error #42", "JPEG error #42."},  // digit
                                           TextCase{"Done.", "Done."}, TextCase{"Stop!", "Stop!"},
                                           TextCase{"one,", "one,"}, TextCase{"(none)", "(none)"},
                                           TextCase{"dash-", "dash-"},     // 0x2D sorts before "."
                                           TextCase{"slash/", "slash/."},  // 0x2F sorts after it
                                           TextCase{"caf\xC3\xA9", "caf\xC3\xA9."},
                                           TextCase{"", ""}));

struct TitleCase {
  const char* path;
  const char* title;
  const char* fileName;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class Title : public ::testing::TestWithParam<TitleCase> {};

TEST_P(Title, FromTheProgramFile) {
  EXPECT_EQ(TitleFromProgramFile(GetParam().path), GetParam().title);
  EXPECT_EQ(ProgramFileName(GetParam().path), GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Title,
    ::testing::Values(TitleCase{"/usr/bin/swivlet", "swivlet", "swivlet"},
                      TitleCase{"/opt/x/SWIVLET.EXE", "Swivlet", "SWIVLET.EXE"},
                      TitleCase{"build/my.tool.v2", "my", "my.tool.v2"}, TitleCase{"Q", "Q", "Q"}));

// A bare form with one button whose click runs `Throw`.
class FailingHandler : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    bare = std::make_unique<TForm>();
    button = bare->NewButton();
    button->SetBounds(10, 10, 50, 20);
    button->OnClick = [this](TObject*) { Throw(); };
    bare->Loaded();
    bare->Show();
  }
  void TearDown() override {
    bare.reset();
    ShownForm::TearDown();
  }
  std::function<void()> Throw;
  std::unique_ptr<TForm> bare;
  TButton* button = nullptr;
};

TEST_F(FailingHandler, ErrorIsShownWithTheTitleAndTheWindowGoesOn) {
  Throw = [] { throw Exception("Canvas does not allow drawing"); };
  button->click();
  button->click();
  const ShownBox box{ShownBox::kError, "gui_tests", "Canvas does not allow drawing."};
  EXPECT_EQ(dialogs->shown, (std::vector<ShownBox>{box, box}));
  EXPECT_TRUE(bare->isVisible());
}

TEST_F(FailingHandler, AbortIsSilent) {
  Throw = [] { throw EAbort("Operation aborted"); };
  button->click();
  EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(FailingHandler, ForeignErrorIsShownWithoutText) {
  Throw = [] { throw std::logic_error("not one of ours"); };
  button->click();
  EXPECT_EQ(dialogs->shown, (std::vector<ShownBox>{{ShownBox::kError, "gui_tests", ""}}));
}

TEST_F(FailingHandler, FailingPressHandlerLeavesThePressesWorking) {
  form->SetOnMouseDown(form->Image1, [](TObject*, TMouseButton, TShiftState, int X, int) {
    if (X < 100) throw Exception("left half");
    PickPoint(X, 0, 278);
  });
  Click(Qt::LeftButton, OnPicture(10, 10));
  Click(Qt::RightButton, OnPicture(150, 10));
  EXPECT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(FirstPoint.x, 150.0f);
}

TEST_F(FailingHandler, FailingCreationEventIsShownAndConstructionGoesOn) {
  TForm created;
  created.OnCreate = [](TObject*) { throw Exception("no picture"); };
  created.AfterConstruction();
  EXPECT_EQ(dialogs->shown,
            (std::vector<ShownBox>{{ShownBox::kError, "gui_tests", "no picture."}}));
}

// A form needs no application: without an error sink installed, what a
// handler throws reaches whoever made the event, and the sink sees nothing.
TEST_F(FailingHandler, WithoutASinkTheErrorReachesTheCaller) {
  const ErrorSink installed = SetErrorSink(nullptr);
  Throw = [] { throw Exception("nobody to show it"); };
  EXPECT_THROW(GuardHandler([&] { button->OnClick(button); }), Exception);
  SetErrorSink(installed);
  EXPECT_TRUE(dialogs->shown.empty());
}

using MathsBox = ShownForm;

// Coinciding points: the runtime's box, captioned with the bare file name,
// then only the client pixel (0, 0) turns red.
TEST_F(MathsBox, RotateWithCoincidingPointsShowsItThenPaintsOnePixel) {
  PickEdge(edges::kCoinciding);
  const Colour beside = ClientPixel(1, 0);
  form->btnRotate->click();
  EXPECT_EQ(dialogs->shown,
            (std::vector<ShownBox>{{ShownBox::kError, "gui_tests", "atan2: DOMAIN error"}}));
  EXPECT_EQ(ClientPixel(0, 0), 255u);
  EXPECT_EQ(ClientPixel(1, 0), beside);
}

}  // namespace
