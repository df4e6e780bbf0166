// The message boxes and file dialogs of the program, behind an interface that
// tests replace so that nothing waits on a modal window. The installed one is
// used by the application's error box, the maths runtime's box, "test"'s
// message dialog, and the window's open and save commands.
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
  // A file to open or to save, chosen by the user; empty when they cancel.
  // `filter` is a list of name patterns in the toolkit's form, "Pictures
  // (*.png *.jpg)", several separated by ";;".
  virtual std::string OpenFileName(const std::string& caption, const std::string& filter) = 0;
  virtual std::string SaveFileName(const std::string& caption, const std::string& filter) = 0;
};

Dialogs& CurrentDialogs();
// Installs `dialogs` and returns the one it replaces; null brings back the
// toolkit's boxes.
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> dialogs);
