// The text of the application's error box for an exception's message.
#pragma once
#include <string>

// A "." is added when the last character sorts after "." (letters, digits);
// a message ending in ".", "!", "," or ")" stays as it is, an empty one empty.
inline std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}
