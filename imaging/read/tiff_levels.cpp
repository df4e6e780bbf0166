/*
 * Builds the list of pyramid levels from an open TIFF handle. ReadTiffLevels starts at directory
 * 0, takes the resolution there, then gathers candidates from that page's SubIFDs or, when it has
 * none, from the pages after it. The helpers read whichever directory is current on the handle, so
 * each must be called before the handle moves on. The candidates are then ordered by area, given
 * downsamples measured against the first page, and checked as a whole.
 */
#include "tiff_levels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <tiffio.h>

namespace {

// One directory that may be a level.
struct Candidate {
  SlideLevel level;
  // Kept beside the level so that sorting moves both together and each level still finds its
  // directory.
  std::uint64_t offset = 0;
};

// Puts libtiff's words in brackets after ours and empties firstError, so a later failure cannot
// repeat them. Newlines become spaces to keep the message on one line.
[[noreturn]] void Fail(const std::string& what, std::string& firstError) {
  std::string message = what;
  if (!firstError.empty()) message += " (" + firstError + ")";
  firstError.clear();
  std::replace(message.begin(), message.end(), '\n', ' ');
  throw Exception(message);
}

std::string Description(TIFF* tiff) {
  const char* text = nullptr;
  // The text belongs to libtiff and lasts only while this directory is current, hence the copy
  // returned.
  if (TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &text) && text != nullptr) return text;
  return {};
}

// The current directory as a level: its size and the pieces it is stored in.
Candidate CurrentLevel(TIFF* tiff) {
  Candidate c;
  c.offset = TIFFCurrentDirOffset(tiff);
  // A missing tag leaves its zero, which ReadTiffLevels tests for before measuring a downsample.
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
  c.level.width = w;
  c.level.height = h;
  if (TIFFIsTiled(tiff)) {
    std::uint32_t tw = 0, th = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
    // Capped while still unsigned: a tag of 4294967295 becomes 65536 rather than a negative int.
    c.level.tileWidth = static_cast<int>(std::min<std::uint32_t>(tw, 1u << 16));
    c.level.tileHeight = static_cast<int>(std::min<std::uint32_t>(th, 1u << 16));
  } else {
    std::uint32_t rows = 0;
    // Without the tag libtiff's default is 4294967295, meaning one strip, so the minimum below
    // yields the picture's height.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    c.level.tileWidth = static_cast<int>(std::min<std::uint32_t>(w, 1u << 24));
    c.level.tileHeight = static_cast<int>(std::min(rows, std::min<std::uint32_t>(h, 1u << 24)));
  }
  return c;
}

// Whether a later page of the main chain is a reduced copy: tiled, and not
// an SVS label or macro picture (SVS's thumbnail is stripped).
bool IsLevelPage(TIFF* tiff) {
  if (!TIFFIsTiled(tiff)) return false;
  const std::string description = Description(tiff);
  for (const char* name : {"label", "macro"}) {
    // The name counts only at the start of the text or of a later line: "Aperio\nlabel 400x400"
    // matches, "slide label" does not.
    if (description.rfind(name, 0) == 0 ||
        description.find(std::string("\n") + name) != std::string::npos) {
      return false;
    }
  }
  return true;
}

// Level 0's X/YResolution as microns per pixel, in centimetres or inches.
void ReadTagResolution(TIFF* tiff, SlideLevels& slide) {
  std::uint16_t unit = RESUNIT_INCH;
  // An absent unit counts as inches; a unit of "none" leaves the factor at 0 and the resolution
  // unset.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  double micronsPerUnit = 0;
  if (unit == RESUNIT_CENTIMETER) micronsPerUnit = 1e4;
  if (unit == RESUNIT_INCH) micronsPerUnit = 25400;
  if (micronsPerUnit == 0) return;
  float x = 0, y = 0;
  // Resolution is pixels per unit, so 40000 per centimetre gives 10000 / 40000 = 0.25 microns per
  // pixel. The test for x > 0 also prevents a division by zero.
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && x > 0) slide.mppX = micronsPerUnit / x;
  if (TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y) && y > 0) slide.mppY = micronsPerUnit / y;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<double> ParseNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be a number: "20" is taken, "20x" and empty text are not. from_chars skips
  // no leading spaces, so callers trim first.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

void ReadAperioResolution(const std::string& description, SlideLevels& slide) {
  if (description.rfind("Aperio", 0) != 0) return;
  std::size_t start = 0;
  // The last field ends at size(), which puts start at size() + 1 and stops the loop.
  while (start <= description.size()) {
    std::size_t end = description.find('|', start);
    if (end == std::string::npos) end = description.size();
    const std::string_view field(description.data() + start, end - start);
    if (const std::size_t equals = field.find('='); equals != std::string_view::npos) {
      const std::string key = Trimmed(field.substr(0, equals));
      const std::optional<double> value = ParseNumber(Trimmed(field.substr(equals + 1)));
      // Replaces what the tags gave, since ReadTiffLevels calls this after ReadTagResolution; a
      // value that does not parse leaves the earlier one.
      if (key == "MPP" && value) slide.mppX = slide.mppY = *value;
      if (key == "AppMag" && value) slide.objectivePower = *value;
    }
    start = end + 1;
  }
}

TiffLevels ReadTiffLevels(TIFF* tiff, std::string& firstError) {
  if (!TIFFSetDirectory(tiff, 0)) Fail("unreadable TIFF", firstError);
  const std::uint64_t first = TIFFCurrentDirOffset(tiff);
  TiffLevels found;
  ReadTagResolution(tiff, found.slide);
  ReadAperioResolution(Description(tiff), found.slide);
  std::vector<Candidate> candidates{CurrentLevel(tiff)};

  std::uint16_t subCount = 0;
  toff_t* subOffsets = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_SUBIFD, &subCount, &subOffsets) && subCount > 0) {
    // The first page is a level too, so as many SubIFDs as the limit is already one too many.
    if (subCount >= kMaxSlideLevels) {
      throw Exception("a pyramid of " + std::to_string(subCount + 1) + " levels (at most " +
                      std::to_string(kMaxSlideLevels) + " are read)");
    }
    // Copied: moving to a SubIFD frees the tag's array.
    const std::vector<std::uint64_t> offsets(subOffsets, subOffsets + subCount);
    for (std::size_t k = 0; k < offsets.size(); ++k) {
      const std::uint64_t offset = offsets[k];
      // The first page's offset is among the candidates, so a SubIFD pointing back to it is caught
      // as well.
      const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                    [&](const Candidate& c) { return c.offset == offset; });
      if (seen) {
        throw Exception("the TIFF's SubIFD " + std::to_string(k) +
                        " loops back to a directory already read");
      }
      if (!TIFFSetSubDirectory(tiff, offset)) {
        Fail("the TIFF's SubIFD " + std::to_string(k) + " cannot be read", firstError);
      }
      candidates.push_back(CurrentLevel(tiff));
    }
  } else {
    // The bound counts pages looked at, not levels found, so a long or circular chain still ends.
    for (int page = 1; page < kMaxLevelPages && TIFFReadDirectory(tiff); ++page) {
      if (IsLevelPage(tiff)) candidates.push_back(CurrentLevel(tiff));
    }
  }
  firstError.clear();  // the chain's end, or tags the levels do without

  // Full resolution first; a level larger than the first page is refused
  // by the check below.
  std::stable_sort(candidates.begin() + 1, candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     return a.level.width * a.level.height > b.level.width * b.level.height;
                   });
  const SlideLevel& full = candidates.front().level;
  for (Candidate& c : candidates) {
    // An empty side would make the ratio meaningless, so such a level keeps its default
    // downsample.
    if (c.level.width > 0 && c.level.height > 0) {
      c.level.downsample =
          MeasuredDownsample(full.width, full.height, c.level.width, c.level.height);
    }
    found.slide.levels.push_back(c.level);
    found.directories.push_back(c.offset);
  }
  found.directories.front() = first;
  // Comes last because it judges the finished list, with order and downsamples in place.
  CheckSlideLevels(found.slide);
  return found;
}
