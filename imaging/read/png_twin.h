// An interlaced PNG as its non-interlaced twin: the same chunks, byte for
// byte, with the header saying "not interlaced" and the image data the
// de-interlaced rows, unfiltered and compressed again. libpng's simplified
// reader gets some interlaced pictures wrong (sixteen-bit ones without alpha
// come out with about half their channels off by up to 247 levels in
// libpng 1.6.39); its non-interlaced path is sound, so the twin gives what a
// non-interlaced file of the same picture gives, under the same colour rules.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Whether the PNG's header (the first chunk, at byte 8) says interlaced.
bool PngInterlaced(std::span<const std::uint8_t> firstBytes);

// Throws Exception("corrupt or truncated PNG data (<libpng's words>)") when
// the rows cannot be read.
std::vector<std::uint8_t> NonInterlacedTwin(std::span<const std::uint8_t> png);

// The PNG's first rows only: the same chunks up to the image data, the
// header's height `rows`, and the image data those rows need, read from
// `next` (which hands out the file's bytes from its signature on, as many as
// asked for or fewer at the end) and compressed again; the file is read no
// further. For a non-interlaced PNG. Throws
// Exception("corrupt or truncated PNG data (<why>)").
using NextBytes = std::function<std::size_t(std::uint8_t*, std::size_t)>;
std::vector<std::uint8_t> FirstRowsTwin(const NextBytes& next, int rows);

// The parts of the first rows' twin: the signature and chunks up to the image
// data (its header `rows` high), and the rows' image data inflated, each
// behind its filter byte.
struct FirstRows {
  std::uint8_t header[13] = {};  // the header chunk's data
  std::vector<std::uint8_t> chunks;
  std::vector<std::uint8_t> filtered;
};
FirstRows ReadFirstRows(const NextBytes& next, int rows);
// The rows unfiltered, in place, each behind a 0 filter byte.
void UnfilterRows(FirstRows& first);
// A twin of the columns x0 .. x0 + width - 1 and rows y0 .. y0 + height - 1
// of unfiltered first rows, x0 a multiple of 8: a picture libpng reads whole
// though the file is wider or taller than it reads, whose pixels are those
// of the file's, colour rules and all, as libpng converts each pixel alone.
std::vector<std::uint8_t> TileTwin(const FirstRows& first, int x0, int y0, int width, int height);
