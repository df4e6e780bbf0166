#include "info_json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

std::string Number(float value) {
  if (std::isnan(value)) return "null";
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::string PointJson(FloatPoint p) {
  return "{\"x\": " + Number(p.x) + ", \"y\": " + Number(p.y) + "}";
}

}  // namespace

std::string PageMember(int page) { return "\"page\": " + std::to_string(page) + ", "; }

std::string InfoMembers(FloatPoint first, FloatPoint second, const Rotation& r,
                        std::optional<std::int64_t> inside) {
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%08X", std::bit_cast<std::uint32_t>(r.angle));
  return "\"first\": " + PointJson(first) + ", \"second\": " + PointJson(second) +
         ", \"centre\": " + PointJson(r.centre) + ", \"N\": " + std::to_string(r.N) +
         ", \"angle\": {\"value\": " + Number(r.angle) + ", \"bits\": \"" + bits +
         "\"}, \"inside\": " + (inside ? std::to_string(*inside) : "null");
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}
