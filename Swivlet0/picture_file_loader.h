// Opening a picture file for the window: the one place that calls imaging's
// reader, so that the window takes exactly what swivlet-rotate --picture takes
// (JPEG decoded as the carried picture is, PNG; the same limits and messages),
// shown as viewers show it, its Exif orientation applied.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TPicture;

// Reads the file and, only once it is read whole, makes the picture hold its
// shown pixels as a bitmap; returns its embedded RGB profile (empty without
// one), for blocks saved from it. A file that cannot be read throws an
// Exception "<path>: <cause>" and leaves the picture as it was.
std::vector<std::uint8_t> LoadPictureFile(const std::string& path, TPicture& picture);
