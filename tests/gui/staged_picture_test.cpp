// A JPEG too big for the screen one for one is first shown from a decode the
// library makes smaller, while the full-resolution pixels are decoded on a
// worker thread: its size is the whole picture's from the start, "rotate"
// waits for the full pixels and paints what a picture read whole paints, and
// the full pixels, once in, are exactly those of the file read whole.
#include <QScreen>

#include "Swivlet0/picture_file_loader.h"
#include "form_fixture.h"
#include "picture_files.h"
#include "platform/staged_picture.h"
#include "platform/zoomed_drawing.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

class StagedOpen : public ShownForm {
 protected:
  void SetUp() override {
    ShownForm::SetUp();
    dir = FreshDirectory("staged");
    const QSize screen = form->screen()->availableGeometry().size();
    width = screen.width() * 3;
    height = screen.height() * 3;
    jpeg = MakeJpeg(dir, "big", width, height, false, "").string();
  }
  void TearDown() override {
    ShownForm::TearDown();
    std::filesystem::remove_all(dir);
  }
  TStagedPicture* Staged() const {
    return dynamic_cast<TStagedPicture*>(form->Image1->Picture.Graphic());
  }

  std::filesystem::path dir;
  std::string jpeg;
  int width = 0;
  int height = 0;
};

TEST_F(StagedOpen, ShowsTheReducedDecodeFirstAtTheWholePicturesSize) {
  form->OpenPicture(jpeg);
  // Nothing has run the event loop yet: the full pixels cannot be in.
  TStagedPicture* staged = Staged();
  ASSERT_NE(staged, nullptr);
  EXPECT_EQ(form->Image1->Picture.Width(), width);
  EXPECT_EQ(form->Image1->Picture.Height(), height);
  const double zoom = form->ZoomOf(*form->Image1);
  const ShownPixels shown = staged->Shown();
  EXPECT_EQ(shown.reduction, FirstLookReduction(zoom));
  EXPECT_GT(shown.reduction, 1);
  EXPECT_EQ(shown.image.width(), (width + shown.reduction - 1) / shown.reduction);
  // The client shows the reduced pixels at the picture's place.
  const QRect at = form->ImageRect(*form->Image1);
  const auto corner = reinterpret_cast<const std::uint32_t*>(shown.image.constScanLine(0))[0];
  EXPECT_EQ(ClientPixel(at.left(), at.top()), corner & kColourBits);
}

TEST_F(StagedOpen, TheFullPixelsArriveWithoutAsking) {
  form->OpenPicture(jpeg);
  ASSERT_NE(Staged(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Staged() == nullptr; }, 20000));
  TPicture whole;
  LoadPictureFile(jpeg, whole);
  EXPECT_TRUE(form->Image1->Picture.Bitmap().Image() == whole.Bitmap().Image());
}

TEST_F(StagedOpen, RotateWaitsForTheFullPixels) {
  form->OpenPicture(jpeg);
  ASSERT_NE(Staged(), nullptr);
  const QRect at = form->ImageRect(*form->Image1);
  const double zoom = form->ZoomOf(*form->Image1);
  // The presses, counted in full-resolution pixels of the whole height.
  const QPoint first(at.left() + 40, at.top() + 30), second(at.left() + 60, at.top() + 45);
  for (const QPoint p : {first, second}) {
    FirstPoint = SecondPoint;
    PickPoint(PictureIndexAt(p.x() - at.left(), zoom), PictureIndexAt(p.y() - at.top(), zoom),
              form->Image1->Picture.Height());
  }
  form->btnRotate->click();  // no event loop ran: only the wait gives full pixels
  EXPECT_EQ(Staged(), nullptr);
  const QImage staged = form->Canvas.Image()->copy(0, 0, 200, 200);
  LoadPictureFile(jpeg, form->Image1->Picture);
  form->btnRotate->click();
  EXPECT_TRUE(form->Canvas.Image()->copy(0, 0, 200, 200) == staged);
}

TEST_F(StagedOpen, AnotherPictureOpenedMeanwhileReplacesIt) {
  form->OpenPicture(jpeg);
  ASSERT_NE(Staged(), nullptr);
  form->OpenPicture(WriteCodedPng(dir / "small.png", 50, 40));
  // The replaced picture's worker was joined as it went: whatever it posted
  // is delivered here, and must change nothing.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(Staged(), nullptr);
  EXPECT_EQ(form->Image1->Picture.Width(), 50);
  EXPECT_EQ(ClientPixel(89 + 49, 1 + 39), CodedColour(49, 39));
}

}  // namespace
