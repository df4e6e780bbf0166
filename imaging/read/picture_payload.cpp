/*
 * Takes a payload apart front to back through one ByteReader, whose position carries over, so the
 * name must be read before the stream.
 */
#include "imaging/read/picture_payload.h"

#include "imaging/exception.h"

std::string ReadPayloadClassName(ByteReader& reader) {
  const std::uint8_t length = reader.Byte();
  const auto name = reader.Take(length);
  return std::string(name.begin(), name.end());
}

std::span<const std::uint8_t> ReadJpegStream(ByteReader& reader) {
  const std::int32_t length = reader.Int32();
  // Checked before the cast, which would turn -1 into a huge count.
  if (length < 0) throw EReadError("Stream read error");
  return reader.Take(static_cast<std::size_t>(length));
}

ParsedPayload ParsePicturePayload(std::span<const std::uint8_t> payload) {
  ByteReader reader(payload);
  ParsedPayload parsed;
  parsed.className = ReadPayloadClassName(reader);
  if (parsed.className == kJpegClassName) parsed.stream = ReadJpegStream(reader);
  return parsed;
}
