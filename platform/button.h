// TButton: a push button that is a window of its own on the form, so it takes
// its own presses and the form's drawing never covers it. Clicked with the
// mouse, or with Enter or Space while it has the focus.
#pragma once
#include <QPushButton>
#include <string>

#include "events.h"

class TButton final : public QPushButton {
 public:
  TButton() = default;

  // Layout in the form's 96-dpi units, before scrolling.
  int Left = 0;
  int Top = 0;
  int Width = 75;
  int Height = 25;
  int TabOrder = 0;
  void SetBounds(int left, int top, int width, int height) {
    Left = left;
    Top = top;
    Width = width;
    Height = height;
  }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
