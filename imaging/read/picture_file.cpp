/*
 * Opens a picture from a path, from memory or from an open descriptor, picks a decoder by the
 * first bytes, and gives out pixels as rows, as one rectangle or as repeated regions. Every
 * constructor ends in Open, which leaves exactly one of jpeg_, png_, tiff_ and whole_ set; later
 * methods branch on which it is. Start and ReadRect check the pixel limit before decoding, and
 * both set started_, so a reader serves either rows or one rectangle, and ScaleDown has to come
 * before them. ReadRegion stays outside that state and serves a TIFF only.
 */
#include "picture_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "imaging/exception.h"
#include "imaging/read/byte_stream.h"
#include "imaging/read/heif_decoder.h"
#include "imaging/read/icc_profile.h"
#include "imaging/read/jpeg_decoder.h"
#include "imaging/read/jxl_decoder.h"
#include "imaging/read/picture_source.h"
#include "imaging/read/png_decoder.h"
#include "imaging/read/tiff_decoder.h"
#include "imaging/read/webp_decoder.h"

namespace {

// How far a stream may run before it is given up as endless: this much for
// whatever comes before the picture's size (markers, metadata), and then as
// many bytes again per pixel as any sound JPEG or PNG of it needs (sixteen:
// twice 16-bit RGBA before compression).
constexpr std::uint64_t kBytesBeforeSize = 64u << 20;
constexpr std::uint64_t kBytesPerPixel = 16;
// A TIFF on a stream that cannot seek (a pipe), and any file its library
// decodes whole, is held in memory, up to this many bytes.
constexpr std::uint64_t kMaxHeldBytes = 1u << 30;

void CheckSides(std::int64_t width, std::int64_t height) {
  if (width > kMaxPictureSide || height > kMaxPictureSide) {
    throw Exception("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is over the limit of " + std::to_string(kMaxPictureSide) +
                    " pixels a side");
  }
}

// The limit as the user gave it: whole megapixels, or as many decimals as it has.
std::string Megapixels(std::int64_t pixels) {
  std::string text = std::to_string(pixels / 1'000'000);
  if (const std::int64_t rest = pixels % 1'000'000; rest != 0) {
    // Adding 1'000'000 keeps the leading zeros of the fraction. For 1'050'000 pixels the rest is
    // 50'000, which becomes "1050000", then "050000", then "05", and the text is "1.05". The rest
    // is not 0 here, so a digit other than 0 is always found.
    std::string fraction = std::to_string(1'000'000 + rest).substr(1);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text += "." + fraction;
  }
  return text;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

// Runs a step of the JPEG decoder, giving its errors the library's words.
template <class Step>
auto JpegStep(const Step& step) {
  try {
    return step();
  } catch (const EJPEG& e) {
    throw Exception(e.LibraryText() + " (" + e.Message() + ")");
  }
}

}  // namespace

std::int64_t LimitPixels(double megapixels) {
  // Written as a negated condition so that a NaN, which fails both comparisons, is refused too.
  // The upper bound keeps the product at 1e15 at most, well within 64 bits. A limit of 0.5 gives
  // 500'000 pixels.
  if (!(megapixels > 0 && megapixels <= kMostLimitMegapixels)) return 0;
  return std::llround(megapixels * 1e6);
}

PictureReader::PictureReader(const std::string& path, const PictureLimits& limits, PicturePage page)
    : limits_(limits), stream_(std::make_unique<ByteStream>(path)) {
  Open(page);
}

PictureReader::PictureReader(std::span<const std::uint8_t> bytes, const PictureLimits& limits,
                             PicturePage page)
    : limits_(limits), stream_(std::make_unique<ByteStream>(bytes)) {
  Open(page);
}

PictureReader::PictureReader(const PictureSource& source, const PictureLimits& limits,
                             PicturePage page)
    : limits_(limits), stream_(std::make_unique<ByteStream>(source.Descriptor())) {
  Open(page);
}

PictureReader::~PictureReader() = default;

void PictureReader::StopWhen(std::function<bool()> stopped) {
  stream_->StopWhen(stopped);
  if (jpeg_) jpeg_->StopWhen(stopped);
  // Moved from last: the stream and the JPEG decoder are handed the function first, and after the
  // move the parameter can no longer be relied on to hold it.
  stopped_ = std::move(stopped);
}

void PictureReader::Open(PicturePage page) {
  stream_->SetBudget(kBytesBeforeSize);
  // Peeked, not read, so whichever decoder is chosen below still gets the stream from its first
  // byte.
  const std::span<const std::uint8_t> first = stream_->Peek(16);
  if (!stream_->Failure().empty()) throw Exception(stream_->Failure());
  // The byte order mark comes first, then 42 for classic TIFF or 43 for BigTIFF in that order,
  // which makes four signatures.
  if (StartsWith(first, {'I', 'I', 42, 0}) || StartsWith(first, {'M', 'M', 0, 42}) ||
      StartsWith(first, {'I', 'I', 43, 0}) || StartsWith(first, {'M', 'M', 0, 43})) {
    OpenTiff(page);
    CheckSides(width_, height_);
    return;
  }
  if (page.page != 0 || page.directory != 0) {
    throw Exception("no page " + std::to_string(page.page) + ": only TIFF has pages");
  }
  // RIFF is a container for other formats as well, so bytes 8 to 11 must also say WEBP. The size
  // is tested first, because a short file gives fewer than 12 bytes to look at.
  const bool webp = StartsWith(first, {'R', 'I', 'F', 'F'}) && first.size() >= 12 &&
                    std::equal(first.begin() + 8, first.begin() + 12, "WEBP");
  if (webp || HeifFileDecoder::Sniff(first) || JxlFileDecoder::Sniff(first)) {
    const std::span<const std::uint8_t> file = HoldFile();
    if (webp) {
      whole_ = std::make_unique<WebpFileDecoder>(file);
    } else if (JxlFileDecoder::Sniff(file)) {
      whole_ = std::make_unique<JxlFileDecoder>(file);
    } else {
      whole_ = std::make_unique<HeifFileDecoder>(file);
    }
    width_ = whole_->Width();
    height_ = whole_->Height();
    CheckSides(width_, height_);
    return;
  }
  if (StartsWith(first, {0xFF, 0xD8})) {
    jpeg_ = JpegStep([&] { return std::make_unique<JpegFileDecoder>(*stream_, limits_.maxScans); });
    width_ = jpeg_->Width();
    height_ = jpeg_->Height();
  } else if (StartsWith(first, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) {
    png_ = std::make_unique<PngFileDecoder>(*stream_);
    width_ = png_->Width();
    height_ = png_->Height();
  } else if (first.empty()) {
    throw Exception("empty file, not a picture");
  } else {
    throw Exception("unknown format, not JPEG, PNG, TIFF, WebP, HEIF, AVIF nor JPEG XL");
  }
  CheckSides(width_, height_);
  // Until a read is asked for, nothing past the header is read; the budget
  // then grows with the pixels that read decodes.
  budgetBase_ = stream_->Consumed() + kBytesBeforeSize;
  stream_->SetBudget(budgetBase_);
}

void PictureReader::OpenTiff(PicturePage page) {
  page_ = page;
  const int p = page.page;
  const std::uint64_t d = page.directory;
  // A descriptor that seeks lets the library read the file where it lies, and bytes already in
  // memory are used in place. Only what is left, such as a pipe, is copied into held_.
  if (const int fd = stream_->SeekableDescriptor(); fd >= 0) {
    tiff_ = std::make_unique<TiffFileDecoder>(fd, p, kMaxPictureSide, d);
  } else if (!stream_->Memory().empty()) {
    tiff_ = std::make_unique<TiffFileDecoder>(stream_->Memory(), p, kMaxPictureSide, d);
  } else {
    tiff_ = std::make_unique<TiffFileDecoder>(HoldFile(), p, kMaxPictureSide, d);
  }
  width_ = tiff_->Width();
  height_ = tiff_->Height();
  // Carried only where the pixels are the file's own: alpha is laid over white.
  if (!tiff_->HasAlpha()) tiffProfile_ = tiff_->IccProfile();
  // Pixels come out as RGB whatever the file stores, so a profile for another colour space would
  // not describe them.
  if (!IsRgbIccProfile(tiffProfile_)) tiffProfile_.clear();
}

TiffLevels PictureReader::Levels() {
  if (tiff_) return tiff_->Levels();
  TiffLevels one;
  one.slide.levels.push_back(SlideLevel{width_, height_, 1, width_, height_});
  one.directories.push_back(0);
  return one;
}

std::span<const std::uint8_t> PictureReader::HoldFile() {
  if (!stream_->Memory().empty()) return stream_->Memory();
  stream_->SetBudget(kMaxHeldBytes);
  std::uint8_t chunk[1 << 16];
  // Read gives 0 at the end and on a failure alike, so the failure is looked at after the loop;
  // without that a cut-off file would pass for a whole one. The view returned points into held_,
  // which must not change while a decoder uses it.
  for (std::size_t got; (got = stream_->Read(chunk, sizeof chunk)) > 0;) {
    held_.insert(held_.end(), chunk, chunk + got);
  }
  if (!stream_->Failure().empty()) throw Exception(stream_->Failure());
  return held_;
}

void PictureReader::DecodeWhole() {
  // Widened before multiplying: two sides at the limit of 2^24 give 2^48 pixels, far beyond an
  // int.
  decoded_.resize(static_cast<std::size_t>(width_) * height_);
  whole_->Decode(decoded_.data(), width_);
}

void PictureReader::CheckDecoded(std::int64_t pixels) const {
  if (pixels > limits_.maxPixels) {
    throw Exception("reading it decodes " + std::to_string(pixels) +
                    " pixels of TIFF tiles or strips, over the limit of " +
                    Megapixels(limits_.maxPixels) + " megapixels");
  }
}

int PictureReader::RegionGrainWidth() const { return tiff_ ? tiff_->ChunkWidth() : width_; }
int PictureReader::RegionGrainHeight() const { return tiff_ ? tiff_->ChunkHeight() : height_; }

// For a reader whose ReadsByRegion() is true, as tiff_ is used directly. It changes no member of
// the reader, so calls on several threads share only the decoder. The limit is weighed for each
// call by itself: two regions that decode 60 megapixels each both pass a limit of 100.
void PictureReader::ReadRegion(const PixelRegion& to) {
  if (to.rect.Empty()) return;
  CheckDecoded(tiff_->DecodedPixels(to.rect));
  tiff_->ReadRect(to.rect, to.pixels, to.stride, true);
}

bool PictureReader::DecodesWhole() const {
  if (tiff_) return false;
  if (whole_) return true;
  // Open throws unless it sets a decoder, so with tiff_ and whole_ ruled out, a null jpeg_ means
  // that png_ is set. Orientation and IccProfile rely on the same rule.
  return jpeg_ ? jpeg_->SeveralScans() : png_->Interlaced();
}

std::int64_t PictureReader::PixelsToDecode(int lastRow) const {
  // The library's reduced decode passes every row of the whole picture, at
  // its whole width, through its transform, whatever the last row shown.
  if (reduced_) return std::int64_t{wholeWidth_} * wholeHeight_;
  // For a 4000 x 3000 baseline JPEG and lastRow 999 this is 1000 rows, so 4'000'000 pixels; a
  // progressive one counts all 3000 rows, 12'000'000 pixels. A negative lastRow, or one past the
  // end, means every row.
  const int rows = lastRow < 0 || lastRow >= height_ || DecodesWhole() ? height_ : lastRow + 1;
  if (tiff_) return tiff_->DecodedPixels(PictureRect{0, 0, width_ - 1, rows - 1});
  return std::int64_t{width_} * rows;
}

void PictureReader::CheckLimit(int lastRow) const {
  const std::int64_t pixels = PixelsToDecode(lastRow);
  if (pixels <= limits_.maxPixels) return;
  const std::string size = reduced_
                               ? std::to_string(wholeWidth_) + " x " + std::to_string(wholeHeight_)
                               : std::to_string(width_) + " x " + std::to_string(height_);
  const std::string over = std::to_string(pixels) + " pixels to decode, over the limit of " +
                           Megapixels(limits_.maxPixels) + " megapixels";
  // The message depends on whether asking for fewer rows could help: it cannot for a format read
  // whole, nor for a reduced JPEG; only the last message names the rows asked for.
  if (DecodesWhole()) {
    const std::string format = whole_  ? whole_->FormatName()
                               : jpeg_ ? "a progressive JPEG"
                                       : "an interlaced PNG";
    throw Exception("the " + size + " picture is " + format + ", read whole: " + over);
  }
  if (reduced_ || lastRow < 0 || lastRow >= height_) {
    throw Exception("the " + size + " picture read whole is " + over);
  }
  throw Exception("rows 0 to " + std::to_string(lastRow) + " of the " + size +
                  " picture (every row down to the lowest one read) are " + over);
}

void PictureReader::Allow(int lastRow) {
  // Checked first, so a read over the limit throws before the stream may run further. A read of
  // 100'000 pixels then adds 1'600'000 bytes to budgetBase_.
  CheckLimit(lastRow);
  stream_->SetBudget(budgetBase_ +
                     kBytesPerPixel * static_cast<std::uint64_t>(PixelsToDecode(lastRow)));
}

int PictureReader::Orientation() const {
  if (tiff_) return tiff_->Orientation();
  if (whole_) return whole_->Orientation();
  return jpeg_ ? jpeg_->Orientation() : png_->Orientation();
}

const std::vector<std::uint8_t>& PictureReader::IccProfile() const {
  if (tiff_) return tiffProfile_;
  if (whole_) return whole_->IccProfile();
  return jpeg_ ? jpeg_->IccProfile() : png_->IccProfile();
}

bool PictureReader::ScaleDown(int denominator) {
  if (!jpeg_ || started_) return false;
  JpegStep([&] { jpeg_->ScaleDown(denominator); });
  // Only the first call saves the full size. A second one would find the reduced size in width_
  // and height_, and the limit would then count too few pixels.
  if (!reduced_) {
    wholeWidth_ = width_;
    wholeHeight_ = height_;
    reduced_ = true;
  }
  width_ = jpeg_->Width();
  height_ = jpeg_->Height();
  return true;
}

void PictureReader::Start(int lastRow) {
  // Lets ReadRows call Start() each time without widening an earlier, shorter start: after
  // Start(99), rows stop at row 99. ReadRect sets started_ but leaves lastRow_ at -1, so ReadRows
  // gives no rows after it.
  if (started_) return;
  Allow(lastRow);
  lastRow_ = lastRow < 0 || lastRow >= height_ ? height_ - 1 : lastRow;
  if (jpeg_) JpegStep([&] { jpeg_->Start(); });
  if (png_) png_->Start(lastRow_);
  if (whole_) DecodeWhole();
  started_ = true;
}

void PictureReader::ReadRows(Colour* to, std::ptrdiff_t stride, int count) {
  Start();
  if (tiff_) {
    // A band of whole tiles or strips at a time, handed out row by row.
    const int grain = tiff_->ChunkHeight();
    for (int k = 0; k < count && nextRow_ <= lastRow_; ++k, ++nextRow_, to += stride) {
      if (band_.empty() || nextRow_ >= bandTop_ + grain) {
        if (stopped_ && stopped_()) throw Exception("stopped");
        // Rounded down to the start of a tile or strip row, so that each is decoded once for the
        // whole pass. With a grain of 64, row 130 gives a band from row 128 to 191, or to 149 when
        // the picture is 150 rows high.
        bandTop_ = nextRow_ - nextRow_ % grain;
        const PictureRect band{0, bandTop_, width_ - 1, std::min(height_, bandTop_ + grain) - 1};
        band_.resize(static_cast<std::size_t>(width_) * grain);
        tiff_->ReadRect(band, band_.data(), width_, false);
      }
      std::copy_n(band_.data() + static_cast<std::ptrdiff_t>(nextRow_ - bandTop_) * width_, width_,
                  to);
    }
    return;
  }
  if (whole_) {
    for (int k = 0; k < count && nextRow_ <= lastRow_; ++k, ++nextRow_, to += stride) {
      std::copy_n(decoded_.data() + static_cast<std::ptrdiff_t>(nextRow_) * width_, width_, to);
    }
    return;
  }
  for (int k = 0; k < count && nextRow_ <= lastRow_; ++k, ++nextRow_, to += stride) {
    const std::uint8_t* rgb =
        jpeg_ ? JpegStep([&] { return jpeg_->ReadLine(); }) : png_->ReadLine();
    for (int x = 0; x < width_; ++x, rgb += 3) to[x] = RgbColour(rgb[0], rgb[1], rgb[2]);
  }
}

void PictureReader::ReadRect(const PixelRegion& to) {
  const PictureRect& rect = to.rect;
  if (rect.Empty() || started_) return;
  // Set before anything is read, so one reader gives one rectangle. After Start, or after an
  // earlier ReadRect, the call returns with the caller's pixels untouched.
  started_ = true;
  if (tiff_) {
    CheckDecoded(tiff_->DecodedPixels(rect));
    tiff_->ReadRect(rect, to.pixels, to.stride, false);
    return;
  }
  Allow(rect.y1);
  if (whole_) {
    DecodeWhole();
    for (int y = rect.y0; y <= rect.y1; ++y) {
      std::copy_n(decoded_.data() + static_cast<std::ptrdiff_t>(y) * width_ + rect.x0,
                  rect.x1 - rect.x0 + 1, to.At(rect.x0, y));
    }
    return;
  }
  if (png_) {
    png_->Start(rect.y1);
    // Starts at row 0, not at rect.y0, because a PNG row may be filtered against the one above it;
    // the rows before the rectangle are decoded and dropped.
    for (int y = 0; y <= rect.y1; ++y) {
      const std::uint8_t* rgb = png_->ReadLine() + 3 * rect.x0;
      if (y < rect.y0) continue;
      Colour* row = to.At(rect.x0, y);
      for (int x = rect.x0; x <= rect.x1; ++x, rgb += 3) *row++ = RgbColour(rgb[0], rgb[1], rgb[2]);
    }
    return;
  }
  JpegStep([&] {
    jpeg_->Start();
    jpeg_->CropColumns(rect.x0, rect.x1);
    jpeg_->SkipLines(rect.y0);
  });
  // The crop may begin left of rect.x0, at the edge of a block, so the lines start at this column.
  // With rect.x0 at 100 and a start of 96, the first wanted pixel lies 12 bytes into the line.
  const int start = jpeg_->LineStart();
  for (int y = rect.y0; y <= rect.y1; ++y) {
    const std::uint8_t* rgb = JpegStep([&] { return jpeg_->ReadLine(); }) + 3 * (rect.x0 - start);
    Colour* row = to.At(rect.x0, y);
    for (int x = rect.x0; x <= rect.x1; ++x, rgb += 3) *row++ = RgbColour(rgb[0], rgb[1], rgb[2]);
  }
}

void PictureReader::Finish() {
  // Only a JPEG has anything checked here; for the other formats the call does nothing.
  if (jpeg_) JpegStep([&] { jpeg_->Finish(); });
}

namespace {

RasterPicture ReadWhole(PictureReader& reader) {
  reader.Start();
  RasterSurface surface(reader.Width(), reader.Height());
  reader.ReadRows(surface.Pixels().data(), reader.Width(), reader.Height());
  // Comes before the picture is returned, so a JPEG whose remainder fails its check throws instead
  // of giving a picture.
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
