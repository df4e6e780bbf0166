#include "png_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "big_endian.h"
#include "byte_stream.h"
#include "exception.h"
#include "png_metadata.h"
#include "png_twin.h"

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
  // An interlaced picture is read as its non-interlaced twin (png_twin.h),
  // made at Start; until then its size comes from its header.
  bool deferred = false;  // the header read here, libpng not begun yet
  bool interlaced = false;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> twin;
  png_image image{};
  std::vector<std::uint8_t> rgb;
  std::size_t nextRow = 0;
  PngMetadata metadata;
};

PngFileDecoder::PngFileDecoder(ByteStream& stream) : state_(new State(stream)) {
  // A sound header is read here and the rest left for Start, which may read
  // only the first rows; anything else goes to libpng at once, for its words.
  const std::span<const std::uint8_t> head = stream.Peek(33);
  if (head.size() == 33 && std::memcmp(head.data() + 12, "IHDR", 4) == 0 &&
      crc32_z(0, head.data() + 12, 17) == LoadBigEndian32(head.data() + 29)) {
    const auto number = [&](int at) {
      return static_cast<int>(
          std::min<std::uint32_t>(LoadBigEndian32(head.data() + at), 0x7FFFFFFF));
    };
    state_->deferred = true;
    state_->interlaced = PngInterlaced(head);
    state_->width = number(16);
    state_->height = number(20);
    state_->metadata = PeekPngMetadata(stream);
    return;
  }
  BeginFromStream();
}

void PngFileDecoder::BeginFromStream() {
  state_->file = fopencookie(&state_->stream, "r",
                             cookie_io_functions_t{ReadCookie, nullptr, nullptr, nullptr});
  if (state_->file == nullptr) throw Exception("out of memory");
  if (!png_image_begin_read_from_stdio(&state_->image, state_->file)) state_->Fail();
}

PngFileDecoder::~PngFileDecoder() = default;

int PngFileDecoder::Width() const {
  return state_->deferred ? state_->width : static_cast<int>(state_->image.width);
}
int PngFileDecoder::Height() const {
  return state_->deferred ? state_->height : static_cast<int>(state_->image.height);
}

void PngFileDecoder::Start(int lastRow) {
  png_image& image = state_->image;
  const bool firstRows = lastRow >= 0 && lastRow < state_->height - 1;
  if (!state_->deferred) {
    // Begun at construction.
  } else if (!state_->interlaced && firstRows) {
    ByteStream& stream = state_->stream;
    state_->twin = FirstRowsTwin(
        [&stream](std::uint8_t* to, std::size_t count) {
          const std::size_t got = stream.Read(to, count);
          if (got == 0 && !stream.Failure().empty()) throw Exception(stream.Failure());
          return got;
        },
        lastRow + 1);
    if (!png_image_begin_read_from_memory(&image, state_->twin.data(), state_->twin.size())) {
      state_->Fail();
    }
  } else if (!state_->interlaced) {
    BeginFromStream();
  } else {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = state_->stream.Read(chunk, sizeof chunk)) > 0;) {
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (!state_->stream.Failure().empty()) throw Exception(state_->stream.Failure());
    state_->twin = NonInterlacedTwin(bytes);
    if (!png_image_begin_read_from_memory(&image, state_->twin.data(), state_->twin.size())) {
      state_->Fail();
    }
  }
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

int PngFileDecoder::Orientation() const { return state_->metadata.orientation; }

const std::vector<std::uint8_t>& PngFileDecoder::IccProfile() const {
  return state_->metadata.iccProfile;
}
