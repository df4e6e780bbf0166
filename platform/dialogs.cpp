#include "dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QStyle>

namespace {

// Room a title bar takes beside its caption: the close box and the frame's
// margins, under the usual window managers.
constexpr int kTitleBarExtra = 96;

// Parentless boxes: Qt centres them on the screen, and application modality
// disables every other window while they are up. They look like message boxes
// under any window manager: a plain text button, no minimise or maximise box,
// and at least as wide as their caption needs.
void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  const QString title = QString::fromStdString(caption);
  QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  for (QAbstractButton* button : box.buttons()) button->setIcon(QIcon());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(title) + kTitleBarExtra;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

std::string Chosen(const QString& name) { return name.toStdString(); }

class ToolkitDialogs final : public Dialogs {
 public:
  void ErrorBox(const std::string& caption, const std::string& text) override {
    ShowBox(QMessageBox::Critical, caption, text);
  }
  void MessageDialog(const std::string& caption, const std::string& text) override {
    ShowBox(QMessageBox::NoIcon, caption, text);
  }
  // Qt's own dialog, the same under every desktop, so that it can be driven
  // from the keyboard alike everywhere.
  std::string OpenFileName(const std::string& caption, const std::string& filter) override {
    return Chosen(QFileDialog::getOpenFileName(nullptr, QString::fromStdString(caption), {},
                                               QString::fromStdString(filter), nullptr,
                                               QFileDialog::DontUseNativeDialog));
  }
  // A name typed without an extension gets the first one the filter names.
  std::string SaveFileName(const std::string& caption, const std::string& filter) override {
    QFileDialog dialog(nullptr, QString::fromStdString(caption), {},
                       QString::fromStdString(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowModality(Qt::ApplicationModal);
    const QString first = dialog.nameFilters().value(0);
    const int star = first.indexOf(QStringLiteral("*."));
    if (star >= 0)
      dialog.setDefaultSuffix(first.mid(star + 2).section(QRegularExpression("[ )]"), 0, 0));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return Chosen(dialog.selectedFiles().front());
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
