// A shown main form on the offscreen platform, with the selection state at its
// load values and the message boxes recorded. Presses and clicks go through
// the window system layer, so grabs and double clicks behave as on a screen.
#pragma once
#include <gtest/gtest.h>

#include <QPointF>
#include <QTest>
#include <memory>

#include "Swivlet0/form.h"
#include "recording_dialogs.h"
#include "tests/support/selection_state.h"

// A pixel of a grabbed screen image as a 0x00BBGGRR colour.
inline Colour ShownColour(const QImage& shown, int x, int y) {
  const QColor c = shown.pixelColor(x, y);
  return RgbColour(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue()));
}

class ShownForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSelection();
    auto recorder = std::make_unique<RecordingDialogs>();
    dialogs = recorder.get();
    SetDialogs(std::move(recorder));
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->AfterConstruction();
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override {
    form.reset();
    Form1 = nullptr;
    SetDialogs(nullptr);
  }

  QWindow* Window() const { return form->windowHandle(); }
  // Window coordinates (layout units) of a client position in device pixels;
  // the client area starts at the window's top-left while nothing scrolls.
  QPointF At(double deviceX, double deviceY) const {
    const double r = form->Ratio();
    return {(deviceX + 0.5) / r, (deviceY + 0.5) / r};
  }
  void Press(Qt::MouseButton button, QPointF at, Qt::MouseButtons held);
  void Release(Qt::MouseButton button, QPointF at, Qt::MouseButtons held);
  void Click(Qt::MouseButton button, QPointF at) {
    Press(button, at, button);
    Release(button, at, Qt::NoButton);
  }
  // The press on picture pixel (column, row) as the window places it.
  QPointF OnPicture(int column, int row) const {
    const QRect r = form->ImageRect(*form->Image1);
    return At(r.left() + column, r.top() + row);
  }
  Colour ClientPixel(int x, int y) const { return form->Canvas.Pixel(x, y); }

  std::unique_ptr<TForm1> form;
  RecordingDialogs* dialogs = nullptr;
};
