// libFuzzer target: the picture-file reader on a JPEG XL (bare codestream or container,
// orientation, ICC profile, 16-bit), through whole_file_fuzz.h.
#include "whole_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWholeFile(data, size);
  return 0;
}
