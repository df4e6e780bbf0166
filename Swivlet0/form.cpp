#include "form.h"

#include "Swivlet0/carried_picture.h"
#include "Swivlet0/convert_to_bitmap.h"
#include "Swivlet0/selection.h"
#include "geometry/direction.h"
#include "geometry/draw_triangle.h"
#include "geometry/perpendicular_point.h"
#include "geometry/rotated_block.h"
#include "geometry/rotation.h"
#include "platform/application.h"
#include "platform/dialogs.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  SetBounds(295, 184, 304, 369);
  SetCaption("Rotate the selected  part");
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };

  Image1 = NewImage();
  Image1->AutoSize = true;
  Image1->SetBounds(89, 1, 199, 278);
  LoadCarriedPicture(Image1->Picture);
  SetOnMouseDown(Image1, [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                int Y) { Image1MouseDown(Sender, Button, Shift, X, Y); });

  Button1 = NewButton();
  Button1->SetBounds(72, 296, 65, 25);
  Button1->SetCaption("test");
  Button1->TabOrder = 0;
  Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };

  btnRotate = NewButton();
  btnRotate->SetBounds(160, 296, 65, 25);
  btnRotate->SetCaption("rotate");
  btnRotate->TabOrder = 1;
  btnRotate->OnClick = [this](TObject* Sender) { btnRotateClick(Sender); };

  Loaded();
}

void TForm1::FormCreate(TObject*) { ConvertToBitmap(*Image1); }

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  PickPoint(X, Y, Image1->Picture.Height());
}

void TForm1::btnRotateClick(TObject*) {
  const Rotation r = RotationFromEdge(FirstPoint, SecondPoint, RadToDegFactor);
  DrawRotatedBlock(Form1->Canvas, *Form1->Image1, r.centre.x, r.centre.y, r.N, r.angle,
                   DegToRadFactor);
}

void TForm1::Button1Click(TObject*) {
  Apex = PerpendicularPoint(FirstPoint, SecondPoint, 2.0f);
  DrawTriangle(Form1->Canvas, 200, 200, FirstPoint, SecondPoint, Apex);
  // The triangle is on the window while the dialog is up.
  Form1->FlushDrawing();
  const std::string text = DirectionText(EdgeDirection(FirstPoint, SecondPoint, RadToDegFactor));
  CurrentDialogs().MessageDialog(Application->Title(), text);
}
