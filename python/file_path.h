// File names as the module takes them: a str, bytes or os.PathLike becomes,
// by os.fsencode, the bytes the system opens, so that a name that is not
// UTF-8 opens the file it names (FsText in faults.h turns it back into
// text).
#pragma once
#include <string>

#include <pybind11/pybind11.h>

// The name's bytes. Throws TypeFault "<what> must be a path (str, bytes or
// os.PathLike), not <type>", and ValueFault for a name holding a null byte,
// which would open another file. Call with the GIL held.
std::string FilePath(pybind11::handle path, const std::string& what);
