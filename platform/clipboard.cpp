/*
 * Keeps one installed clipboard for the program, Qt's own until SetClipboard replaces it.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class SystemClipboard final : public Clipboard {
 public:
  void SetImage(const QImage& image) override { QGuiApplication::clipboard()->setImage(image); }
  void SetText(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
};

std::unique_ptr<Clipboard>& Installed() {
  static std::unique_ptr<Clipboard> clipboard = std::make_unique<SystemClipboard>();
  return clipboard;
}

}  // namespace

Clipboard& CurrentClipboard() { return *Installed(); }

std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard) {
  if (!clipboard) clipboard = std::make_unique<SystemClipboard>();
  // After the swap the parameter owns the former clipboard, which passes to the caller; references
  // from an earlier CurrentClipboard() last only as long as that object.
  std::swap(Installed(), clipboard);
  return clipboard;
}
