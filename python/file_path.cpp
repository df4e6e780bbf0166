/*
 * Turns a Python path argument into the bytes the system opens: a type check, os.fspath,
 * file-system encoding and a null-byte check, in that order.
 */
#include "file_path.h"

#include "faults.h"

namespace py = pybind11;

std::string FilePath(py::handle path, const std::string& what) {
  if (!PyUnicode_Check(path.ptr()) && !PyBytes_Check(path.ptr()) &&
      !py::hasattr(path, "__fspath__")) {
    throw TypeFault{what + " must be a path (str, bytes or os.PathLike), not " +
                    Py_TYPE(path.ptr())->tp_name};
  }
  // As os.fsencode: os.fspath, then a str encoded as the file system's names are.
  auto name = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
  if (name && PyUnicode_Check(name.ptr())) {
    name = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(name.ptr()));
  }
  // One test serves both steps above: a failed encode also leaves name null, with Python's error
  // set.
  if (!name) throw py::error_already_set();
  std::string bytes = name.cast<std::string>();
  if (bytes.find('\0') != std::string::npos) throw ValueFault{what + " holds a null byte"};
  return bytes;
}
