// The shapes of the events the forms raise: a notify event with its sender, and
// a mouse press with its button, the modifier state and the position.
#pragma once
#include <functional>

// Whatever raised an event: the form and each of its components. Handlers take
// it and need not look at it, so it offers nothing.
class TObject {
 public:
  virtual ~TObject() = default;

 protected:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and mouse buttons held at a press, plus the double-click flag.
enum TShiftFlag : unsigned {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
