// The main form as the layout places it: window, controls, picture, focus
// chain, and the scroll bars that appear when the client area is too small.
#include <QScrollBar>

#include "form_fixture.h"

using Layout = ShownForm;

TEST_F(Layout, WindowHasTheStoredBoundsAndCaption) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Rotate the selected  part");
  // Frame included; the client area is what the frame leaves.
  EXPECT_EQ(form->frameGeometry(), QRect(295, 184, 304, 369));
  EXPECT_EQ(form->viewport()->geometry(), QRect(QPoint(0, 0), form->size()));
  EXPECT_LE(form->width(), 304);
  EXPECT_EQ(form->font().pixelSize(), 11);
}

TEST_F(Layout, ControlsSitWhereTheLayoutPutsThem) {
  EXPECT_EQ(form->ImageRect(*form->Image1), QRect(89, 1, 199, 278));
  EXPECT_EQ(form->Button1->geometry(), QRect(72, 296, 65, 25));
  EXPECT_EQ(form->btnRotate->geometry(), QRect(160, 296, 65, 25));
  EXPECT_EQ(form->Button1->text().toStdString(), "test");
  EXPECT_EQ(form->btnRotate->text().toStdString(), "rotate");
}

TEST_F(Layout, ClientShowsFormColourAndThePictureOnePixelForOne) {
  const Colour face = form->Color();
  EXPECT_EQ(ClientPixel(88, 1), face);
  EXPECT_EQ(ClientPixel(89, 0), face);
  EXPECT_EQ(ClientPixel(288, 278), face);
  TCanvas& bitmap = form->Image1->Picture.Bitmap().Canvas();
  for (const QPoint p : {QPoint(0, 0), QPoint(198, 277), QPoint(57, 131), QPoint(198, 0)}) {
    EXPECT_EQ(ClientPixel(89 + p.x(), 1 + p.y()), bitmap.Pixel(p.x(), p.y()))
        << p.x() << "," << p.y();
  }
}

TEST_F(Layout, PictureIsABitmapOnceCreated) {
  EXPECT_EQ(form->Image1->Picture.Width(), 199);
  EXPECT_EQ(form->Image1->Picture.Height(), 278);
  EXPECT_NE(dynamic_cast<TBitmap*>(form->Image1->Picture.Graphic()), nullptr);
}

// Scrolling moves what was drawn along with the controls; the part scrolled
// into view shows the form colour and the picture.
TEST_F(Layout, ScrollBarsAppearWhenTheClientIsTooSmallAndTheControlsScroll) {
  EXPECT_FALSE(form->verticalScrollBar()->isVisible());
  form->resize(304, 200);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form->verticalScrollBar()->isVisible());
  const int bottom = form->viewport()->height() - 1;
  form->Canvas.SetPixel(100, 150, 0x00123456u);
  form->Canvas.SetPixel(50, bottom, 0x00123456u);
  form->verticalScrollBar()->setValue(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Button1->geometry().topLeft(), QPoint(72, 196));
  EXPECT_EQ(form->ImageRect(*form->Image1).topLeft(), QPoint(89, -99));
  TCanvas& bitmap = form->Image1->Picture.Bitmap().Canvas();
  EXPECT_EQ(ClientPixel(100, 50), 0x00123456u);
  EXPECT_EQ(ClientPixel(100, 150), bitmap.Pixel(11, 249));
  EXPECT_EQ(ClientPixel(50, bottom - 100), 0x00123456u);
  EXPECT_EQ(ClientPixel(50, bottom), form->Color());
  // The canvas keeps its origin at the visible client area's corner.
  form->Canvas.SetPixel(0, 0, 255);
  EXPECT_EQ(ClientPixel(0, 0), 255u);
}
