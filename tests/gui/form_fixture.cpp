#include "form_fixture.h"

#include <QGuiApplication>

// Qt's test library entry for window-system mouse events, in layout units.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace {
int timestamp = 1000;

void Send(QWindow* window, QPointF at, Qt::MouseButtons held, Qt::MouseButton button,
          QEvent::Type type) {
  // Presses 1 ms apart double-click where they should; tests that want two
  // separate presses release and press at distinct places or buttons.
  qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, button, type,
                      QGuiApplication::keyboardModifiers(), ++timestamp);
  QCoreApplication::processEvents();
}
}  // namespace

void ShownForm::Press(Qt::MouseButton button, QPointF at, Qt::MouseButtons held) {
  Send(Window(), at, held, button, QEvent::MouseButtonPress);
}

void ShownForm::Release(Qt::MouseButton button, QPointF at, Qt::MouseButtons held) {
  Send(Window(), at, held, button, QEvent::MouseButtonRelease);
}
