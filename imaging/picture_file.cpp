/*
 * Tells the format from the first bytes, hands the stream to a JPEG or PNG decoder, and turns that
 * decoder's 3-byte lines into the caller's Colour rows. Both constructors go through Open, which
 * leaves exactly one of jpeg_ and png_ set and settles the size and the byte budget. Then come
 * ScaleDown if wanted, Start, ReadRows and Finish, or ReadRect in place of the last three.
 * started_ bars scaling and ReadRect once decoding has begun, and nextRow_ carries the position
 * between ReadRows calls.
 */
#include "picture_file.h"

#include <algorithm>
#include <initializer_list>

#include "imaging/byte_stream.h"
#include "imaging/exception.h"
#include "imaging/jpeg_decoder.h"
#include "imaging/png_decoder.h"

namespace {

// How far a stream may run before it is given up as endless: this much for
// whatever comes before the picture's size (markers, metadata), and then as
// many bytes again per pixel as any sound JPEG or PNG of it needs (sixteen:
// twice 16-bit RGBA before compression).
constexpr std::uint64_t kBytesBeforeSize = 64u << 20;
constexpr std::uint64_t kBytesPerPixel = 16;

void CheckSize(std::int64_t width, std::int64_t height, std::int64_t maxPixels) {
  // The sides arrive as int and are multiplied in 64 bits, so the product cannot overflow. A
  // picture exactly at the limit passes.
  if (width * height > maxPixels) {
    throw Exception("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is over the limit of " + std::to_string(maxPixels / 1'000'000) +
                    " megapixels");
  }
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Runs a step of the JPEG decoder, giving its errors the library's words.
template <class Step>
auto JpegStep(const Step& step) {
  try {
    // Returning the call directly lets the same wrapper serve steps that give a value and steps
    // that return void.
    return step();
  } catch (const EJPEG& e) {
    throw Exception(e.LibraryText() + " (" + e.Message() + ")");
  }
}

}  // namespace

PictureReader::PictureReader(const std::string& path, const PictureLimits& limits)
    : stream_(std::make_unique<ByteStream>(path)) {
  Open(limits);
}

PictureReader::PictureReader(std::span<const std::uint8_t> bytes, const PictureLimits& limits)
    : stream_(std::make_unique<ByteStream>(bytes)) {
  Open(limits);
}

// Defaulted here because unique_ptr needs the complete decoder types. The decoders are destroyed
// before the stream they read, since stream_ is declared first.
PictureReader::~PictureReader() = default;

void PictureReader::Open(const PictureLimits& limits) {
  stream_->SetBudget(kBytesBeforeSize);
  const std::span<const std::uint8_t> first = stream_->Peek(8);
  // Must come before the format tests: a failed read gives Peek fewer bytes, and an unreadable
  // file would otherwise be reported as empty.
  if (!stream_->Failure().empty()) throw Exception(stream_->Failure());
  if (StartsWith(first, {0xFF, 0xD8})) {
    jpeg_ = JpegStep([&] { return std::make_unique<JpegFileDecoder>(*stream_, limits.maxScans); });
    width_ = jpeg_->Width();
    height_ = jpeg_->Height();
  } else if (StartsWith(first, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
    png_ = std::make_unique<PngFileDecoder>(*stream_);
    width_ = png_->Width();
    height_ = png_->Height();
  } else if (first.empty()) {
    throw Exception("empty file, not a picture");
  } else {
    throw Exception("unknown format, neither JPEG nor PNG");
  }
  CheckSize(width_, height_, limits.maxPixels);
  const auto pixels = static_cast<std::uint64_t>(width_) * static_cast<std::uint64_t>(height_);
  // The budget is a total from the stream's first byte, so what is already consumed is added. A
  // 1000 x 1000 picture gets 16,000,000 bytes plus 64 MiB beyond that point.
  stream_->SetBudget(stream_->Consumed() + kBytesBeforeSize + kBytesPerPixel * pixels);
}

bool PictureReader::ScaleDown(int denominator) {
  if (!jpeg_ || started_) return false;
  JpegStep([&] { jpeg_->ScaleDown(denominator); });
  width_ = jpeg_->Width();
  height_ = jpeg_->Height();
  return true;
}

void PictureReader::Start() {
  if (started_) return;
  if (jpeg_) JpegStep([&] { jpeg_->Start(); });
  if (png_) png_->Start();
  started_ = true;
}

void PictureReader::ReadRows(Colour* to, std::ptrdiff_t stride, int count) {
  Start();
  // With 10 rows in the picture, three calls for 4 rows write 4, 4 and 2; the rest of the last
  // buffer stays untouched.
  for (int k = 0; k < count && nextRow_ < height_; ++k, ++nextRow_, to += stride) {
    const std::uint8_t* rgb =
        jpeg_ ? JpegStep([&] { return jpeg_->ReadLine(); }) : png_->ReadLine();
    for (int x = 0; x < width_; ++x, rgb += 3) to[x] = RgbColour(rgb[0], rgb[1], rgb[2]);
  }
}

void PictureReader::ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride) {
  if (rect.Empty() || started_) return;
  // Set by hand because Start() is bypassed here; a second ReadRect then returns without writing.
  started_ = true;
  if (png_) {
    png_->Start(rect.y1);
    // Lines are handed out strictly in order, so those above y0 must be fetched and dropped. Both
    // y1 and x1 are inclusive.
    for (int y = 0; y <= rect.y1; ++y) {
      const std::uint8_t* rgb = png_->ReadLine();
      if (y < rect.y0) continue;
      Colour* row = to + y * stride;
      for (int x = rect.x0; x <= rect.x1; ++x)
        row[x] = RgbColour(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
    }
    return;
  }
  JpegStep([&] {
    jpeg_->Start();
    jpeg_->CropColumns(rect.x0, rect.x1);
    jpeg_->SkipLines(rect.y0);
  });
  const int start = jpeg_->LineStart();
  for (int y = rect.y0; y <= rect.y1; ++y) {
    // The cropped line may begin left of the rectangle: with LineStart() at 16 and x0 at 21, the
    // first 15 bytes are stepped over.
    const std::uint8_t* rgb = JpegStep([&] { return jpeg_->ReadLine(); }) + 3 * (rect.x0 - start);
    Colour* row = to + y * stride;
    for (int x = rect.x0; x <= rect.x1; ++x, rgb += 3) row[x] = RgbColour(rgb[0], rgb[1], rgb[2]);
  }
}

void PictureReader::Finish() {
  if (jpeg_) JpegStep([&] { jpeg_->Finish(); });
}

namespace {

RasterPicture ReadWhole(PictureReader& reader) {
  reader.Start();
  RasterSurface surface(reader.Width(), reader.Height());
  reader.ReadRows(surface.Pixels().data(), reader.Width(), reader.Height());
  reader.Finish();
  return RasterPicture(std::move(surface));
}

}  // namespace

RasterPicture ReadPictureBytes(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
  PictureReader reader(bytes, limits);
  return ReadWhole(reader);
}

RasterPicture ReadPictureFile(const std::string& path, const PictureLimits& limits) {
  PictureReader reader(path, limits);
  return ReadWhole(reader);
}
