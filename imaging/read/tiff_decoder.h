// A picture file's TIFF (classic or BigTIFF, stripped or tiled), read through
// libtiff by region: only the tiles or strips a rectangle touches are decoded,
// each into 0x00BBGGRR pixels (tiff_samples.h says how samples become colours),
// and a decoder shared by a batch's threads keeps recently decoded ones in a
// cache of bounded size, so each is decoded once while its blocks are made.
// Threads decode different tiles at once, each through a libtiff handle of
// its own; a thread wanting a tile another is decoding waits for that one.
// libtiff needs to seek, so the file is read where it lies (a descriptor that
// seeks) or from memory; libtiff prints nothing: its first error becomes the
// Exception's message, its warnings are dropped. Depends on libtiff and
// geometry's types, not on the other readers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/colour.h"
#include "tiff_levels.h"

class TiffFileDecoder {
 public:
  // Decoded tiles or strips kept at once for ReadRect, in bytes of pixels.
  static constexpr std::size_t kCacheBytes = 64u << 20;
  // Directories walked along the main chain to reach a page.
  static constexpr int kMaxPages = 65536;
  // Samples a pixel may have beyond its colours (1 or 3) and an alpha: a
  // picture with more is refused at open.
  static constexpr int kMostExtraSamples = 4;
  // A read is charged a pixel for every pixel it decodes, or for every this
  // many bytes of samples it decodes where those are more: the size of a
  // 16-bit RGBA pixel. Heavier pixels (16-bit with extra samples) count
  // more, so the limit bounds the bytes decoded too.
  static constexpr std::int64_t kChargedBytesPerPixel = 8;

  // Reads page `page` (counted from 0 along the main chain) of the file open
  // as `fd`, which must seek and is left open; or of `bytes`, which must
  // outlive the decoder. With a `directory` other than 0, the directory at
  // that offset instead (a pyramid level's, from Levels). Refuses a side
  // over `maxSide`.
  TiffFileDecoder(int fd, int page, std::int64_t maxSide, std::uint64_t directory = 0);
  TiffFileDecoder(std::span<const std::uint8_t> bytes, int page, std::int64_t maxSide,
                  std::uint64_t directory = 0);
  ~TiffFileDecoder();
  TiffFileDecoder(const TiffFileDecoder&) = delete;
  TiffFileDecoder& operator=(const TiffFileDecoder&) = delete;

  int Width() const;
  int Height() const;
  // The orientation tag, 1 (as stored) to 8; 1 when absent or out of range.
  int Orientation() const;
  // The embedded ICC profile; empty without one.
  std::vector<std::uint8_t> IccProfile() const;
  // Whether an alpha sample is laid over white.
  bool HasAlpha() const;
  // The size of one tile, or of one strip (the picture's width by its rows).
  int ChunkWidth() const;
  int ChunkHeight() const;

  // Pixels of the whole tiles or strips that the rectangle touches (what
  // ReadRect decodes for it), charged by kChargedBytesPerPixel where their
  // samples' bytes are more.
  std::int64_t DecodedPixels(const PictureRect& rect) const;
  // The rectangle's pixel (x, y) to to[(y - rect.y0) * stride + (x - rect.x0)].
  // May be called from many threads at once; with `cached`, decoded tiles
  // are kept for later calls. Throws Exception when a tile it needs fails.
  void ReadRect(const PictureRect& rect, Colour* to, std::ptrdiff_t stride, bool cached);
  // The tiles or strips decoded so far, each decode counted once.
  std::int64_t ChunksDecoded() const;

  // The file's pyramid (tiff_levels.h). Throws Exception for one no pyramid
  // has.
  TiffLevels Levels();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
