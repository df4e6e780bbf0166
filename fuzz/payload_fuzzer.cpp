// libFuzzer target: a stored picture payload parsed and, when it holds a JPEG
// small enough to be quick, decoded with the window's settings.
#include <cstddef>
#include <cstdint>

#include "imaging/exception.h"
#include "imaging/read/jpeg_decoder.h"
#include "imaging/read/picture_payload.h"

namespace {

class DiscardingSink final : public JpegSink {
 public:
  void Begin(int width, int height) override {
    if (static_cast<std::int64_t>(width) * height > 4'000'000) throw Exception("too large");
  }
  void Line(int, const std::uint8_t*) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ParsedPayload payload = ParsePicturePayload({data, size});
    if (!payload.stream.empty()) {
      ReadJpegHeader(payload.stream);
      DiscardingSink sink;
      DecodeJpeg(payload.stream, sink);
    }
  } catch (const Exception&) {
  }
  return 0;
}
