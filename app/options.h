// The window's command line: swivlet [--guides] [PICTURE]. Read before the
// toolkit starts, so that --help and --version need no display; the toolkit
// sees none of it.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct WindowOptions {
  bool help = false;
  bool version = false;
  bool guides = false;
  std::optional<std::string> picture;
};

struct WindowUsageError {
  std::string message;
};

// Throws WindowUsageError with a one-line message. "--" ends the options, so
// a picture whose name starts with "-" can follow it.
WindowOptions ParseWindowOptions(const std::vector<std::string>& args);

extern const char kWindowUsage[];
extern const char kWindowHelp[];
