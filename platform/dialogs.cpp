#include "dialogs.h"

#include <QMessageBox>

namespace {

// Parentless boxes: Qt centres them on the screen, and application modality
// disables every other window while they are up.
void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

class ToolkitDialogs final : public Dialogs {
 public:
  void ErrorBox(const std::string& caption, const std::string& text) override {
    ShowBox(QMessageBox::Critical, caption, text);
  }
  void MessageDialog(const std::string& caption, const std::string& text) override {
    ShowBox(QMessageBox::NoIcon, caption, text);
  }
};

std::unique_ptr<Dialogs>& Installed() {
  static std::unique_ptr<Dialogs> dialogs = std::make_unique<ToolkitDialogs>();
  return dialogs;
}

}  // namespace

Dialogs& CurrentDialogs() { return *Installed(); }

std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> dialogs) {
  if (!dialogs) dialogs = std::make_unique<ToolkitDialogs>();
  std::swap(Installed(), dialogs);
  return dialogs;
}
