/*
 * Builds JSON text by joining strings, as runs of members that the caller sets into an object of
 * its own. Numbers go through JsonNumber or DoubleJson, and text that could need escaping through
 * JsonString. Nothing is kept between calls, so their order decides only the order of the members.
 */
#include "info_json.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "imaging/json_number.h"

namespace {

std::string PointJson(FloatPoint p) {
  return "{\"x\": " + JsonNumber(p.x) + ", \"y\": " + JsonNumber(p.y) + "}";
}

}  // namespace

std::string DoubleJson(double value) {
  if (!std::isfinite(value)) return "null";
  // The shortest form of a double takes at most 24 characters, as -2.2250738585072014e-308 does,
  // so 32 are enough. to_chars writes no terminating zero, hence the string built from its end
  // pointer.
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "null";
}

std::string BoxMembers(const BoxCorners& corners, const BoxMap& map) {
  std::string json = "\"box\": {\"corners\": [";
  for (std::size_t k = 0; k < corners.size(); ++k) {
    json += (k ? ", [" : "[") + DoubleJson(corners[k].x) + ", " + DoubleJson(corners[k].y) + "]";
  }
  json += "], \"size\": [" + std::to_string(map.OutputWidth()) + ", " +
          std::to_string(map.OutputHeight()) + "], \"matrix\": [";
  const std::array<double, 9> m = OutputToPicture(map);
  for (std::size_t k = 0; k < m.size(); ++k) json += (k ? ", " : "") + DoubleJson(m[k]);
  json += "]";
  // A 1 x 1 grid has the product 1 and leaves the member out; 2 x 1 gives "samples": [2, 1].
  if (map.samplesX * map.samplesY > 1) {
    json += ", \"samples\": [" + std::to_string(map.samplesX) + ", " +
            std::to_string(map.samplesY) + "]";
  }
  // Closes the box's own object only; the object around it stays the caller's to close.
  return json + "}";
}

std::string InfoMembers(FloatPoint first, FloatPoint second, const Rotation& r,
                        std::optional<std::int64_t> inside) {
  char bits[16];
  // The bits name the single exactly: 1.0 is printed as 0x3F800000, ten characters and the
  // terminating zero.
  std::snprintf(bits, sizeof bits, "0x%08X", std::bit_cast<std::uint32_t>(r.angle));
  return "\"first\": " + PointJson(first) + ", \"second\": " + PointJson(second) +
         ", \"centre\": " + PointJson(r.centre) + ", \"N\": " + std::to_string(r.N) +
         ", \"angle\": {\"value\": " + JsonNumber(r.angle) + ", \"bits\": \"" + bits +
         "\"}, \"inside\": " + (inside ? std::to_string(*inside) : "null");
}

std::string PictureMembers(int orientation, int width, int height, int page) {
  return "\"orientation\": " + std::to_string(orientation) +
         ", \"picture\": {\"width\": " + std::to_string(width) +
         ", \"height\": " + std::to_string(height) + "}, \"page\": " + std::to_string(page);
}

std::string SamplingMembers(const BlockSampling& sampling) {
  return "\"interpolation\": " +
         JsonString(std::string(InterpolationName(sampling.interpolation))) +
         ", \"fill\": " + JsonString(OutsideFillName(sampling.fill));
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  // Unsigned, because where char is signed the bytes of UTF-8 from 0x80 up would be negative, pass
  // the test for < 0x20 and be escaped.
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
