/*
 * Turns a Python argument into an opened picture reader. ReadPictureSource fills either the path
 * or the bytes with their owner, and OpenPictureSource picks the reader's constructor by whether
 * the path is set. SourceLimits and ApplyOrientation check the arguments that go with it. Python
 * objects are handled with the GIL held, and the GIL is let go just around the opening.
 */
#include "picture_source.h"

#include <cstring>
#include <utility>

#include "faults.h"
#include "file_path.h"
#include "imaging/exception.h"

namespace py = pybind11;

PictureBytes MakePictureBytes(py::handle data) {
  if (!PyObject_CheckBuffer(data.ptr())) {
    throw TypeFault{"PictureBytes takes a picture's bytes (bytes, bytearray or memoryview), not " +
                    std::string(Py_TYPE(data.ptr())->tp_name)};
  }
  // A copy of anything but bytes, which cannot change under the released GIL.
  auto bytes = py::reinterpret_steal<py::bytes>(PyBytes_FromObject(data.ptr()));
  // A failed copy has already set Python's own error, which is passed on as it is.
  if (!bytes) throw py::error_already_set();
  return PictureBytes{std::move(bytes)};
}

PictureSource ReadPictureSource(py::handle source) {
  PictureSource s;
  if (py::isinstance<PictureBytes>(source)) {
    // Takes a reference of its own, so the span below stays valid even if the caller drops the
    // PictureBytes.
    s.owner = source.cast<const PictureBytes&>().data;
    s.bytes = {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(s.owner.ptr())),
               static_cast<std::size_t>(PyBytes_GET_SIZE(s.owner.ptr()))};
    s.name = "picture bytes";
    return s;
  }
  // These tests come before the null byte check and FilePath, so that a wrong type gets a message
  // naming both accepted kinds.
  if (!PyUnicode_Check(source.ptr()) && !PyBytes_Check(source.ptr()) &&
      !py::hasattr(source, "__fspath__")) {
    throw TypeFault{
        "source must be a path (str, bytes or os.PathLike) or a swivlet.PictureBytes, not " +
        std::string(Py_TYPE(source.ptr())->tp_name)};
  }
  // Bytes are a file's name, as in Python's own file functions; a picture's
  // bytes passed as one are told where they go.
  if (PyBytes_Check(source.ptr()) &&
      std::memchr(PyBytes_AS_STRING(source.ptr()), 0, PyBytes_GET_SIZE(source.ptr())) != nullptr) {
    throw ValueFault{
        "source holds a null byte: bytes are a file's name; a picture's bytes go in "
        "swivlet.PictureBytes(data)"};
  }
  s.path = FilePath(source, "source");
  s.name = *s.path;
  return s;
}

PictureLimits SourceLimits(std::optional<double> maxMegapixels) {
  PictureLimits limits;
  // No argument leaves the limits as PictureLimits sets them by default.
  if (!maxMegapixels) return limits;
  // As the tool takes --max-megapixels.
  const double value = *maxMegapixels;
  const std::int64_t pixels = LimitPixels(value);
  // A result below 1 is taken as a refusal, so a limit that passes allows at least one pixel.
  if (pixels < 1) {
    throw ValueFault{"max_megapixels must be above 0 and at most " +
                     std::to_string(static_cast<long long>(kMostLimitMegapixels)) + ", not " +
                     py::repr(py::float_(value)).cast<std::string>()};
  }
  limits.maxPixels = pixels;
  return limits;
}

bool ApplyOrientation(const std::string& orientation) {
  if (orientation != "apply" && orientation != "ignore") {
    throw ValueFault{"orientation must be \"apply\" or \"ignore\", not \"" + orientation + "\""};
  }
  return orientation == "apply";
}

std::unique_ptr<PictureReader> OpenPictureSource(const PictureSource& s,
                                                 const PictureLimits& limits) {
  return Naming(s.name, [&] {
    try {
      // Sits inside the try so that a throw takes the GIL back before either handler builds its
      // fault.
      py::gil_scoped_release release;
      const PicturePage page(s.page, s.directory);
      return s.path ? std::make_unique<PictureReader>(*s.path, limits, page)
                    : std::make_unique<PictureReader>(s.bytes, limits, page);
    } catch (const EFileError& e) {
      throw FileFault{e.Error(), std::strerror(e.Error()), s.name};
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
  });
}
