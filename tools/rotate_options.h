// The command line of swivlet-rotate:
//   swivlet-rotate [--picture FILE] X1 Y1 X2 Y2 -o OUT.png|OUT.ppm|OUT.jpg [--quality Q]
//                  [--info] [--direction]
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "imaging/block_file.h"

struct RotateOptions {
  bool help = false;
  std::optional<std::string> picture;
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::optional<std::string> output;
  BlockFormat format = BlockFormat::Png;
  std::optional<int> quality;  // JPEG output only
  bool info = false;
  bool direction = false;
};

// Throws UsageError with a one-line message.
RotateOptions ParseRotateOptions(const std::vector<std::string>& args);

struct UsageError {
  std::string message;
};

extern const char kRotateUsage[];
extern const char kRotateHelp[];
