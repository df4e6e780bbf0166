#include "picture_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <initializer_list>

#include <sys/stat.h>

#include "imaging/exception.h"
#include "imaging/read/byte_stream.h"
#include "imaging/read/heif_decoder.h"
#include "imaging/read/icc_profile.h"
#include "imaging/read/jpeg_decoder.h"
#include "imaging/read/jxl_decoder.h"
#include "imaging/read/openslide_decoder.h"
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

std::optional<PictureBackend> ReadPictureBackend(const std::string& name) {
  if (name == "auto") return PictureBackend::Auto;
  if (name == "tiff") return PictureBackend::Tiff;
  if (name == "openslide") return PictureBackend::OpenSlide;
  return std::nullopt;
}

std::int64_t LimitPixels(double megapixels) {
  if (!(megapixels > 0 && megapixels <= kMostLimitMegapixels)) return 0;
  return std::llround(megapixels * 1e6);
}

PictureReader::PictureReader(const std::string& path, const PictureLimits& limits, PicturePage page,
                             PictureBackend backend)
    : limits_(limits), stream_(std::make_unique<ByteStream>(path)), path_(path), backend_(backend) {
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
  stopped_ = std::move(stopped);
}

void PictureReader::Open(PicturePage page) {
  if (backend_ == PictureBackend::OpenSlide) {
    if (!path_) throw Exception("OpenSlide reads slides from files only");
    OpenSlide(page);
    return;
  }
  stream_->SetBudget(kBytesBeforeSize);
  const std::span<const std::uint8_t> first = stream_->Peek(16);
  if (!stream_->Failure().empty()) throw Exception(stream_->Failure());
  const bool tiff = StartsWith(first, {'I', 'I', 42, 0}) || StartsWith(first, {'M', 'M', 0, 42}) ||
                    StartsWith(first, {'I', 'I', 43, 0}) || StartsWith(first, {'M', 'M', 0, 43});
  const bool png = StartsWith(first, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  const bool webp = StartsWith(first, {'R', 'I', 'F', 'F'}) && first.size() >= 12 &&
                    std::equal(first.begin() + 8, first.begin() + 12, "WEBP");
  // Only where OpenSlide has a format that starts so: a TIFF, what no own
  // reader knows (a VMS slide's text), and a JPEG named as a MIRAX slide's
  // file is; asking costs OpenSlide some opens of the file.
  const bool jpeg = StartsWith(first, {0xFF, 0xD8});
  const bool ownFormat =
      png || webp || HeifFileDecoder::Sniff(first) || JxlFileDecoder::Sniff(first) || jpeg;
  const std::optional<std::string> vendor =
      !ownFormat || tiff || (jpeg && NamedMirax()) ? SlideVendor() : std::nullopt;
  // The scanners' own formats; a generic tiled TIFF or an Aperio SVS is
  // the TIFF reader's wherever it reads it.
  if (vendor && *vendor != "generic-tiff" && *vendor != "aperio") {
    OpenSlide(page);
    return;
  }
  if (tiff) {
    try {
      OpenTiff(page);
    } catch (const Exception&) {
      // An SVS the TIFF reader refuses (one of JPEG 2000 tiles) is
      // OpenSlide's; if OpenSlide refuses it too, the TIFF reader's reason
      // stands. A generic TIFF is not: OpenSlide reads what libtiff's RGBA
      // interface makes of it, which for a layout refused here is wrong
      // (extra samples taken for a transparent alpha).
      if (vendor != "aperio" || page.page != 0 || page.directory != 0) throw;
      const std::exception_ptr refused = std::current_exception();
      tiff_.reset();
      try {
        OpenSlide(page);
      } catch (const Exception&) {
        slide_.reset();
        std::rethrow_exception(refused);
      }
      return;
    }
    CheckSides(width_, height_);
    return;
  }
  if (page.page != 0 || page.directory != 0) {
    throw Exception("no page " + std::to_string(page.page) + ": only TIFF has pages");
  }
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
  if (jpeg) {
    jpeg_ = JpegStep([&] { return std::make_unique<JpegFileDecoder>(*stream_, limits_.maxScans); });
    width_ = jpeg_->Width();
    height_ = jpeg_->Height();
  } else if (png) {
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
  if (!IsRgbIccProfile(tiffProfile_)) tiffProfile_.clear();
}

bool PictureReader::NamedMirax() const {
  if (!path_ || path_->size() < 5) return false;
  std::string ending = path_->substr(path_->size() - 5);
  std::transform(ending.begin(), ending.end(), ending.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ending == ".mrxs";
}

std::optional<std::string> PictureReader::SlideVendor() const {
  if (backend_ != PictureBackend::Auto || !path_) return std::nullopt;
  // A pipe or a device would lose what OpenSlide reads of it.
  struct stat info {};
  if (stat(path_->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return OpenSlideDecoder::Vendor(*path_);
}

void PictureReader::OpenSlide(PicturePage page) {
  if (page.page != 0) {
    throw Exception("no page " + std::to_string(page.page) +
                    ": a slide read through OpenSlide has levels, not pages");
  }
  if (page.directory > static_cast<std::uint64_t>(kMaxSlideLevels)) {
    throw Exception("no level " + std::to_string(page.directory) + " in the slide");
  }
  page_ = page;
  slide_ =
      std::make_unique<OpenSlideDecoder>(*path_, static_cast<int>(page.directory), kMaxPictureSide);
  width_ = slide_->Width();
  height_ = slide_->Height();
}

TiffLevels PictureReader::Levels() {
  if (tiff_) return tiff_->Levels();
  if (slide_) {
    TiffLevels levels;
    levels.slide = slide_->Levels();
    for (std::size_t k = 0; k < levels.slide.levels.size(); ++k) levels.directories.push_back(k);
    return levels;
  }
  TiffLevels one;
  one.slide.levels.push_back(SlideLevel{width_, height_, 1, width_, height_});
  one.directories.push_back(0);
  return one;
}

std::span<const std::uint8_t> PictureReader::HoldFile() {
  if (!stream_->Memory().empty()) return stream_->Memory();
  stream_->SetBudget(kMaxHeldBytes);
  std::uint8_t chunk[1 << 16];
  for (std::size_t got; (got = stream_->Read(chunk, sizeof chunk)) > 0;) {
    held_.insert(held_.end(), chunk, chunk + got);
  }
  if (!stream_->Failure().empty()) throw Exception(stream_->Failure());
  return held_;
}

void PictureReader::DecodeWhole() {
  decoded_.resize(static_cast<std::size_t>(width_) * height_);
  whole_->Decode(decoded_.data(), width_);
}

void PictureReader::CheckDecoded(std::int64_t pixels) const {
  if (pixels > limits_.maxPixels) {
    throw Exception("reading it decodes " + std::to_string(pixels) +
                    (slide_ ? " pixels asked of OpenSlide" : " pixels of TIFF tiles or strips") +
                    ", over the limit of " + Megapixels(limits_.maxPixels) + " megapixels");
  }
}

int PictureReader::RegionGrainWidth() const {
  return tiff_ ? tiff_->ChunkWidth() : slide_ ? slide_->TileWidth() : width_;
}
int PictureReader::RegionGrainHeight() const {
  return tiff_ ? tiff_->ChunkHeight() : slide_ ? slide_->TileHeight() : height_;
}

std::int64_t PictureReader::RegionPixels(const PictureRect& rect) const {
  if (tiff_) return tiff_->DecodedPixels(rect);
  // What OpenSlide is asked for; what it decodes for that is its own.
  return slide_->AskedPixels(rect);
}

void PictureReader::ReadRegionRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride,
                                   bool cached) {
  if (tiff_) {
    tiff_->ReadRect(rect, to, stride, cached);
  } else {
    slide_->ReadRect(rect, to, stride);
  }
}

void PictureReader::ReadRegion(const PixelRegion& to) {
  if (to.rect.Empty()) return;
  CheckDecoded(RegionPixels(to.rect));
  ReadRegionRect(to.rect, to.pixels, to.stride, true);
}

bool PictureReader::DecodesWhole() const {
  if (ReadsByRegion()) return false;
  if (whole_) return true;
  return jpeg_ ? jpeg_->SeveralScans() : png_->Interlaced();
}

std::int64_t PictureReader::PixelsToDecode(int lastRow) const {
  // The library's reduced decode passes every row of the whole picture, at
  // its whole width, through its transform, whatever the last row shown.
  if (reduced_) return std::int64_t{wholeWidth_} * wholeHeight_;
  const int rows = lastRow < 0 || lastRow >= height_ || DecodesWhole() ? height_ : lastRow + 1;
  if (ReadsByRegion()) return RegionPixels(PictureRect{0, 0, width_ - 1, rows - 1});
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
  CheckLimit(lastRow);
  stream_->SetBudget(budgetBase_ +
                     kBytesPerPixel * static_cast<std::uint64_t>(PixelsToDecode(lastRow)));
}

int PictureReader::Orientation() const {
  if (tiff_) return tiff_->Orientation();
  if (slide_) return 1;
  if (whole_) return whole_->Orientation();
  return jpeg_ ? jpeg_->Orientation() : png_->Orientation();
}

const std::vector<std::uint8_t>& PictureReader::IccProfile() const {
  if (ReadsByRegion()) return tiffProfile_;  // none for a slide
  if (whole_) return whole_->IccProfile();
  return jpeg_ ? jpeg_->IccProfile() : png_->IccProfile();
}

bool PictureReader::ScaleDown(int denominator) {
  if (!jpeg_ || started_) return false;
  JpegStep([&] { jpeg_->ScaleDown(denominator); });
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
  if (ReadsByRegion()) {
    // A band of whole tiles or strips at a time, handed out row by row; a
    // slide's band is asked of OpenSlide in one piece of bounded size.
    const int grain = tiff_ ? tiff_->ChunkHeight()
                            : std::clamp(slide_->TileHeight(), 1, std::max(1, (16 << 20) / width_));
    for (int k = 0; k < count && nextRow_ <= lastRow_; ++k, ++nextRow_, to += stride) {
      if (band_.empty() || nextRow_ >= bandTop_ + grain) {
        if (stopped_ && stopped_()) throw Exception("stopped");
        bandTop_ = nextRow_ - nextRow_ % grain;
        const PictureRect band{0, bandTop_, width_ - 1, std::min(height_, bandTop_ + grain) - 1};
        band_.resize(static_cast<std::size_t>(width_) * grain);
        ReadRegionRect(band, band_.data(), width_, false);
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
  started_ = true;
  if (ReadsByRegion()) {
    CheckDecoded(RegionPixels(rect));
    ReadRegionRect(rect, to.pixels, to.stride, false);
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
  const int start = jpeg_->LineStart();
  for (int y = rect.y0; y <= rect.y1; ++y) {
    const std::uint8_t* rgb = JpegStep([&] { return jpeg_->ReadLine(); }) + 3 * (rect.x0 - start);
    Colour* row = to.At(rect.x0, y);
    for (int x = rect.x0; x <= rect.x1; ++x, rgb += 3) *row++ = RgbColour(rgb[0], rgb[1], rgb[2]);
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
