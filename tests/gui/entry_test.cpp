// The program entry's outcomes, each run in a process of its own (the first
// form created becomes the main form): closing the window gives 0; a main
// form that cannot be constructed gives one error box, a null global and 1.
#include <QTimer>

#include "app/entry.h"
#include "form_fixture.h"

namespace {

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    auto recorder = std::make_unique<RecordingDialogs>();
    dialogs = recorder.get();
    SetDialogs(std::move(recorder));
  }
  void TearDown() override { SetDialogs(nullptr); }
  RecordingDialogs* dialogs = nullptr;
};

TEST_F(Entry, ClosingTheWindowEndsWithZero) {
  TForm1* main = nullptr;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(main != nullptr && main->isVisible());
    main->close();
  });
  EXPECT_EQ(ProgramEntry(*Application, main), 0);
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_FALSE(main->isVisible());
}

template <class Failure>
struct BrokenForm : TForm {
  static inline BrokenForm* global = reinterpret_cast<BrokenForm*>(0x1);
  static inline bool setBeforeConstruction = false;
  BrokenForm() {
    setBeforeConstruction = global == this;
    throw Failure();
  }
};

struct DamagedLayout : Exception {
  DamagedLayout() : Exception("Stream read error") {}
};

TEST_F(Entry, FormThatCannotBeConstructedShowsTheErrorAndEndsWithOne) {
  using Form = BrokenForm<DamagedLayout>;
  EXPECT_EQ(ProgramEntry(*Application, Form::global), 1);
  EXPECT_TRUE(Form::setBeforeConstruction);
  EXPECT_EQ(Form::global, nullptr);
  EXPECT_EQ(dialogs->shown,
            (std::vector<ShownBox>{{ShownBox::kError, "gui_tests", "Stream read error."}}));
}

TEST_F(Entry, ForeignFailureShowsAnEmptyBoxAndEndsWithOne) {
  using Form = BrokenForm<std::bad_alloc>;
  EXPECT_EQ(ProgramEntry(*Application, Form::global), 1);
  EXPECT_EQ(dialogs->shown, (std::vector<ShownBox>{{ShownBox::kError, "gui_tests", ""}}));
}

}  // namespace
