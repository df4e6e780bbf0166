// The picture a file-reading function is given: a path (str, bytes or
// os.PathLike) or a PictureBytes holding a picture's bytes, opened by the
// tool's reader with its rules and limits, its faults the module's (a file
// that cannot be opened an OSError, a picture that cannot be read a
// ValueError naming it).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <pybind11/pybind11.h>

#include "imaging/read/picture_file.h"

// swivlet.PictureBytes: a JPEG, PNG or TIFF held in memory, passed where a
// path would be. Bytes alone are a path, as everywhere in Python's file
// functions; a picture's bytes are said to be one by this type.
struct PictureBytes {
  pybind11::bytes data;  // immutable, so read with the GIL released
};

// Copies `data` (bytes, bytearray, memoryview or any other buffer) into a
// PictureBytes; TypeFault for anything else.
PictureBytes MakePictureBytes(pybind11::handle data);

struct PictureSource {
  std::string name;  // in messages
  std::optional<std::string> path;
  pybind11::object owner;  // keeps the bytes alive
  std::span<const std::uint8_t> bytes;
  int page = 0;                 // a TIFF's page, from 0
  std::uint64_t directory = 0;  // a pyramid level's TIFF directory (PicturePage)
};

// Call with the GIL held; throws TypeFault for anything but a path or a
// PictureBytes.
PictureSource ReadPictureSource(pybind11::handle source);

// The reader's limits from max_megapixels= (None: the tool's default);
// throws ValueFault for a number the tool's --max-megapixels refuses.
PictureLimits SourceLimits(std::optional<double> maxMegapixels);
// The orientation= argument of the file functions: "apply" (true) shows the
// picture as viewers do, "ignore" (false) takes the stored grid. Throws
// ValueFault for anything else.
bool ApplyOrientation(const std::string& orientation);

// Opens the picture, the GIL released from the file's opening on, so that a
// file slow to open (a pipe, a stalled network mount) stops no other Python
// thread. A file that cannot be opened, or is a folder, is a FileFault with
// its errno.
std::unique_ptr<PictureReader> OpenPictureSource(const PictureSource& source,
                                                 const PictureLimits& limits);
