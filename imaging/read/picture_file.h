// Reads a picture file for swivlet-rotate: a JPEG, decoded as the window's
// picture is, under the picture-file rules of jpeg_decoder.h (CMYK shown as
// viewers show it, the first warning fatal, a limit on scans, the library's
// text in every message), a PNG (png_decoder.h) or a page of a TIFF
// (tiff_decoder.h, read where it lies, by tiles or strips), or a WebP, HEIF
// (HEIC or AVIF) or JPEG XL, each held in memory and decoded whole by its
// library (whole_decoder.h). The format is told from
// the first bytes, and the file is read as a stream up to the picture's end
// and no further, so memory follows the picture, not the file: a device that
// never ends, a sparse file or a long tail after the picture cost nothing.
// Pixels come out as 0x00BBGGRR, rows top-down. Every failure is an Exception
// whose message is the cause, for the caller to put behind the file's name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/colour.h"
#include "geometry/pixel_region.h"
#include "geometry/raster_surface.h"
#include "imaging/read/tiff_levels.h"

// The pixels one read may decode, by default: every pixel a read must decode
// or pass through counts, not the picture's declared size (PictureReader).
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// Sample positions are single-precision floats, which address every whole
// pixel up to 2^24 and no further: a picture may declare no larger side.
inline constexpr std::int64_t kMaxPictureSide = 16'777'216;
// Legal JPEGs of 100 megapixels can hold some 2,700 scans that each cost the
// decoder 20 to 30 ms here; encoders write about ten. At this limit the worst
// such file within the pixel limit is refused after about 5 s.
inline constexpr int kMaxJpegScans = 100;

struct PictureLimits {
  std::int64_t maxPixels = kMaxPicturePixels;
  int maxScans = kMaxJpegScans;
};

// The most megapixels a pixel limit may be given: a thousand times what the
// largest sides hold.
inline constexpr double kMostLimitMegapixels = 1e9;
// A pixel limit given in megapixels, to the pixel; 0 when it is not above 0
// or is over kMostLimitMegapixels.
std::int64_t LimitPixels(double megapixels);

class ByteStream;
class PictureSource;
class JpegFileDecoder;
class PngFileDecoder;
class TiffFileDecoder;
class WholeFileDecoder;

// Where in a file the picture is: a TIFF's page, counted from 0 along its
// main chain, or with a `directory` other than 0 the TIFF directory at that
// offset (a pyramid level's, from PictureReader::Levels). Other formats have
// page 0 only.
struct PicturePage {
  int page = 0;
  std::uint64_t directory = 0;

  PicturePage(int p = 0, std::uint64_t d = 0) : page(p), directory(d) {}
};

// An open picture: its size is known once it is open, its rows come in
// order. A caller that wants only some rows stops reading after them.
//
// The pixel limit holds for what a read decodes, checked before anything is
// allocated for it: down to row R of a baseline JPEG or a non-interlaced
// PNG, Width() x (R + 1) pixels (the rows above R are entropy-decoded or
// inflated all the same); the whole picture for a progressive (multi-scan)
// JPEG, an interlaced PNG, a WebP, HEIF or JPEG XL, and for a whole read.
class PictureReader {
 public:
  // Opens the file and reads up to the picture's size; refuses a side over
  // kMaxPictureSide. A TIFF's page `page` is read.
  explicit PictureReader(const std::string& path, const PictureLimits& limits = {},
                         PicturePage page = {});
  explicit PictureReader(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {},
                         PicturePage page = {});
  // The same from a file already open (picture_source.h), read from its
  // first byte; the source must outlive the reader.
  explicit PictureReader(const PictureSource& source, const PictureLimits& limits = {},
                         PicturePage page = {});
  ~PictureReader();
  PictureReader(const PictureReader&) = delete;
  PictureReader& operator=(const PictureReader&) = delete;

  // The stored grid's size: the pixels come as stored, whatever the
  // orientation (oriented_reader.h shows them as viewers do).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The Exif orientation (a TIFF's orientation tag), 1 to 8
  // (geometry/orientation.h): 1 without a tag or with a damaged Exif block.
  int Orientation() const;
  // The embedded RGB ICC profile, when the pixels come out as the file holds
  // them (no conversion of colours, no transparency laid over white); else
  // empty.
  const std::vector<std::uint8_t>& IccProfile() const;
  bool IsJpeg() const { return jpeg_ != nullptr; }
  // Before Start: a JPEG's rows come out `denominator` (2, 4 or 8) times
  // smaller each way, by the library's own scaling (JpegFileDecoder::
  // ScaleDown), and Width and Height become the reduced size. Such a read
  // decodes the whole picture at the reduced size, so the limit (and the
  // stream's budget) count the whole picture at its full size for any read
  // of it. False, and nothing changes, for a PNG or a TIFF.
  bool ScaleDown(int denominator);
  // Whether any read decodes the whole picture: a multi-scan JPEG, an
  // interlaced PNG, a WebP, HEIF or JPEG XL.
  bool DecodesWhole() const;
  // The pixels a read of rows 0 .. lastRow decodes.
  std::int64_t PixelsToDecode(int lastRow) const;
  // Throws the limit's message when reading rows 0 .. lastRow is over it.
  void CheckLimit(int lastRow) const;
  // Decodes what comes before the first row, for a read of rows
  // 0 .. lastRow (-1: every row): every scan of a multi-scan JPEG, the
  // rows of a PNG. ReadRows does it for every row when not done yet;
  // calling it first refuses a bad stream, or a read over the limit, before
  // the caller allocates for the pixels. No row after lastRow can be read.
  void Start(int lastRow = -1);
  // The next `count` rows, each Width() pixels, `stride` pixels apart.
  void ReadRows(Colour* to, std::ptrdiff_t stride, int count);
  // After the last row: checks the rest of the picture, up to its end.
  void Finish();
  // Instead of ReadRows: only the region's rectangle, each pixel to its place
  // in the region (PixelRegion::At), whose memory need hold nothing else. A
  // JPEG's rows above it are passed over without being transformed, and only
  // its columns (and an MCU on either side) are transformed, the same pixels
  // as a whole decode gives; reading stops after its last row, so what the
  // file holds after that row is never read. A non-interlaced PNG is likewise
  // read only down to the rectangle's last row (those rows decoded in full
  // width); an interlaced one is read whole. A TIFF decodes only the tiles or
  // strips the rectangle touches. An empty rectangle reads nothing; one over
  // the limit (CheckLimit(rect.y1)) is refused before anything is read.
  void ReadRect(const PixelRegion& to);

  // Whether the picture is read by region (a TIFF): ReadRegion then reads
  // any rectangle, any number of times, from many threads at once, each of
  // its tiles or strips decoded once while it stays in the decoder's cache;
  // RegionGrain is the size of one (for an order that keeps the cache small).
  bool ReadsByRegion() const { return tiff_ != nullptr; }
  void ReadRegion(const PixelRegion& to);
  int RegionGrainWidth() const;
  int RegionGrainHeight() const;
  int Page() const { return page_.page; }
  // The file's pyramid: a TIFF's (tiff_levels.h), with each level's
  // directory; any other picture is one level of its stored size. Throws
  // Exception for a pyramid no file has.
  TiffLevels Levels();

  // From now on every read looks at `stopped` between its steps and, once it
  // says so, throws Exception("stopped"): before each read of the file (what
  // a PNG's Start inflates), between the rows of every scan a JPEG's Start
  // reads and before each of its lines, and before each band of a TIFF's
  // tiles or strips that ReadRows decodes. It must not throw.
  void StopWhen(std::function<bool()> stopped);

 private:
  void Open(PicturePage page);
  void OpenTiff(PicturePage page);
  // The bytes of a file that is read whole: the memory given, or the stream
  // held in held_.
  std::span<const std::uint8_t> HoldFile();
  void DecodeWhole();
  // Checks the limit for a read of rows 0 .. lastRow and lets the stream run
  // as far as that read needs.
  void Allow(int lastRow);
  void CheckDecoded(std::int64_t pixels) const;

  PictureLimits limits_;
  std::uint64_t budgetBase_ = 0;  // what the stream may read before any pixel data
  std::unique_ptr<ByteStream> stream_;
  std::unique_ptr<JpegFileDecoder> jpeg_;
  std::unique_ptr<PngFileDecoder> png_;
  std::unique_ptr<TiffFileDecoder> tiff_;
  std::unique_ptr<WholeFileDecoder> whole_;
  // A TIFF from a stream that does not seek; a file decoded whole.
  std::vector<std::uint8_t> held_;
  std::vector<Colour> decoded_;  // the pixels of a file decoded whole
  std::vector<std::uint8_t> tiffProfile_;
  std::vector<Colour> band_;  // a TIFF's rows being handed out by ReadRows
  std::function<bool()> stopped_;
  int bandTop_ = 0;
  PicturePage page_;
  int width_ = 0;
  int height_ = 0;
  int nextRow_ = 0;
  int lastRow_ = -1;  // the last row the started read may give
  // After ScaleDown: the picture's full size, which the limit counts.
  bool reduced_ = false;
  int wholeWidth_ = 0;
  int wholeHeight_ = 0;
  bool started_ = false;
};

// The whole picture.
RasterPicture ReadPictureBytes(std::span<const std::uint8_t> bytes,
                               const PictureLimits& limits = {});
RasterPicture ReadPictureFile(const std::string& path, const PictureLimits& limits = {});
