// Opening a picture file in the running window, by drop or Ctrl+O: the file
// is shown one pixel for one at the image's place, the points and ClickPhase
// go back to their load values, the window and buttons make room for it
// within the screen; a file that cannot be read shows the error box and
// leaves the shown picture as it was. A tiled TIFF, and a lossless WebP or
// JPEG XL dropped on the window, open as a PNG does.
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <fstream>

#include "form_fixture.h"
#include "imaging/exception.h"
#include "imaging/read/picture_file.h"
#include "picture_files.h"
#include "platform/error_text.h"
#include "tests/support/tiff_writer.h"

namespace {

// Both sizes exceed the 199 by 278 of the carried picture, so opening the file has to widen the
// window and move the buttons down. (250, 290), sampled below, is a place that only the larger
// picture has.
constexpr int kWidth = 320;  // wider and taller than the carried picture
constexpr int kHeight = 400;

class OpenPicture : public ShownForm {
 protected:
  // The base fixture goes first because the presses and drops below need its form and dialogs.
  // Each test writes its own coded.png, and the encoder commands further down read it by that
  // name.
  void SetUp() override {
    ShownForm::SetUp();
    dir = FreshDirectory("open");
    png = WriteCodedPng(dir / "coded.png", kWidth, kHeight);
  }
  void TearDown() override {
    ShownForm::TearDown();
    std::filesystem::remove_all(dir);
  }
  // Sends the two events of a drop straight to the viewport. Both are handled before sendEvent
  // returns, so the mime data may live on the stack. A failed ASSERT here leaves only this helper,
  // and the calling test runs on.
  void Drop(const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPointF at(150, 100);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->viewport(), &drop);
  }
  // Two presses and a drawing, so that a reset shows.
  void PickAndDraw() {
    // The phase goes 1, 0, 1: the first press sets FirstPoint, the second SecondPoint, the third
    // FirstPoint again with x 40. Ending on phase 1 matters, since 0 is also the value after
    // loading and would hide a missing reset.
    Click(Qt::LeftButton, OnPicture(10, 20));
    Click(Qt::LeftButton, OnPicture(150, 200));
    Click(Qt::LeftButton, OnPicture(40, 60));
    // (5, 5) lies left of the picture, which starts at x 89, so the mark is on bare form colour
    // and lasts until the client area is refilled.
    form->Canvas.SetPixel(5, 5, 0x00123456u);
    ASSERT_EQ(ClickPhase, 1);
  }

  std::filesystem::path dir;
  std::string png;
};

struct OpenWay {
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing; all they need
  // comes in as arguments.
  void (*open)(OpenPicture& test, RecordingDialogs& dialogs, QWindow* window,
               const std::string& path);
};

// googletest calls this to print the parameter by its name in messages.
void PrintTo(const OpenWay& w, std::ostream* os) { *os << w.name; }

class OpenWays : public OpenPicture, public ::testing::WithParamInterface<OpenWay> {
 public:
  // Drop is protected, and the table's lambdas stand outside the class, so they reach it through
  // this public member.
  void DropFile(const std::string& path) { Drop(path); }
};

TEST_P(OpenWays, ShowTheFileAndResetThePoints) {
  PickAndDraw();
  GetParam().open(*this, *dialogs, Window(), png);
  EXPECT_TRUE(dialogs->shown.empty());
  EXPECT_EQ(FirstPoint.x, 0.0f);
  EXPECT_EQ(FirstPoint.y, 20.0f);
  EXPECT_EQ(SecondPoint.x, -20.0f);
  EXPECT_EQ(SecondPoint.y, 0.0f);
  EXPECT_EQ(ClickPhase, 0);
  ASSERT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, kWidth, kHeight));
  EXPECT_EQ(ClientPixel(5, 5), form->Color());  // the client was refilled
  for (const QPoint p : {QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), QPoint(250, 290)}) {
    EXPECT_EQ(ClientPixel(89 + p.x(), 1 + p.y()), CodedColour(p.x(), p.y()))
        << p.x() << "," << p.y();
  }
  // A press on the new picture counts its rows from its own height.
  Click(Qt::LeftButton, OnPicture(300, 390));
  // Rows count up from the bottom: 400 - 390 gives 10. With the height of the carried picture
  // still in use it would be 278 - 390 = -112.
  EXPECT_EQ(FirstPoint.x, 300.0f);
  EXPECT_EQ(FirstPoint.y, static_cast<float>(kHeight - 390));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenWays,
    ::testing::Values(
        OpenWay{"DroppedOnTheForm",
                [](OpenPicture& t, RecordingDialogs&, QWindow*, const std::string& path) {
                  // The cast down holds because the tests that use this table are all built on
                  // OpenWays.
                  static_cast<OpenWays&>(t).DropFile(path);
                }},
        OpenWay{"CtrlO",
                [](OpenPicture&, RecordingDialogs& d, QWindow* window, const std::string& path) {
                  // The answer has to be in place before the key press, as the dialog is asked
                  // while the key is being handled.
                  d.fileToOpen = path;
                  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
                  ASSERT_EQ(d.fileDialogs.size(), 1u);
                  EXPECT_NE(d.fileDialogs[0].find("*.jpg"), std::string::npos);
                  EXPECT_NE(d.fileDialogs[0].find("*.png"), std::string::npos);
                  for (const char* ending : {"*.tif", "*.webp", "*.heic", "*.avif", "*.jxl"}) {
                    EXPECT_NE(d.fileDialogs[0].find(ending), std::string::npos) << ending;
                  }
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenPicture, ButtonsMoveBelowATallerPictureAndTheWindowStaysOnTheScreen) {
  form->OpenPicture(png);
  // The stored layout has the same sum, 1 + 278 + 17 = 296; here it gives 418. The outer size
  // grows by the same differences: 304 + 320 - 199 = 425 wide and 369 + 418 - 296 = 491 high.
  const int buttonTop = 1 + kHeight + 17;
  EXPECT_EQ(form->Button1->geometry(), QRect(72, buttonTop, 65, 25));
  EXPECT_EQ(form->btnRotate->geometry(), QRect(160, buttonTop, 65, 25));
  const QRect outer = form->OuterBounds();
  EXPECT_EQ(outer.size(), QSize(304 + kWidth - 199, 369 + buttonTop - 296));
  EXPECT_TRUE(form->screen()->availableGeometry().contains(outer));
  // Nothing drawn may land on the moved buttons.
  form->Canvas.SetPixel(100, buttonTop + 5, 255);
  // (100, 423) is inside Button1's new rectangle, which spans 72 to 136 across and 418 to 442
  // down.
  EXPECT_EQ(ClientPixel(100, buttonTop + 5), form->Color());
}

TEST_F(OpenPicture, ATiledTiffIsShownAsItsPixels) {
  TiffToWrite coded;
  coded.width = kWidth;
  coded.height = kHeight;
  // 320 is five whole tiles, but 400 is six tiles and 16 rows, so the bottom tiles are only partly
  // covered by the picture.
  coded.tileWidth = coded.tileHeight = 64;
  coded.compression = COMPRESSION_LZW;
  coded.sample = [](int x, int y, int s) {
    // Sample s is byte s of the colour, counted from the lowest: shifts of 0, 8 and 16 for samples
    // 0, 1 and 2.
    return static_cast<unsigned>(CodedColour(x, y) >> (8 * s) & 0xFF);
  };
  const std::vector<std::uint8_t> bytes = WriteTiff(coded);
  const std::string path = (dir / "coded.tif").string();
  // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
  // form opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  form->OpenPicture(path);
  EXPECT_TRUE(dialogs->shown.empty());
  ASSERT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, kWidth, kHeight));
  // (63, 64) is the last column of one tile and the first row of the next tile down, where a
  // misplaced tile would show.
  for (const QPoint p :
       {QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), QPoint(250, 290), QPoint(63, 64)}) {
    EXPECT_EQ(ClientPixel(89 + p.x(), 1 + p.y()), CodedColour(p.x(), p.y()))
        << p.x() << "," << p.y();
  }
}

// Lossless pictures made from coded.png by each library's own encoder.
class DroppedFormat : public OpenPicture, public ::testing::WithParamInterface<const char*> {};

TEST_P(DroppedFormat, IsShownAsItsPixels) {
  const std::string command = GetParam();
  ASSERT_EQ(RunCommand(command, dir).status, 0) << command;
  // The output name is whatever follows the last space, coded.jxl for the cjxl line, so a command
  // must end with its output file and that name can hold no space.
  Drop((dir / command.substr(command.rfind(' ') + 1)).string());
  EXPECT_TRUE(dialogs->shown.empty());
  ASSERT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, kWidth, kHeight));
  for (const QPoint p : {QPoint(0, 0), QPoint(kWidth - 1, kHeight - 1), QPoint(250, 290)}) {
    EXPECT_EQ(ClientPixel(89 + p.x(), 1 + p.y()), CodedColour(p.x(), p.y()))
        << p.x() << "," << p.y();
  }
}

// The pixels are compared for equality, so each command needs its lossless switch: -lossless for
// cwebp, distance 0 for cjxl.
INSTANTIATE_TEST_SUITE_P(Lossless, DroppedFormat,
                         ::testing::Values("cwebp -quiet -lossless -exact coded.png -o coded.webp",
                                           "cjxl -d 0 coded.png coded.jxl"));

TEST_F(OpenPicture, CancelledDialogChangesNothing) {
  PickAndDraw();
  // fileToOpen is left unset, which stands for a cancelled dialog.
  QTest::keyClick(Window(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(ClickPhase, 1);
  EXPECT_EQ(ClientPixel(5, 5), 0x00123456u);
}

struct Unreadable {
  const char* name;
  const char* file;
  const char* content;  // null: no such file
};

// What imaging's reader says of the file, as swivlet-rotate --picture shows it.
std::string ReaderMessage(const std::string& path) {
  try {
    ReadPictureFile(path);
  } catch (const Exception& e) {
    return e.Message();
  }
  // Returned when the file can be read after all; the comparison with the box's text then fails
  // with a readable reason.
  return "read without error";
}

void PrintTo(const Unreadable& u, std::ostream* os) { *os << u.name; }

class UnreadableFile : public OpenPicture, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFile, ShowsTheErrorBoxAndThePictureStays) {
  // The coded picture is opened first, so the checks at the end can tell a kept picture from a
  // return to the carried one.
  form->OpenPicture(png);
  PickAndDraw();
  const std::string path = (dir / GetParam().file).string();
  // A null content writes nothing, which leaves the path without a file.
  if (GetParam().content != nullptr) std::ofstream(path) << GetParam().content;
  Drop(path);
  ASSERT_EQ(dialogs->shown.size(), 1u);
  const ShownBox& box = dialogs->shown[0];
  EXPECT_EQ(box.kind, ShownBox::kError);
  EXPECT_EQ(box.caption, "gui_tests");
  // The expected text comes from running the reader on the same file, so a reworded reader message
  // needs no change here.
  EXPECT_EQ(box.text, ErrorBoxText(path + ": " + ReaderMessage(path)));
  EXPECT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, kWidth, kHeight));
  EXPECT_EQ(ClientPixel(89 + 250, 1 + 290), CodedColour(250, 290));
  EXPECT_EQ(ClientPixel(5, 5), 0x00123456u);
  EXPECT_EQ(ClickPhase, 1);
  // 40 is from the third press of PickAndDraw; a reset would have made it 0.
  EXPECT_EQ(FirstPoint.x, 40.0f);
}

// CutShort holds the eight signature bytes of a PNG and nothing after them, so it passes for a PNG
// by its start but has no header to read.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableFile,
    ::testing::Values(Unreadable{"Missing", "missing.png", nullptr},
                      Unreadable{"NotAPicture", "notes.png", "just some words\n"},
                      Unreadable{"CutShort", "short.png", "\x89PNG\r\n\x1a\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
