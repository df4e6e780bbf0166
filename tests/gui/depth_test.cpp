// The depth of the rectangle on the picked edge: ] and [ step it by one
// picture pixel, with Shift by 10, never below 0; a field on the status line
// shows it (only while it is above 0, so the window is as it always was at
// 0) and takes a typed one, and stays out of the Tab cycle; presses still
// only pick points. With a depth, "rotate" paints the box swivlet-rotate
// --depth cuts, Ctrl+Shift+C copies --depth, Ctrl+S saves the box; back at
// 0, "rotate" paints the edge block again.
#include <QLineEdit>

#include "Swivlet0/guides.h"
#include "Swivlet0/rotate_command.h"
#include "form_fixture.h"
#include "geometry/box_formats.h"
#include "geometry/box_painter.h"
#include "imaging/read/picture_file.h"
#include "imaging/write/block_file.h"
#include "recording_clipboard.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

class Depth : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    auto recorder = std::make_unique<RecordingClipboard>();
    clipboard = recorder.get();
    SetClipboard(std::move(recorder));
  }
  void TearDown() override {
    SetClipboard(nullptr);
    ShownForm::TearDown();
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Window(), key, modifiers);
  }
  QLineEdit* Field() const { return form->findChild<QLineEdit*>(); }
  void PickEdge() {
    Click(Qt::LeftButton, OnPicture(150, 60));
    Click(Qt::LeftButton, OnPicture(50, 90));
  }
  RecordingClipboard* clipboard = nullptr;
};

TEST_F(Depth, BracketsStepTheDepthAndTheFieldShowsIt) {
  ASSERT_NE(Field(), nullptr);
  EXPECT_EQ(form->Depth(), 0);
  EXPECT_TRUE(Field()->isHidden());
  Key(Qt::Key_BracketRight);
  EXPECT_EQ(form->Depth(), 1);
  EXPECT_EQ(form->FieldText(), "1");
  Key(Qt::Key_BraceRight, Qt::ShiftModifier);
  EXPECT_EQ(form->Depth(), 11);
  Key(Qt::Key_BracketLeft);
  EXPECT_EQ(form->Depth(), 10);
  EXPECT_EQ(form->FieldText(), "10");
  Key(Qt::Key_BraceLeft, Qt::ShiftModifier);
  Key(Qt::Key_BracketLeft);
  EXPECT_EQ(form->Depth(), 0);  // never below 0
  EXPECT_TRUE(Field()->isHidden());
}

TEST_F(Depth, TheFieldTakesATypedDepthAndRefusesWhatIsNone) {
  Key(Qt::Key_BracketRight);
  QTest::mouseClick(Field(), Qt::LeftButton);
  ASSERT_TRUE(Field()->hasFocus());
  Field()->selectAll();
  QTest::keyClicks(Field(), "25.5");
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(form->Depth(), 25.5);
  Field()->selectAll();
  QTest::keyClicks(Field(), "deep");
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(form->Depth(), 25.5);
  EXPECT_EQ(form->FieldText(), "25.5");
}

TEST_F(Depth, TheFieldStaysOutOfTheTabCycle) {
  Key(Qt::Key_BracketRight);
  EXPECT_EQ(QApplication::focusWidget(), form->Button1);
  for (TButton* next : {form->btnRotate, form->Button1, form->btnRotate}) {
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(Depth, PressesStillOnlyPickPoints) {
  Key(Qt::Key_BracketRight);
  Press(Qt::RightButton, OnPicture(20, 30), Qt::RightButton);
  Release(Qt::RightButton, OnPicture(20, 30), Qt::NoButton);
  EXPECT_EQ(FirstPoint.x, 20);
  EXPECT_EQ(FirstPoint.y, 278 - 30);
  EXPECT_EQ(form->Depth(), 1);
}

TEST_F(Depth, RotatePaintsTheToolsBoxAndCopiesItsCommand) {
  PickEdge();
  for (int k = 0; k < 4; ++k) Key(Qt::Key_BraceRight, Qt::ShiftModifier);
  ASSERT_EQ(form->Depth(), 40);
  form->btnRotate->click();
  // What swivlet-rotate --depth 40 -- 150 60 50 90 paints: its decoder, the
  // box's plain formula.
  RasterPicture picture = ReadPictureBytes(CarriedJpeg());
  const BoxMap map = BoxMapOf(EdgeDepthCorners(150, 60, 50, 90, 40), BoxWarp::Affine, 0);
  std::vector<std::uint32_t> want(static_cast<std::size_t>(map.OutputWidth()) * map.OutputHeight());
  PaintBoxReference(picture.BitmapSurface().View(), map, {}, want.data(), map.OutputWidth());
  ASSERT_EQ(map.OutputWidth(), 104);
  ASSERT_EQ(map.OutputHeight(), 40);
  int compared = 0;
  for (int y = 0; y < map.OutputHeight(); ++y) {
    for (int x = 0; x < map.OutputWidth(); ++x) {
      ASSERT_EQ(ClientPixel(x, y) & kColourBits, want[y * map.OutputWidth() + x]) << x << "," << y;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 104 * 40);
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_TRUE(clipboard->text);
  EXPECT_EQ(*clipboard->text, "swivlet-rotate -o 'block.png' --depth 40 -- 150 60 50 90");
}

TEST_F(Depth, SaveWritesTheBoxAsSwivletRotateDoes) {
  PickEdge();
  for (int k = 0; k < 4; ++k) Key(Qt::Key_BraceRight, Qt::ShiftModifier);
  form->btnRotate->click();
  const std::filesystem::path dir = FreshDirectory("depth-save");
  dialogs->fileToSave = (dir / "box.png").string();
  Key(Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(dialogs->shown.empty()) << dialogs->shown[0].text;
  RasterPicture picture = ReadPictureBytes(CarriedJpeg());
  const BoxMap map = BoxMapOf(EdgeDepthCorners(150, 60, 50, 90, 40), BoxWarp::Affine, 0);
  RasterSurface box(map.OutputWidth(), map.OutputHeight());
  PaintBoxReference(picture.BitmapSurface().View(), map, {}, box.Pixels().data(),
                    map.OutputWidth());
  WriteBlockFile((dir / "tool.png").string(), BlockFormat::Png, box);
  EXPECT_TRUE(Slurp(dir / "box.png") == Slurp(dir / "tool.png"));
  std::filesystem::remove_all(dir);
}

TEST_F(Depth, BackAtZeroRotatePaintsTheEdgeBlock) {
  PickEdge();
  form->btnRotate->click();
  const QImage edgeBlock = form->Canvas.Image()->copy();
  Key(Qt::Key_BracketRight);
  form->btnRotate->click();
  EXPECT_FALSE(*form->Canvas.Image() == edgeBlock);
  Key(Qt::Key_BracketLeft);
  form->RefillClient();
  form->btnRotate->click();
  EXPECT_TRUE(*form->Canvas.Image() == edgeBlock);
  Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(*clipboard->text, "swivlet-rotate -o 'block.png' -- 150 60 50 90");
}

TEST_F(Depth, CoincidingPointsWithADepthSayTheRectangleCannotBeCut) {
  Click(Qt::LeftButton, OnPicture(40, 40));
  Click(Qt::LeftButton, OnPicture(40, 40));
  Key(Qt::Key_BracketRight);
  form->btnRotate->click();
  ASSERT_EQ(dialogs->shown.size(), 1u);
  EXPECT_EQ(dialogs->shown[0].text, "The rectangle cannot be cut: it has zero area.");
}

}  // namespace

namespace {

// The guides outline the rectangle that deep on the edge; as deep as the
// edge is long, it is the square they outline at depth 0.
TEST(DepthGuides, OutlineTheRectangleAndTheSquareAtTheEdgesLength) {
  const FloatPoint first{150, 218}, second{50, 188};  // presses (150, 60), (50, 90)
  const GuideLayer square = GuidesFor(true, true, first, second, 278);
  const GuideLayer same = GuidesFor(true, true, first, second, 278, std::hypot(100.0, 30.0));
  ASSERT_EQ(square.outline.size(), 4u);
  ASSERT_EQ(same.outline.size(), 4u);
  // The square goes first, second, ...; the box from the second press.
  const int order[4] = {1, 0, 3, 2};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(same.outline[k].x, square.outline[order[k]].x, 1e-9) << k;
    EXPECT_NEAR(same.outline[k].y, square.outline[order[k]].y, 1e-9) << k;
  }
  const GuideLayer box = GuidesFor(true, true, first, second, 278, 40);
  ASSERT_EQ(box.outline.size(), 4u);
  const BoxCorners corners = EdgeDepthCorners(150, 60, 50, 90, 40);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(box.outline[k].x, corners[k].x + 0.5);
    EXPECT_DOUBLE_EQ(box.outline[k].y, corners[k].y + 0.5);
  }
  EXPECT_TRUE(GuidesFor(true, false, first, second, 278, 40).outline.empty());
}

}  // namespace
