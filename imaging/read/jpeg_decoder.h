// The JPEG decoder: libjpeg's 6.2 interface (libjpeg62-turbo) with the program's
// fixed settings, full scale, RGB out, floating-point inverse DCT, fancy
// (triangle-filter) chroma upsampling, block smoothing, no colour quantisation,
// no buffered image. For the stored payload, a fatal library error becomes
// EJPEG ("JPEG error #<code>") and warnings and traces are dropped; picture
// files have rules of their own (JpegFileDecoder, below). Never ends the
// process, and frees the library's state on every path. Knows nothing of Qt.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class ByteStream;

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

void DecodeJpeg(std::span<const std::uint8_t> stream, JpegSink& sink);

// A picture file's JPEG, read from a stream as far as its end-of-image marker
// and no further, with the fixed settings above and these rules of its own
// (the stored payload keeps the rules of DecodeJpeg):
// - CMYK and YCCK streams come out as RGB, as viewers show them:
//   R = 255 (1 - c)(1 - k) on the true ink values c, k in 0..1, likewise G
//   with m and B with y, rounded to nearest. With an Adobe marker the stored
//   values are inverted ink, as Adobe's programs write them.
// - The first warning ends decoding: EJPEG with the library's text and the
//   warning flag. A script is better told than given papered-over damage.
// - A stream of more than maxScans scans is refused as the next one begins.
// - Every error carries the library's text beside its number.
// Open, look at the size, then Start and take the lines: a caller can refuse
// a size before the library allocates anything for the image.
class JpegFileDecoder {
 public:
  // Reads the header.
  JpegFileDecoder(ByteStream& stream, int maxScans);
  ~JpegFileDecoder();
  JpegFileDecoder(const JpegFileDecoder&) = delete;
  JpegFileDecoder& operator=(const JpegFileDecoder&) = delete;

  int Width() const;
  int Height() const;
  // Progressive or otherwise multi-scan: Start reads every scan.
  bool SeveralScans() const;
  // Before Start: the lines come out `denominator` (2, 4 or 8) times smaller
  // in each direction, scaled by the library while it transforms them (far
  // less work than a full decode); Width and Height are then the reduced
  // size. Not the fixed settings' pixels: for a first look only.
  void ScaleDown(int denominator);
  // Allocates the image buffers; a multi-scan stream is read whole here.
  void Start();
  // The next line, top to bottom: triples of 8-bit red, green, blue, from
  // column LineStart() on (0 unless CropColumns narrowed the lines).
  const std::uint8_t* ReadLine();
  // After the last line: reads on to the end-of-image marker.
  void Finish();
  // From now on the library looks at `stopped` between the rows of every scan
  // Start reads and before each line, and decoding ends with
  // Exception("stopped") once it says so. It must not throw.
  void StopWhen(std::function<bool()> stopped);

  // After Start, before the first line: only columns first .. last are
  // wanted. Lines are then decoded from a column at least one MCU left of
  // `first` to one at least one MCU right of `last` (or the picture's
  // edges), so that the wanted columns are decoded from all the neighbours
  // the chroma upsampling and block smoothing use, exactly as in a whole
  // line.
  void CropColumns(int first, int last);
  int LineStart() const;

  // The orientation of the first APP1 Exif block (exif_orientation.h); 1
  // without one.
  int Orientation() const;
  // The RGB profile of the APP2 ICC_PROFILE chunks, for a colour stream whose
  // values come out as stored (not CMYK or YCCK, which are converted, nor
  // grey); else empty.
  const std::vector<std::uint8_t>& IccProfile() const;
  // Passes over the next `count` lines without their inverse transforms,
  // upsampling or colour conversion (the library reads the scan data all the
  // same); the last MCU row before the next wanted line is decoded in full,
  // so that line has its upper neighbours.
  void SkipLines(int count);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
