// The picture a file-reading function is given: a path (str or os.PathLike) or
// the bytes of a JPEG or PNG, opened by the tool's reader with its rules and
// limits, its faults the module's (a file that cannot be opened an OSError, a
// picture that cannot be read a ValueError naming it).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <pybind11/pybind11.h>

#include "imaging/read/picture_file.h"

struct PictureSource {
  std::string name;  // in messages
  std::optional<std::string> path;
  pybind11::object owner;  // keeps the bytes alive
  std::span<const std::uint8_t> bytes;
  int page = 0;  // a TIFF's page, from 0
};

// Call with the GIL held; throws TypeFault for anything but a path or bytes.
PictureSource ReadPictureSource(pybind11::handle source);

// The reader's limits from max_megapixels= (None: the tool's default);
// throws ValueFault for a number the tool's --max-megapixels refuses.
PictureLimits SourceLimits(std::optional<double> maxMegapixels);
// The orientation= argument of the file functions: "apply" (true) shows the
// picture as viewers do, "ignore" (false) takes the stored grid. Throws
// ValueFault for anything else.
bool ApplyOrientation(const std::string& orientation);

// Opens the picture, the GIL released while its header is read.
std::unique_ptr<PictureReader> OpenPictureSource(const PictureSource& source,
                                                 const PictureLimits& limits);
