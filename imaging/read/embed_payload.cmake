# Writes a C++ source holding a picture payload: the class name's length, the
# class name "TJPEGImage", the stream's length (32-bit little-endian) and the
# stream read from INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -P embed_payload.cmake
set(name "TJPEGImage")
string(LENGTH "${name}" nameLength)
string(HEX "${name}" nameHex)
file(READ "${INPUT}" streamHex HEX)
string(LENGTH "${streamHex}" digits)
math(EXPR length "${digits} / 2")
set(lengthBytes "")
foreach(shift 0 8 16 24)
  math(EXPR byte "(${length} >> ${shift}) & 255")
  string(APPEND lengthBytes "${byte},")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," nameBytes "${nameHex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," streamBytes "${streamHex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" streamBytes "${streamBytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <cstdint>
extern const std::uint8_t kCarriedPicturePayload[] = {
${nameLength},
${nameBytes}
${lengthBytes}
${streamBytes}
};
extern const std::size_t kCarriedPicturePayloadSize = sizeof kCarriedPicturePayload;
")
