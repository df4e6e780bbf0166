// Dialogs for tests: every box is recorded instead of shown, and a test may
// look at the window while a box would be up.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

struct ShownBox {
  enum Kind { kError, kMessage } kind;
  std::string caption;
  std::string text;
  bool operator==(const ShownBox&) const = default;
};

class RecordingDialogs final : public Dialogs {
 public:
  void ErrorBox(const std::string& caption, const std::string& text) override {
    Record({ShownBox::kError, caption, text});
  }
  void MessageDialog(const std::string& caption, const std::string& text) override {
    Record({ShownBox::kMessage, caption, text});
  }

  std::vector<ShownBox> shown;
  std::function<void()> whileShown;

 private:
  void Record(ShownBox box) {
    shown.push_back(std::move(box));
    if (whileShown) whileShown();
  }
};
