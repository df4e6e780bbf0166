// The busy cursor over the application's windows while a waiting step runs.
#pragma once
#include <QGuiApplication>

class BusyCursor {
 public:
  explicit BusyCursor(bool on) : on_(on) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool on_;
};
