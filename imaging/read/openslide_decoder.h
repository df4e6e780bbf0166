// A whole-slide file read through OpenSlide (linked dynamically), for the
// scanners' formats libtiff cannot read: its levels and resolution as
// slide_levels.h has them, and any rectangle of a level, asking OpenSlide for
// that rectangle and nothing more where the level's downsample is whole (see
// AskedRect for the others). OpenSlide gives premultiplied ARGB; it is
// laid over white, as the other readers lay alpha, into 0x00BBGGRR pixels.
// Reads from many threads at once (OpenSlide's handle is shared safely). A
// file OpenSlide rejects, or a read that fails, throws Exception with
// OpenSlide's reason. Depends on OpenSlide, libtiff_quiet.h and geometry's types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "geometry/block_region.h"
#include "geometry/colour.h"
#include "slide_levels.h"

typedef struct _openslide openslide_t;

class OpenSlideDecoder {
 public:
  // Whether OpenSlide names a format for the file at `path`, and which
  // ("aperio", "generic-tiff", "hamamatsu" and so on); nothing when it
  // reads no format of it. Reads only the file's header.
  static std::optional<std::string> Vendor(const std::string& path);

  // Opens the file and level `level` of it; refuses a level it lacks and a
  // side over `maxSide`.
  OpenSlideDecoder(const std::string& path, int level, std::int64_t maxSide);
  ~OpenSlideDecoder();
  OpenSlideDecoder(const OpenSlideDecoder&) = delete;
  OpenSlideDecoder& operator=(const OpenSlideDecoder&) = delete;

  // The level read.
  int Level() const { return level_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The level's tile, when OpenSlide gives one; else the level's size.
  int TileWidth() const { return tileWidth_; }
  int TileHeight() const { return tileHeight_; }
  // Every level, with downsamples measured from the sizes, tile sizes where
  // OpenSlide gives them (0 where not), microns per pixel and objective
  // power from its properties; checked by CheckSlideLevels.
  const SlideLevels& Levels() const { return levels_; }

  // What OpenSlide is asked for to read `rect`: `rect` itself, or where
  // its top-left corner's level-0 place does not divide back by OpenSlide's
  // downsample to a whole pixel (OpenSlide would then resample the level by
  // that fraction, unlike its read of the whole level), a rectangle reaching
  // up and left to the nearest corner that does, at most kMostLead pixels
  // away (a pixel at or within kMostLead of the level's origin always is).
  static constexpr int kMostLead = 256;
  PictureRect AskedRect(const PictureRect& rect) const;
  // The pixels asked of OpenSlide for ReadRect(rect).
  std::int64_t AskedPixels(const PictureRect& rect) const;
  // The rectangle's pixel (x, y) of the level to
  // to[(y - rect.y0) * stride + (x - rect.x0)].
  void ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride) const;

 private:
  openslide_t* slide_ = nullptr;
  int level_ = 0;
  // The pixel at or up to kMostLead before `at` whose level-0 place divides
  // back to it exactly.
  int WholeStart(int at) const;
  std::int64_t Place(int pixel) const;

  double downsample_ = 1;  // OpenSlide's own, by which it divides level-0 places
  int width_ = 0, height_ = 0;
  int tileWidth_ = 0, tileHeight_ = 0;
  SlideLevels levels_;
};
