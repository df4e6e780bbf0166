#include "faults.h"

#include <pybind11/pybind11.h>

#include "geometry/math_runtime.h"
#include "imaging/exception.h"

namespace py = pybind11;

namespace {

// The domain error arrives on whichever thread derives a rotation; the
// warning is given by that thread once it holds the GIL.
thread_local std::string pendingMathError;

// Messages name files by their bytes, which need not be UTF-8.
void SetError(PyObject* kind, const std::string& message) {
  const py::object text = FsText(message);
  if (text) PyErr_SetObject(kind, text.ptr());
}

}  // namespace

void RegisterFaults() {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const TypeFault& f) {
      SetError(PyExc_TypeError, f.message);
    } catch (const ValueFault& f) {
      SetError(PyExc_ValueError, f.message);
    } catch (const FileFault& f) {
      if (f.error == 0) {
        SetError(PyExc_OSError, f.message);
        return;
      }
      // OSError(errno, strerror, filename) picks its subclass from errno.
      const py::object cause = FsText(f.message), name = FsText(f.path);
      if (!cause || !name) return;
      const py::object error = py::reinterpret_steal<py::object>(
          PyObject_CallFunction(PyExc_OSError, "(iOO)", f.error, cause.ptr(), name.ptr()));
      if (error) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    } catch (const Exception& e) {
      SetError(PyExc_ValueError, e.Message());
    }
  });
  SetMathErrorReporter([](const std::string& message) { pendingMathError = message; });
}

py::object FsText(const std::string& text) {
  return py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

void TakeMathWarning() {
  if (pendingMathError.empty()) return;
  const std::string message = std::move(pendingMathError);
  pendingMathError.clear();
  if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 2) < 0) throw py::error_already_set();
}
