/*
 * Decodes a whole picture into a numpy array, or reports just its size when that would cost too
 * much. The arguments are checked before the source is opened, the size is tested before the array
 * is allocated, and decoding comes last.
 */
#include "picture_pixels.h"

#include <memory>

#include <pybind11/numpy.h>

#include "faults.h"
#include "imaging/exception.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/write/block_rows.h"
#include "picture_source.h"

namespace py = pybind11;

py::tuple ReadPicturePixels(py::handle source, int page, const std::string& orientation,
                            std::optional<double> maxMegapixels, std::int64_t maxBytes) {
  const bool apply = ApplyOrientation(orientation);
  const PictureLimits limits = SourceLimits(maxMegapixels);
  // Declared before the reader, so the bytes it owns outlive the reader made from them.
  PictureSource s = ReadPictureSource(source);
  s.page = page;
  const std::unique_ptr<PictureReader> stored = OpenPictureSource(s, limits);
  OrientedReader reader(*stored, apply);
  const int W = reader.Width(), H = reader.Height();
  // Three bytes a pixel, in 64 bits: 4000 x 3000 gives 36000000.
  const std::int64_t bytes = std::int64_t{3} * W * H;
  // A read of only a block's rows may be within the limit where the whole
  // picture is not: such a picture is left to read_blocks.
  if (bytes > maxBytes || stored->PixelsToDecode(stored->Height() - 1) > limits.maxPixels) {
    return py::make_tuple(W, H, py::none());
  }
  py::array_t<std::uint8_t> pixels({py::ssize_t{H}, py::ssize_t{W}, py::ssize_t{3}});
  std::uint8_t* const out = pixels.mutable_data();
  Naming(s.name, [&] {
    try {
      // The array is made before this, as that needs the GIL; the decoding writes through the
      // plain pointer. Leaving the block, by a throw too, takes the GIL back before the catch
      // runs.
      py::gil_scoped_release release;
      RasterPicture picture = ReadShownPicture(reader);
      const std::vector<Colour>& words = picture.Bitmap().Pixels();
      RgbFromColours(words.data(), words.size(), out);
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
    return 0;
  });
  return py::make_tuple(W, H, std::move(pixels));
}
