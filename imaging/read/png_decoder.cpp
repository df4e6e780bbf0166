#include "png_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <png.h>
#include <zlib.h>

#include "byte_stream.h"
#include "imaging/big_endian.h"
#include "imaging/exception.h"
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
  std::size_t stride = 0;  // bytes from one of its rows to the next
  std::size_t nextRow = 0;
  PngMetadata metadata;
  // A non-interlaced picture with a sound header is read a band of rows at a
  // time: `rgb` holds the band, from row bandTop on, of rows 0 .. lastRow.
  std::unique_ptr<PngRowReader> rows;
  int bandTop = 0;
  int bandRows = 0;
  int lastRow = -1;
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

namespace {

// The pixels of a band of rows decoded at once, in bytes of RGB: big enough
// that a band's own cost (a small twin handed to libpng) is lost in its
// rows' work, small enough to stay in the caches' reach.
constexpr std::size_t kBandBytes = 4u << 20;

// What libpng's reader takes in one go: a million columns and rows (its
// build's user limits, which the simplified reader cannot raise) and 4 GiB of
// output, counted over the whole stride of the rows it writes.
bool WithinLibpng(std::int64_t width, std::int64_t rows) {
  return width <= PNG_USER_WIDTH_MAX && rows <= PNG_USER_HEIGHT_MAX &&
         3 * width * rows <= std::int64_t{0xFFFFFFFF};
}

// The file's bytes for the twins, a failure to read them thrown.
NextBytes FileBytes(ByteStream& stream) {
  return [&stream](std::uint8_t* to, std::size_t count) {
    const std::size_t got = stream.Read(to, count);
    if (got == 0 && !stream.Failure().empty()) throw Exception(stream.Failure());
    return got;
  };
}

// 8-bit RGB out, set before the caller sizes the rows by it.
void WantRgb(png_image& image) {
  image.format = PNG_FORMAT_RGB;
  // Sixteen-bit samples without gamma information are taken as sRGB, like
  // eight-bit ones, so they scale down plainly instead of being re-encoded.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
}

// Decodes a begun picture to rows `stride` bytes apart (0: its width); false
// on a failure, which the image's message names.
bool FinishRead(png_image& image, std::uint8_t* to, std::ptrdiff_t stride) {
  // Without a background colour, transparency is laid over what the buffer
  // holds: white.
  return png_image_finish_read(&image, nullptr, to, static_cast<png_int_32>(stride), nullptr) != 0;
}

}  // namespace

void PngFileDecoder::CheckLibpngBounds(int rows) const {
  // An interlaced picture goes to libpng's reader whole, so its bounds hold;
  // told here before anything is read, not once libpng has the header.
  const std::int64_t width = state_->width;
  if (WithinLibpng(width, rows)) return;
  throw Exception("the interlaced " + std::to_string(width) + " x " +
                  std::to_string(state_->height) + " PNG is more than libpng reads at once (" +
                  std::to_string(PNG_USER_WIDTH_MAX) + " pixels a side, 4 GiB of RGB)");
}

// The rows of a band are decoded a tile at a time, each tile a picture of
// its own (png_twin.h) of at most what libpng's reader takes at once, that
// writes its place in the band.
void PngFileDecoder::DecodeBand(int count) {
  State& s = *state_;
  s.rows->Next(count);
  const FirstRows& band = s.rows->Rows();
  const int width = s.width;
  s.rgb.assign(s.stride * static_cast<std::size_t>(count), 0xFF);
  const int tileColumns = PNG_USER_WIDTH_MAX / 8 * 8;
  for (int x0 = 0; x0 < width; x0 += tileColumns) {
    const int w = std::min(tileColumns, width - x0);
    const std::vector<std::uint8_t> twin = TileTwin(band, x0, 0, w, count);
    png_image tile{};
    tile.version = PNG_IMAGE_VERSION;
    struct Freed {
      png_image& image;
      ~Freed() { png_image_free(&image); }
    } freed{tile};
    std::uint8_t* to = s.rgb.data() + std::size_t{3} * static_cast<std::size_t>(x0);
    const bool begun = png_image_begin_read_from_memory(&tile, twin.data(), twin.size()) != 0;
    if (begun) WantRgb(tile);
    if (!begun || !FinishRead(tile, to, static_cast<std::ptrdiff_t>(s.stride))) {
      throw Exception(std::string("corrupt or truncated PNG data (") + tile.message + ")");
    }
  }
  s.bandRows = count;
}

bool PngFileDecoder::Interlaced() const { return !state_->deferred || state_->interlaced; }

void PngFileDecoder::Start(int lastRow) {
  png_image& image = state_->image;
  const bool firstRows = lastRow >= 0 && lastRow < state_->height - 1;
  if (!state_->deferred) {
    // Begun at construction.
  } else if (!state_->interlaced) {
    // Nothing is decoded, and nothing allocated for the rows, before they come.
    state_->rows = std::make_unique<PngRowReader>(FileBytes(state_->stream));
    state_->stride = std::size_t{3} * static_cast<std::size_t>(state_->width);
    state_->lastRow = firstRows ? lastRow : state_->height - 1;
    return;
  } else {
    CheckLibpngBounds(state_->height);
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
  WantRgb(image);
  state_->stride = PNG_IMAGE_ROW_STRIDE(image);
  state_->rgb.assign(PNG_IMAGE_SIZE(image), 0xFF);
  if (!FinishRead(image, state_->rgb.data(), 0)) state_->Fail();
}

const std::uint8_t* PngFileDecoder::ReadLine() {
  State& s = *state_;
  if (!s.rows) return s.rgb.data() + s.nextRow++ * s.stride;
  const int y = static_cast<int>(s.nextRow++);
  if (y >= s.bandTop + s.bandRows) {
    s.bandTop = y;
    // Whole rows of about kBandBytes of pixels, at least one, and no more
    // than libpng's reader takes at once.
    const std::int64_t most = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(kBandBytes / s.stride), 1, PNG_USER_HEIGHT_MAX);
    DecodeBand(static_cast<int>(std::min<std::int64_t>(most, s.lastRow - y + 1)));
    if (y + s.bandRows > s.lastRow && s.lastRow == s.height - 1) s.rows->Finish();
  }
  return s.rgb.data() + static_cast<std::size_t>(y - s.bandTop) * s.stride;
}

int PngFileDecoder::Orientation() const { return state_->metadata.orientation; }

const std::vector<std::uint8_t>& PngFileDecoder::IccProfile() const {
  return state_->metadata.iccProfile;
}
