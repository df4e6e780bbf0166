/*
 * Formats a float as its shortest round-trip text, with NaN as null.
 */
#include "json_number.h"

#include <charconv>
#include <cmath>

std::string JsonNumber(float value) {
  if (std::isnan(value)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}
