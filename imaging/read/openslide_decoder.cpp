#include "openslide_decoder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include <openslide.h>

#include "imaging/exception.h"
#include "libtiff_quiet.h"

namespace {

// The most pixels asked of OpenSlide in one call: a larger rectangle (a whole
// level read row by row) is asked for band by band, so the buffer OpenSlide
// fills stays this size.
constexpr std::int64_t kMostPixelsACall = 16 << 20;

std::string Reason(openslide_t* slide) {
  const char* error = openslide_get_error(slide);
  std::string text = error != nullptr && *error != '\0' ? error : "no reason given";
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// A property as a number, when OpenSlide gives one that is one. OpenSlide
// writes its numbers with a '.', whatever the locale.
std::optional<double> NumberProperty(openslide_t* slide, const std::string& name) {
  const char* text = openslide_get_property_value(slide, name.c_str());
  if (text == nullptr) return std::nullopt;
  const char* end = text + std::strlen(text);
  double value = 0;
  const auto [stop, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

int TileProperty(openslide_t* slide, int level, const char* side) {
  const std::optional<double> value =
      NumberProperty(slide, "openslide.level[" + std::to_string(level) + "]." + side);
  return value && *value >= 1 && *value <= 65536 ? static_cast<int>(*value) : 0;
}

// Premultiplied ARGB laid over white: a colour c under alpha a shows
// c + (255 - a), which is 255 where nothing is (a = 0) and c where opaque.
Colour OverWhite(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  const auto over = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, c + 255 - a); };
  return RgbColour(over((argb >> 16) & 0xFF), over((argb >> 8) & 0xFF), over(argb & 0xFF));
}

}  // namespace

std::optional<std::string> OpenSlideDecoder::Vendor(const std::string& path) {
  QuietLibtiff();
  const char* vendor = openslide_detect_vendor(path.c_str());
  if (vendor == nullptr) return std::nullopt;
  return std::string(vendor);
}

OpenSlideDecoder::OpenSlideDecoder(const std::string& path, int level, std::int64_t maxSide)
    : level_(level) {
  QuietLibtiff();
  slide_ = openslide_open(path.c_str());
  if (slide_ == nullptr) throw Exception("not a slide format OpenSlide reads");
  if (openslide_get_error(slide_) != nullptr) {
    const std::string reason = Reason(slide_);
    openslide_close(slide_);
    throw Exception("OpenSlide rejects the file: " + reason);
  }
  try {
    const std::int32_t count = openslide_get_level_count(slide_);
    if (count > kMaxSlideLevels) {
      throw Exception("a pyramid of " + std::to_string(count) + " levels (at most " +
                      std::to_string(kMaxSlideLevels) + " are read)");
    }
    std::int64_t w0 = 0, h0 = 0;
    openslide_get_level0_dimensions(slide_, &w0, &h0);
    for (std::int32_t k = 0; k < count; ++k) {
      std::int64_t w = 0, h = 0;
      openslide_get_level_dimensions(slide_, k, &w, &h);
      const double measured = w > 0 && h > 0 ? MeasuredDownsample(w0, h0, w, h) : 1;
      levels_.levels.push_back(SlideLevel{w, h, measured, TileProperty(slide_, k, "tile-width"),
                                          TileProperty(slide_, k, "tile-height")});
    }
    levels_.mppX = NumberProperty(slide_, OPENSLIDE_PROPERTY_NAME_MPP_X);
    levels_.mppY = NumberProperty(slide_, OPENSLIDE_PROPERTY_NAME_MPP_Y);
    levels_.objectivePower = NumberProperty(slide_, OPENSLIDE_PROPERTY_NAME_OBJECTIVE_POWER);
    if (openslide_get_error(slide_) != nullptr) {
      throw Exception("OpenSlide rejects the file: " + Reason(slide_));
    }
    CheckSlideLevels(levels_);
    if (level < 0 || level >= count) {
      throw Exception("no level " + std::to_string(level) + " in the slide (it has " +
                      std::to_string(count) + ", counted from 0)");
    }
    const SlideLevel& l = levels_.levels[static_cast<std::size_t>(level)];
    if (l.width > maxSide || l.height > maxSide) {
      throw Exception("picture of " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                      " pixels has a side over " + std::to_string(maxSide) + " pixels");
    }
    width_ = static_cast<int>(l.width);
    height_ = static_cast<int>(l.height);
    tileWidth_ = l.tileWidth > 0 ? l.tileWidth : width_;
    tileHeight_ = l.tileHeight > 0 ? l.tileHeight : height_;
    downsample_ = openslide_get_level_downsample(slide_, level);
  } catch (...) {
    openslide_close(slide_);
    throw;
  }
}

OpenSlideDecoder::~OpenSlideDecoder() { openslide_close(slide_); }

std::int64_t OpenSlideDecoder::Place(int pixel) const {
  return static_cast<std::int64_t>(static_cast<double>(pixel) * downsample_ + 0.5);
}

int OpenSlideDecoder::WholeStart(int at) const {
  // OpenSlide divides the level-0 place, an integer, by its downsample in
  // double and paints the level shifted by that quotient's fraction. A
  // downsample such as 649 / 81 is no double, so even the places it divides
  // whole come back a rounding error (1e-14) off; a shift that small moves
  // no pixel (OpenSlide 3.4.1 gives the same pixels for one of 0.0015).
  constexpr double kWholeEnough = 1e-6;
  for (int p = at; p >= std::max(0, at - kMostLead); --p) {
    if (std::abs(static_cast<double>(Place(p)) / downsample_ - p) < kWholeEnough) return p;
  }
  return at;
}

PictureRect OpenSlideDecoder::AskedRect(const PictureRect& rect) const {
  if (rect.Empty()) return rect;
  return {WholeStart(rect.x0), WholeStart(rect.y0), rect.x1, rect.y1};
}

std::int64_t OpenSlideDecoder::AskedPixels(const PictureRect& rect) const {
  const PictureRect asked = AskedRect(rect);
  return asked.Empty() ? 0 : std::int64_t{asked.x1 - asked.x0 + 1} * (asked.y1 - asked.y0 + 1);
}

void OpenSlideDecoder::ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride) const {
  if (rect.Empty()) return;
  const PictureRect asked = AskedRect(rect);
  const std::int64_t w = asked.x1 - asked.x0 + 1;
  const int band = static_cast<int>(std::clamp<std::int64_t>(kMostPixelsACall / w, 1, 1 << 30));
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(w) *
                                  std::min<std::int64_t>(band, asked.y1 - asked.y0 + 1));
  // Band by band, each band's first row one whose place divides back whole;
  // the rows and columns before the rectangle's are read and left.
  for (int top = asked.y0; top <= asked.y1;) {
    const int rows = std::min(band, asked.y1 - top + 1);
    openslide_read_region(slide_, argb.data(), Place(asked.x0), Place(top), level_, w, rows);
    if (openslide_get_error(slide_) != nullptr) {
      throw Exception("OpenSlide cannot read the slide: " + Reason(slide_));
    }
    for (int r = std::max(0, rect.y0 - top); r < rows; ++r) {
      const std::uint32_t* from =
          argb.data() + static_cast<std::ptrdiff_t>(r) * w + (rect.x0 - asked.x0);
      Colour* row = to + static_cast<std::ptrdiff_t>(top + r - rect.y0) * stride;
      std::transform(from, from + (rect.x1 - rect.x0 + 1), row, OverWhite);
    }
    if (top + rows > asked.y1) break;
    const int next = WholeStart(top + rows);
    top = next > top ? next : top + rows;
  }
}
