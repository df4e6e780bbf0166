// A picture file's PNG, read from a stream through libpng's simplified reader:
// 8-bit RGB out, sixteen-bit samples scaled down plainly, transparency laid
// over white, as on a fresh bitmap. That reader gives no line at a time, so a
// non-interlaced picture with a sound header is read as its rows come, a band
// at a time: the band's rows are inflated and unfiltered here and handed to
// the reader as a picture of their own (png_twin.h), which libpng converts
// pixel by pixel as it would the whole file, so memory follows the rows read
// and a file cut short fails before its declared size is allocated. Failures
// are Exception("corrupt or truncated PNG data (<libpng's words>)"), or the
// stream's own failure where reading it failed. An interlaced picture (and
// one whose header only libpng can judge) is read whole into memory at Start,
// an interlaced one decoded as its non-interlaced twin: the simplified
// reader's interlaced path gets some pictures wrong.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class ByteStream;

class PngFileDecoder {
 public:
  // Reads the header.
  explicit PngFileDecoder(ByteStream& stream);
  ~PngFileDecoder();
  PngFileDecoder(const PngFileDecoder&) = delete;
  PngFileDecoder& operator=(const PngFileDecoder&) = delete;

  int Width() const;
  int Height() const;
  // Interlaced, or with a header only libpng can judge: Start reads it whole.
  bool Interlaced() const;
  // Begins the read of the picture, or with lastRow given only of rows
  // 0 .. lastRow of a non-interlaced one: the file is then read no further
  // than their data. An interlaced picture is decoded here. libpng's reader
  // takes at most PNG_USER_WIDTH_MAX columns and PNG_USER_HEIGHT_MAX rows (a
  // million each here), and 4 GiB of RGB, at once: a band wider than that is
  // handed to it a tile at a time, the same pixels; an interlaced picture
  // beyond them is refused before anything is read.
  void Start(int lastRow = -1);
  // The next line, top to bottom: Width() triples of 8-bit red, green, blue,
  // valid until the next call. Decodes the next band when it is needed; after
  // a whole read's last band, the rest of the image data is checked.
  const std::uint8_t* ReadLine();
  // From the chunks before the image data (png_metadata.h); 1 and empty for a
  // stream whose header is not sound.
  int Orientation() const;
  const std::vector<std::uint8_t>& IccProfile() const;

 private:
  void BeginFromStream();
  // Throws when libpng cannot read `rows` rows of an interlaced picture.
  void CheckLibpngBounds(int rows) const;
  // The next `count` rows of a picture read in bands, into the band's rows.
  void DecodeBand(int count);

  struct State;
  std::unique_ptr<State> state_;
};
