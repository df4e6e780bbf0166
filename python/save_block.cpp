/*
 * Judges a block and its arguments with the GIL held, then hands the file writer a callback that
 * reads pixels straight from the array's memory while the GIL is released. The profile is copied
 * out of its Python object first, and the array stays a local of SaveBlock, so both outlive the
 * write. Writer exceptions come back as a FileFault naming the file.
 */
#include "save_block.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "faults.h"
#include "file_path.h"
#include "imaging/exception.h"
#include "imaging/read/icc_profile.h"
#include "imaging/write/block_file.h"
#include "imaging/write/block_format.h"
#include "picture_array.h"
#include "quality.h"
#include "thread_count.h"

namespace py = pybind11;

namespace {

// A copy of the profile's bytes, read with the GIL held.
std::vector<std::uint8_t> ProfileBytes(py::handle profile) {
  // An empty vector stands for no profile and skips the RGB check below.
  if (profile.is_none()) return {};
  if (!PyBytes_Check(profile.ptr()) && !PyByteArray_Check(profile.ptr()) &&
      !PyMemoryView_Check(profile.ptr())) {
    throw TypeFault{"icc_profile must be bytes or None, not " +
                    std::string(Py_TYPE(profile.ptr())->tp_name)};
  }
  // PyBytes_FromObject gives a new reference, or null with a Python error set; the steal takes
  // ownership, and the next line raises that error.
  const auto bytes = py::reinterpret_steal<py::object>(PyBytes_FromObject(profile.ptr()));
  if (!bytes) throw py::error_already_set();
  const auto* data = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr()));
  std::vector<std::uint8_t> copy(data, data + PyBytes_GET_SIZE(bytes.ptr()));
  if (!IsRgbIccProfile(copy)) throw ValueFault{"icc_profile is not an RGB ICC profile"};
  return copy;
}

}  // namespace

void SaveBlock(py::handle block, py::handle path, std::optional<int> quality, py::handle threads,
               py::handle iccProfile) {
  const std::vector<std::uint8_t> profile = ProfileBytes(iccProfile);
  const PictureArray array = ReadPictureArray(block);
  const StridedPicture& p = array.strided;
  // Its rows are encoded in bands of one row or more.
  const unsigned workers = ThreadCount(threads, static_cast<std::size_t>(std::max(p.height, 1)));
  if (p.sampleBytes != 1 || p.channels == 1) {
    throw ValueFault{"save writes uint8 RGB or RGBA blocks of shape (S, S, 3) or (S, S, 4), not " +
                     py::str(py::object(array.array.dtype())).cast<std::string>() + " of shape " +
                     py::str(array.array.attr("shape")).cast<std::string>()};
  }
  // The thread count above uses at least one row, so that an empty block gets as far as this
  // message.
  if (p.width < 1 || p.height < 1) throw ValueFault{"an empty block cannot be saved"};
  const std::string name = FilePath(path, "path");
  BlockFormat format = BlockFormat::Png;
  if (!BlockFormatOf(name, format)) {
    throw ValueFault{name + ": the name must end in " + BlockEndingsInWords()};
  }
  const bool alpha = p.channels == 4;
  // Comes after BlockFormatOf, which sets the format this test needs.
  if (alpha && format != BlockFormat::Png) {
    throw ValueFault{name + ": RGBA blocks are written as PNG only"};
  }
  CheckQuality(quality);
  // The block's rows as colour words (alpha in the top byte), read through
  // the array's strides.
  const auto paint = [&p](int first, int last, std::uint32_t* out) {
    // Both ends are included and rows follow each other without gaps, so out must hold (last -
    // first + 1) * width words.
    for (int y = first; y <= last; ++y) {
      const std::byte* row = p.data + y * p.rowStride;
      for (int x = 0; x < p.width; ++x) {
        const std::byte* pixel = row + x * p.columnStride;
        std::uint32_t word = 0;
        // Sample c goes to bits 8c and up: 1, 2, 3, 255 become 0xFF030201. With three channels the
        // top byte stays 0.
        for (int c = 0; c < p.channels; ++c) {
          std::uint8_t sample;
          std::memcpy(&sample, pixel + c * p.channelStride, 1);
          word |= static_cast<std::uint32_t>(sample) << (8 * c);
        }
        *out++ = word;
      }
    }
  };
  const BlockRows rows{p.width, p.height, paint, alpha};
  try {
    // Declared inside the try, so that an exception takes the GIL back before the handler runs.
    py::gil_scoped_release release;
    WriteBlockFile(name, format, rows,
                   {.jpegQuality = quality.value_or(kDefaultJpegQuality),
                    .webpQuality = quality.value_or(0),
                    .threads = static_cast<int>(workers),
                    .iccProfile = profile});
  } catch (const Exception& e) {
    throw FileFault{0, name + ": " + e.Message(), name};
  }
}
