// TButton: a push button that is a window of its own on the form, so it takes
// its own presses and the form's drawing never covers it. Clicked with the
// mouse, or with Enter or Space while it has the focus.
#pragma once
#include <QPushButton>
#include <QRect>
#include <string>

#include "events.h"

class TButton final : public QPushButton, public TObject {
 public:
  TButton() = default;

  // The place in the form's layout, in its 96-dpi units before scrolling; the
  // form puts the widget there.
  void SetBounds(int left, int top, int width, int height) {
    layoutBounds_ = QRect(left, top, width, height);
  }
  QRect LayoutBounds() const { return layoutBounds_; }
  int TabOrder = 0;
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

  TNotifyEvent OnClick;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRect layoutBounds_{0, 0, 75, 25};
};
