#include "faults.h"

#include <pybind11/pybind11.h>

#include "geometry/math_runtime.h"
#include "imaging/exception.h"

namespace py = pybind11;

namespace {

// The domain error arrives on whichever thread derives a rotation; the
// warning is given by that thread once it holds the GIL.
thread_local std::string pendingMathError;

}  // namespace

void RegisterFaults() {
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const TypeFault& f) {
      PyErr_SetString(PyExc_TypeError, f.message.c_str());
    } catch (const ValueFault& f) {
      PyErr_SetString(PyExc_ValueError, f.message.c_str());
    } catch (const FileFault& f) {
      if (f.error == 0) {
        PyErr_SetString(PyExc_OSError, f.message.c_str());
        return;
      }
      // OSError(errno, strerror, filename) picks its subclass from errno.
      const py::object error = py::reinterpret_steal<py::object>(PyObject_CallFunction(
          PyExc_OSError, "(iss)", f.error, f.message.c_str(), f.path.c_str()));
      if (error) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    } catch (const Exception& e) {
      PyErr_SetString(PyExc_ValueError, e.Message().c_str());
    }
  });
  SetMathErrorReporter([](const std::string& message) { pendingMathError = message; });
}

void TakeMathWarning() {
  if (pendingMathError.empty()) return;
  const std::string message = std::move(pendingMathError);
  pendingMathError.clear();
  if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 2) < 0) throw py::error_already_set();
}
