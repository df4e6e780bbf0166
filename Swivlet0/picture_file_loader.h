// Opening a picture file for the window: the one place that calls imaging's
// reader, so that the window takes exactly what swivlet-rotate --picture takes
// (JPEG decoded as the carried picture is, PNG; the same limits and messages),
// shown as viewers show it, its Exif orientation applied.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
class TPicture;

// What the file's header tells: the shown size (its orientation applied),
// the orientation and the embedded RGB profile (empty without one).
struct PictureFileHeader {
  int width = 0;
  int height = 0;
  int orientation = 1;
  std::vector<std::uint8_t> profile;
};

// Reads the header only; throws as LoadPictureFile does.
PictureFileHeader ReadPictureFileHeader(const std::string& path);

// How many times smaller a JPEG can first be decoded for a view of `zoom`
// device pixels per picture pixel and still give each device pixel a pixel
// of its own: 8, 4 or 2, or 1 when no reduction can.
int FirstLookReduction(double zoom);

// Like LoadPictureFile, but a JPEG is first decoded `reduction` times
// smaller and shown so while its full pixels are decoded on a worker thread
// (staged_picture.h); `ready` runs on `notify`'s thread once they are in.
// A PNG, a TIFF, a picture tagged as turned or mirrored, or a reduction of 1,
// loads as LoadPictureFile loads. Returns the embedded RGB profile as
// LoadPictureFile does.
std::vector<std::uint8_t> LoadPictureFileStaged(const std::string& path,
                                                const PictureFileHeader& header, TPicture& picture,
                                                int reduction, QObject* notify,
                                                std::function<void()> ready);

// Starts decoding the file the way LoadPictureFileStaged will, before the
// window exists; the next LoadPictureFileStaged of the same file and
// reduction takes it over. Errors wait for that call.
void StartStagedPictureFile(const std::string& path, int reduction);

// Whether the picture still waits for its full pixels.
bool Staged(const TPicture& picture);
// Makes a staged picture hold its full pixels as a bitmap, waiting for them
// if need be; throws "<path>: <cause>" when the full decode failed, and the
// picture stays as it was. Does nothing to a picture that is not staged.
void TakeFullPicture(TPicture& picture, const std::string& path);

// Reads the file and, only once it is read whole, makes the picture hold its
// shown pixels as a bitmap; returns its embedded RGB profile (empty without
// one), for blocks saved from it. A file that cannot be read throws an
// Exception "<path>: <cause>" and leaves the picture as it was.
std::vector<std::uint8_t> LoadPictureFile(const std::string& path, TPicture& picture);
