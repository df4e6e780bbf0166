// Dialogs for tests: every box is recorded instead of shown, and a test may
// look at the window while a box would be up; file dialogs give set answers.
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

  // File dialogs answer with what a test put here (empty: cancelled) and
  // record their captions and filters apart from the boxes.
  std::string OpenFileName(const std::string& caption, const std::string& filter) override {
    fileDialogs.push_back(caption + " | " + filter);
    return fileToOpen;
  }
  std::string SaveFileName(const std::string& caption, const std::string& filter) override {
    fileDialogs.push_back(caption + " | " + filter);
    return fileToSave;
  }

  std::vector<ShownBox> shown;
  std::function<void()> whileShown;
  std::string fileToOpen;
  std::string fileToSave;
  std::vector<std::string> fileDialogs;

 private:
  void Record(ShownBox box) {
    shown.push_back(std::move(box));
    if (whileShown) whileShown();
  }
};
