// JPEG fixtures made at test time with the reference tools (cjpeg, djpeg of
// libjpeg-turbo-progs), the carried asset, and payload blocks around streams.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& path) {
  const std::string text = Slurp(path);
  return Bytes(text.begin(), text.end());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline Bytes CarriedJpeg() { return ReadBytes(SWIVLET_CARRIED_JPEG); }

// A textured source picture (smooth ramps and noise, so the transform and the
// chroma filter both matter), as PPM or, for grey, PGM.
inline void WriteSourcePicture(const std::filesystem::path& path, int width, int height,
                               bool grey) {
  std::ofstream out(path, std::ios::binary);
  out << (grey ? "P5\n" : "P6\n") << width << ' ' << height << "\n255\n";
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < (grey ? 1 : 3); ++c) {
        noise = noise * 1103515245u + 12345u;
        const int ramp = (x * (37 + 11 * c) + y * (23 - 5 * c) + (x * y) % (17 + c)) % 256;
        out.put(static_cast<char>((ramp * 3 + static_cast<int>(noise >> 24 & 63)) / 4));
      }
    }
  }
}

// Encodes a fresh source picture with cjpeg and the given options.
inline std::filesystem::path MakeJpeg(const std::filesystem::path& dir, const std::string& name,
                                      int width, int height, bool grey,
                                      const std::string& cjpegOptions) {
  const auto source = dir / (name + (grey ? ".pgm" : ".ppm"));
  WriteSourcePicture(source, width, height, grey);
  const auto jpeg = dir / (name + ".jpg");
  const CommandResult r = RunCommand(
      "cjpeg -quality 75 " + cjpegOptions + " '" + source.string() + "' > '" + jpeg.string() + "'",
      dir);
  if (r.status != 0) throw std::runtime_error("cjpeg failed: " + r.err);
  return jpeg;
}

// The payload block of a picture: class-name length, class name, L, stream.
inline Bytes Payload(const std::string& className, const Bytes& stream, std::int64_t length = -1) {
  const auto L =
      static_cast<std::uint32_t>(length < 0 ? static_cast<std::int64_t>(stream.size()) : length);
  Bytes block(1 + className.size() + 4 + stream.size());
  block[0] = static_cast<std::uint8_t>(className.size());
  auto at = std::copy(className.begin(), className.end(), block.begin() + 1);
  for (int shift = 0; shift < 32; shift += 8) *at++ = static_cast<std::uint8_t>(L >> shift);
  std::copy(stream.begin(), stream.end(), at);
  return block;
}

// The marker segments before the scan data: marker byte, offset of the marker,
// total length including the marker (2 for SOI).
struct Segment {
  std::uint8_t marker;
  std::size_t offset;
  std::size_t size;
};

inline std::vector<Segment> SegmentsUpToScan(const Bytes& jpeg) {
  std::vector<Segment> segments{{0xD8, 0, 2}};
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    const std::uint8_t marker = jpeg[pos + 1];
    const std::size_t size = 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    segments.push_back({marker, pos, size});
    if (marker == 0xDA) break;
    pos += size;
  }
  return segments;
}

inline Bytes WithoutSegments(const Bytes& jpeg, std::uint8_t marker) {
  Bytes out;
  std::size_t copied = 0;
  for (const Segment& s : SegmentsUpToScan(jpeg)) {
    if (s.marker != marker) continue;
    out.insert(out.end(), jpeg.begin() + copied, jpeg.begin() + s.offset);
    copied = s.offset + s.size;
  }
  out.insert(out.end(), jpeg.begin() + copied, jpeg.end());
  return out;
}
