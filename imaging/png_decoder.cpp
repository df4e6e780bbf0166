#include "png_decoder.h"

#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "byte_stream.h"
#include "exception.h"

namespace {

// libpng reads from a stdio stream; this one reads the ByteStream.
ssize_t ReadCookie(void* cookie, char* to, std::size_t size) {
  auto& stream = *static_cast<ByteStream*>(cookie);
  const std::size_t got = stream.Read(reinterpret_cast<std::uint8_t*>(to), size);
  return got == 0 && !stream.Failure().empty() ? -1 : static_cast<ssize_t>(got);
}

}  // namespace

struct PngFileDecoder::State {
  explicit State(ByteStream& s) : stream(s) { image.version = PNG_IMAGE_VERSION; }
  ~State() {
    png_image_free(&image);
    if (file != nullptr) std::fclose(file);
  }
  [[noreturn]] void Fail() const {
    if (!stream.Failure().empty()) throw Exception(stream.Failure());
    throw Exception(std::string("corrupt or truncated PNG data (") + image.message + ")");
  }

  ByteStream& stream;
  std::FILE* file = nullptr;
  png_image image{};
  std::vector<std::uint8_t> rgb;
  std::size_t nextRow = 0;
};

PngFileDecoder::PngFileDecoder(ByteStream& stream) : state_(new State(stream)) {
  state_->file = fopencookie(&stream, "r", cookie_io_functions_t{ReadCookie, nullptr, nullptr, nullptr});
  if (state_->file == nullptr) throw Exception("out of memory");
  if (!png_image_begin_read_from_stdio(&state_->image, state_->file)) state_->Fail();
}

PngFileDecoder::~PngFileDecoder() = default;

int PngFileDecoder::Width() const { return static_cast<int>(state_->image.width); }
int PngFileDecoder::Height() const { return static_cast<int>(state_->image.height); }

void PngFileDecoder::Start() {
  png_image& image = state_->image;
  image.format = PNG_FORMAT_RGB;
  // Sixteen-bit samples without gamma information are taken as sRGB, like
  // eight-bit ones, so they scale down plainly instead of being re-encoded.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // Without a background colour, transparency is laid over what the buffer
  // holds: white.
  state_->rgb.assign(PNG_IMAGE_SIZE(image), 0xFF);
  if (!png_image_finish_read(&image, nullptr, state_->rgb.data(), 0, nullptr)) state_->Fail();
}

const std::uint8_t* PngFileDecoder::ReadLine() {
  return state_->rgb.data() + state_->nextRow++ * PNG_IMAGE_ROW_STRIDE(state_->image);
}
