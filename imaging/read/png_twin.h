// A PNG's rows handed to libpng's simplified reader as pictures of their own.
// An interlaced PNG as its non-interlaced twin: the same chunks, byte for
// byte, with the header saying "not interlaced" and the image data the
// de-interlaced rows, unfiltered and compressed again. libpng's simplified
// reader gets some interlaced pictures wrong (sixteen-bit ones without alpha
// come out with about half their channels off by up to 247 levels in
// libpng 1.6.39); its non-interlaced path is sound, so the twin gives what a
// non-interlaced file of the same picture gives, under the same colour rules.
// A non-interlaced PNG's rows read as they come (PngRowReader), and any
// rectangle of them as a twin of its own (TileTwin).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Whether the PNG's header (the first chunk, at byte 8) says interlaced.
bool PngInterlaced(std::span<const std::uint8_t> firstBytes);

// Throws Exception("corrupt or truncated PNG data (<libpng's words>)") when
// the rows cannot be read.
std::vector<std::uint8_t> NonInterlacedTwin(std::span<const std::uint8_t> png);

// The file's bytes from its signature on, as many as asked for or fewer at
// the end.
using NextBytes = std::function<std::size_t(std::uint8_t*, std::size_t)>;

// Rows of a non-interlaced PNG: the signature and chunks up to the image
// data, the header's data, and the rows last read, each behind its filter
// byte (0 once unfiltered).
struct FirstRows {
  std::uint8_t header[13] = {};  // the header chunk's data
  std::vector<std::uint8_t> chunks;
  std::vector<std::uint8_t> filtered;
};

// A non-interlaced PNG's image data read as it comes, a band of rows at a
// time: memory follows the rows read, never the size the header declares,
// and the file is read no further than the rows asked for. Failures are
// Exception("corrupt or truncated PNG data (<why>)"), in libpng's words.
class PngRowReader {
 public:
  // Reads the chunks up to the image data.
  explicit PngRowReader(NextBytes next);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // The rows read last (in `filtered`) and the chunks before them.
  const FirstRows& Rows() const;
  // The next `count` rows, inflated and unfiltered, in place of the last.
  void Next(int count);
  // After the picture's last row: the rest of the image data's stream and
  // its chunk, checked as libpng checks them after the last row.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A twin of the columns x0 .. x0 + width - 1 and rows y0 .. y0 + height - 1
// of unfiltered rows (row 0 the first of `filtered`), x0 a multiple of 8: a
// picture libpng reads whole though the file is wider or taller than it
// reads, whose pixels are those of the file's, colour rules and all, as
// libpng converts each pixel alone.
std::vector<std::uint8_t> TileTwin(const FirstRows& first, int x0, int y0, int width, int height);
