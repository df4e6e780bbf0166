// The faults the module reports, as C++ values thrown from anywhere below the
// bindings, and the one place they become Python exceptions: a wrong type is
// a TypeError, a wrong value (shape, dtype, press, fill, a block over the
// limit, a picture that cannot be read) a ValueError with the tool's words,
// a file that cannot be opened an OSError with its errno. Depends on nothing
// of the module but pybind11.
#pragma once
#include <string>

#include <pybind11/pybind11.h>

struct TypeFault {
  std::string message;
};

struct ValueFault {
  std::string message;
};

// errno 0: a failure without a known errno, shown as OSError(message).
struct FileFault {
  int error = 0;
  std::string message;
  std::string path;
};

// Prefixes a fault's message with "<where>: ", as the tool names what failed.
template <typename Step>
auto Naming(const std::string& where, const Step& step) {
  try {
    return step();
  } catch (TypeFault& f) {
    f.message = where + ": " + f.message;
    throw;
  } catch (ValueFault& f) {
    f.message = where + ": " + f.message;
    throw;
  }
}

// A file name, or a message naming files, as text: its bytes decoded as
// os.fsdecode does, so that a name that is not UTF-8 keeps every byte. A null
// object with the Python error set if even that fails. Call with the GIL held.
pybind11::object FsText(const std::string& text);

// Registers the translation of these faults, of the imaging Exception (a
// ValueError) and of the maths runtime's domain error (a RuntimeWarning with
// its text, see TakeMathWarning). Once, at import.
void RegisterFaults();

// Warns with the RuntimeWarning of a domain error reported on this thread since
// the last call, if any; throws pybind11::error_already_set when warnings
// are errors. Call with the GIL held.
void TakeMathWarning();
