// A clipboard for tests: keeps what the window puts there, touching nothing
// of the system's.
#pragma once
#include <optional>

#include "platform/clipboard.h"

class RecordingClipboard final : public Clipboard {
 public:
  void SetImage(const QImage& given) override { image = given; }
  void SetText(const std::string& given) override { text = given; }

  std::optional<QImage> image;
  std::optional<std::string> text;
};
