// The system clipboard, behind an interface that tests replace (the same idiom
// as SetDialogs): the window puts a straightened block or a command line there.
#pragma once
#include <QImage>
#include <memory>
#include <string>

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void SetImage(const QImage& image) = 0;
  virtual void SetText(const std::string& text) = 0;
};

Clipboard& CurrentClipboard();
// Installs `clipboard` and returns the one it replaces; null brings back the
// system's.
std::unique_ptr<Clipboard> SetClipboard(std::unique_ptr<Clipboard> clipboard);
