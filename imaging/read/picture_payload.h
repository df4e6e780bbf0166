// The stored picture payload the window carries: a one-byte length N, N bytes
// of graphic class name, then the class's own data. The one class that stores
// anything, the JPEG class ("TJPEGImage"), stores a 32-bit little-endian length
// L and then L bytes of stream. Running short is "Stream read error"
// (EReadError). Bytes in, names and spans out: nothing is decoded here.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "imaging/read/byte_reader.h"

inline constexpr char kJpegClassName[] = "TJPEGImage";

// Reads the class name; the reader is then at the class's own data.
std::string ReadPayloadClassName(ByteReader& reader);

// Reads the JPEG class's own data and returns its stream (empty when L = 0);
// a negative L is "Stream read error".
std::span<const std::uint8_t> ReadJpegStream(ByteReader& reader);

struct ParsedPayload {
  std::string className;
  std::span<const std::uint8_t> stream;  // only for the JPEG class; empty for any other
};

// The class name and, for the JPEG class, its stream.
ParsedPayload ParsePicturePayload(std::span<const std::uint8_t> payload);
