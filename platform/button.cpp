#include "button.h"

#include <QKeyEvent>

// Outside a dialog Qt's buttons answer Space only; ours answer Enter as well.
void TButton::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
      click();
      return;
    }
  }
  QPushButton::keyPressEvent(event);
}
