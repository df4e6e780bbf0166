// TForm1: the main form. It shows the carried picture and the buttons "test"
// and "rotate", turns presses on the picture into picked points and runs the
// two commands, which draw on its canvas. Its layout and event wiring are set
// in its constructor; its behaviour lies in the four handlers.
#pragma once
#include "platform/form.h"

class TForm1 : public TForm {
 public:
  TForm1();

  TButton* Button1;
  TImage* Image1;
  TButton* btnRotate;

  void Button1Click(TObject* Sender);
  void btnRotateClick(TObject* Sender);
  void FormCreate(TObject* Sender);
  void Image1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

// The one main form, set before it is constructed.
extern TForm1* Form1;
