// The JPEG decoder: libjpeg's 6.2 interface (libjpeg62-turbo) with the program's
// fixed settings, full scale, RGB out, floating-point inverse DCT, fancy
// (triangle-filter) chroma upsampling, block smoothing, no colour quantisation,
// no buffered image. A fatal library error becomes EJPEG ("JPEG error #<code>");
// warnings and traces never reach the user, though the caller may ask how many
// warnings there were. Never ends the process, and frees the library's state on
// every path. Knows nothing of Qt.
#pragma once
#include <cstdint>
#include <span>

struct JpegHeader {
  int width = 0;
  int height = 0;
  bool greyscale = false;     // one component
  bool severalScans = false;  // progressive or otherwise multi-scan
};

// Reads the header, which must announce an image.
JpegHeader ReadJpegHeader(std::span<const std::uint8_t> stream);

// Takes the decoded lines. Begin comes before the library allocates its image
// buffers, so it may refuse a size by throwing; every exception of the sink
// leaves DecodeJpeg with the library's state freed.
class JpegSink {
 public:
  virtual ~JpegSink() = default;
  virtual void Begin(int width, int height) = 0;
  // One line, top to bottom: width triples of 8-bit red, green, blue.
  virtual void Line(int row, const std::uint8_t* rgb) = 0;
};

struct JpegWarnings {
  int count = 0;
  int firstCode = 0;  // the library's message code of the first warning
};

JpegWarnings DecodeJpeg(std::span<const std::uint8_t> stream, JpegSink& sink);
