// Pictures tagged by the tests themselves: an Exif orientation block (the few
// bytes of TIFF structure that hold the one tag) put into a JPEG as APP1 or a
// PNG as eXIf, and ICC profiles put in as JPEG APP2 or PNG iCCP chunks.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

using TagBytes = std::vector<std::uint8_t>;

inline void PutNumber(TagBytes& to, std::uint32_t value, int bytes, bool bigEndian) {
  for (int k = 0; k < bytes; ++k) {
    const int shift = 8 * (bigEndian ? bytes - 1 - k : k);
    to.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

// TIFF structure with one IFD holding the orientation tag (SHORT, one value).
inline void StoreNumber(std::uint8_t* to, std::uint32_t value) {
  for (int k = 0; k < 4; ++k) to[k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
}

inline TagBytes OrientationTiff(int orientation, bool bigEndian = true) {
  TagBytes t = bigEndian ? TagBytes{'M', 'M'} : TagBytes{'I', 'I'};
  PutNumber(t, 42, 2, bigEndian);
  PutNumber(t, 8, 4, bigEndian);       // the first IFD
  PutNumber(t, 1, 2, bigEndian);       // one entry
  PutNumber(t, 0x0112, 2, bigEndian);  // Orientation
  PutNumber(t, 3, 2, bigEndian);       // SHORT
  PutNumber(t, 1, 4, bigEndian);
  PutNumber(t, static_cast<std::uint32_t>(orientation), 2, bigEndian);
  PutNumber(t, 0, 2, bigEndian);
  PutNumber(t, 0, 4, bigEndian);  // no next IFD
  return t;
}

inline TagBytes Concat(TagBytes a, const TagBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline TagBytes ExifApp1(const TagBytes& tiff) { return Concat({'E', 'x', 'i', 'f', 0, 0}, tiff); }

// A segment right after the start-of-image marker.
inline TagBytes WithJpegSegment(TagBytes jpeg, int marker, const TagBytes& contents) {
  TagBytes segment{0xFF, static_cast<std::uint8_t>(marker)};
  PutNumber(segment, static_cast<std::uint32_t>(contents.size() + 2), 2, true);
  segment.insert(segment.end(), contents.begin(), contents.end());
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

inline TagBytes WithJpegOrientation(const TagBytes& jpeg, int orientation) {
  return WithJpegSegment(jpeg, 0xE1, ExifApp1(OrientationTiff(orientation)));
}

// One APP2 ICC_PROFILE chunk, the first of one.
inline TagBytes WithJpegProfile(const TagBytes& jpeg, const TagBytes& profile) {
  TagBytes chunk{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
  return WithJpegSegment(jpeg, 0xE2, Concat(chunk, profile));
}

// A chunk right after the header chunk.
inline TagBytes WithPngChunk(TagBytes png, const std::string& type, const TagBytes& contents) {
  TagBytes chunk(type.begin(), type.end());
  chunk.reserve(12 + contents.size());
  chunk.insert(chunk.begin(), 4, 0);
  StoreNumber(chunk.data(), static_cast<std::uint32_t>(contents.size()));
  chunk.insert(chunk.end(), contents.begin(), contents.end());
  PutNumber(chunk, static_cast<std::uint32_t>(crc32_z(0, chunk.data() + 4, contents.size() + 4)), 4,
            true);
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  return png;
}

// The file without its chunks of the type.
inline TagBytes WithoutPngChunk(const TagBytes& png, const char* type) {
  TagBytes kept(png.begin(), png.begin() + 8);
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], type, 4) != 0)
      kept.insert(kept.end(), png.begin() + at, png.begin() + at + 12 + length);
    at += 12 + length;
  }
  return kept;
}

inline TagBytes WithPngOrientation(const TagBytes& png, int orientation) {
  return WithPngChunk(png, "eXIf", OrientationTiff(orientation, false));
}

inline TagBytes WithPngProfile(const TagBytes& png, const TagBytes& profile) {
  uLongf size = compressBound(profile.size());
  TagBytes packed(size);
  compress(packed.data(), &size, profile.data(), profile.size());
  packed.resize(size);
  return WithPngChunk(png, "iCCP", Concat({'t', 'e', 's', 't', 0, 0}, packed));
}

// A profile of the colour space ("RGB ", "GRAY", "CMYK") with a sound header
// and one tag of bytes that tell profiles apart.
inline TagBytes TestProfile(const char* space, std::uint8_t mark = 7) {
  TagBytes p(128, 0);
  const auto put = [&p](std::size_t at, const char* text) { std::memcpy(&p[at], text, 4); };
  p[8] = 4;  // version 4.2
  p[9] = 0x20;
  put(12, "mntr");
  put(16, space);
  put(20, "XYZ ");
  put(36, "acsp");
  // The D50 white of the connection space.
  const std::uint32_t white[3] = {0x0000F6D6, 0x00010000, 0x0000D32D};
  for (int k = 0; k < 3; ++k) {
    TagBytes n;
    PutNumber(n, white[k], 4, true);
    std::memcpy(&p[68 + 4 * k], n.data(), 4);
  }
  PutNumber(p, 1, 4, true);  // one tag: 'cprt' as text
  p.insert(p.end(), {'c', 'p', 'r', 't'});
  PutNumber(p, 144, 4, true);
  PutNumber(p, 12, 4, true);
  p.insert(p.end(), {'t', 'e', 'x', 't', 0, 0, 0, 0, 'S', 'w', mark, 0});
  TagBytes size;
  PutNumber(size, static_cast<std::uint32_t>(p.size()), 4, true);
  std::memcpy(p.data(), size.data(), 4);
  return p;
}
