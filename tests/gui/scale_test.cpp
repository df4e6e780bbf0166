// At QT_SCALE_FACTOR=2 (set for this suite by CTest): the picture is shown at
// one device pixel per picture pixel, presses name the picture pixel under
// them, and the block is painted one device pixel per sample.
#include "form_fixture.h"
#include "picture_files.h"

namespace {

using Scale = ShownForm;

Colour PicturePixel(TForm1& form, int c, int r) {
  return form.Image1->Picture.Bitmap().Canvas().Pixel(c, r);
}

TEST_F(Scale, PictureIsOneDevicePixelPerPicturePixel) {
  ASSERT_EQ(form->Ratio(), 2.0);
  EXPECT_EQ(form->ImageRect(*form->Image1), QRect(178, 2, 199, 278));
  EXPECT_EQ(form->Canvas.Image()->size(), form->viewport()->size() * 2);
  const QImage shown = form->viewport()->grab().toImage();
  ASSERT_EQ(shown.size(), form->viewport()->size() * 2);
  for (const QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(198, 277), QPoint(57, 130)}) {
    EXPECT_EQ(ClientPixel(178 + p.x(), 2 + p.y()), PicturePixel(*form, p.x(), p.y()));
    EXPECT_EQ(ShownColour(shown, 178 + p.x(), 2 + p.y()), PicturePixel(*form, p.x(), p.y()));
  }
}

TEST_F(Scale, PressesNamePicturePixels) {
  Click(Qt::LeftButton, At(178 + 7, 2 + 9));  // odd: between two layout units
  EXPECT_EQ(FirstPoint.x, 7.0f);
  EXPECT_EQ(FirstPoint.y, 269.0f);
  Click(Qt::RightButton, At(178 + 198, 2 + 277));
  EXPECT_EQ(SecondPoint.x, 198.0f);
  EXPECT_EQ(SecondPoint.y, 1.0f);
  Click(Qt::LeftButton, At(177, 50));  // one device pixel left of the picture
  EXPECT_EQ(ClickPhase, 0);
}

TEST_F(Scale, BlockIsOneDevicePixelPerSample) {
  form->btnRotate->click();  // the initial points: a 57 x 57 block
  EXPECT_EQ(ClientPixel(28, 28), 255u);
  EXPECT_EQ(ClientPixel(29, 28), PicturePixel(*form, 0, 277));
  EXPECT_EQ(ClientPixel(56, 0), PicturePixel(*form, 0, 238));
}

// An opened picture is shown one device pixel per picture pixel too, and the
// buttons move only as far below it as its size in layout units needs.
TEST_F(Scale, OpenedPictureMovesTheButtonsByItsLayoutSize) {
  const auto dir = FreshDirectory("scale-open");
  form->OpenPicture(WriteCodedPng(dir / "tall.png", 400, 700));
  std::filesystem::remove_all(dir);
  EXPECT_EQ(form->ImageRect(*form->Image1), QRect(178, 2, 400, 700));
  EXPECT_EQ(ClientPixel(178 + 399, 2 + 699), CodedColour(399, 699));
  const int top = 1 + 350 + 17;  // 700 device pixels are 350 layout units
  EXPECT_EQ(form->Button1->geometry(), QRect(72, top, 65, 25));
  EXPECT_EQ(form->btnRotate->geometry(), QRect(160, top, 65, 25));
}

}  // namespace
