// The message boxes of the program, behind an interface that tests replace so
// that nothing waits on a modal box. The installed one is used by the
// application's error box, the maths runtime's box and "test"'s message dialog.
#pragma once
#include <memory>
#include <string>

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Stop icon, one OK, modal for the whole application; returns when closed.
  virtual void ErrorBox(const std::string& caption, const std::string& text) = 0;
  // No icon, one OK, centred on the screen, modal; returns when closed.
  virtual void MessageDialog(const std::string& caption, const std::string& text) = 0;
};

Dialogs& CurrentDialogs();
// Installs `dialogs` and returns the one it replaces; null brings back the
// toolkit's boxes.
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> dialogs);
