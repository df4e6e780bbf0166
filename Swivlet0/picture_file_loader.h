// Opening a picture file for the window: the one place that calls imaging's
// reader, so that the window takes exactly what swivlet-rotate --picture takes
// (JPEG decoded as the carried picture is, PNG; the same limits and messages).
#pragma once
#include <string>

class TPicture;

// Reads the file and, only once it is read whole, makes the picture hold its
// pixels as a bitmap. A file that cannot be read throws an Exception
// "<path>: <cause>" and leaves the picture as it was.
void LoadPictureFile(const std::string& path, TPicture& picture);
