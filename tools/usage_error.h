// A command line the tool refuses before any work: its one-line message,
// printed with "(try --help)" and exit status 2.
#pragma once
#include <string>

struct UsageError {
  std::string message;
};
