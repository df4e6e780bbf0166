#include "picture_source.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "faults.h"
#include "imaging/exception.h"

namespace py = pybind11;

namespace {

// The file must open, and not as a folder; the reader opens it again.
void CheckOpens(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw FileFault{error, std::strerror(error), path};
  }
  struct stat info {};
  const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  close(fd);
  if (folder) throw FileFault{EISDIR, std::strerror(EISDIR), path};
}

}  // namespace

PictureSource ReadPictureSource(py::handle source) {
  PictureSource s;
  if (PyBytes_Check(source.ptr()) || PyByteArray_Check(source.ptr())) {
    // A bytearray may change under the released GIL: read a copy of it.
    s.owner = py::reinterpret_steal<py::object>(PyBytes_FromObject(source.ptr()));
    if (!s.owner) throw py::error_already_set();
    s.bytes = {reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(s.owner.ptr())),
               static_cast<std::size_t>(PyBytes_GET_SIZE(s.owner.ptr()))};
    s.name = "picture bytes";
    return s;
  }
  if (!PyUnicode_Check(source.ptr()) && !py::hasattr(source, "__fspath__")) {
    throw TypeFault{"source must be a path (str or os.PathLike) or bytes, not " +
                    std::string(Py_TYPE(source.ptr())->tp_name)};
  }
  const py::object path = py::module_::import("os").attr("fspath")(source);
  if (!PyUnicode_Check(path.ptr())) throw TypeFault{"source path must be a str path"};
  s.path = path.cast<std::string>();
  s.name = *s.path;
  return s;
}

PictureLimits SourceLimits(std::optional<double> maxMegapixels) {
  PictureLimits limits;
  if (!maxMegapixels) return limits;
  // As the tool takes --max-megapixels.
  const double value = *maxMegapixels;
  const std::int64_t pixels = LimitPixels(value);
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
  if (s.path) CheckOpens(*s.path);
  return Naming(s.name, [&] {
    try {
      py::gil_scoped_release release;
      return s.path ? std::make_unique<PictureReader>(*s.path, limits, s.page)
                    : std::make_unique<PictureReader>(s.bytes, limits, s.page);
    } catch (const Exception& e) {
      throw ValueFault{e.Message()};
    }
  });
}
