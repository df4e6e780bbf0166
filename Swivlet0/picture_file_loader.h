// Opening a picture file for the window: the one place that calls imaging's
// reader, so that the window takes exactly what swivlet-rotate --picture takes
// (JPEG decoded as the carried picture is, PNG, TIFF; the same limits and
// messages), shown as viewers show it, its Exif orientation applied. A file
// is opened once (platform/opened_picture_file.h): its header, profile and
// pixels all come from that one open file.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/opened_picture_file.h"

class QObject;
class TPicture;

// Opens the file and reads its header; its pixels come later from the same
// open file (LoadPictureFileStaged). The file StartStagedPictureFile kept is
// taken over, not opened again, when the path is the same. Throws
// "<path>: <cause>".
std::shared_ptr<OpenedPictureFile> OpenPictureFile(const std::string& path);

// How many times smaller a JPEG can first be decoded for a view of `zoom`
// device pixels per picture pixel and still give each device pixel a pixel
// of its own: 8, 4 or 2, or 1 when no reduction can.
int FirstLookReduction(double zoom);

// Makes the picture hold the file's shown pixels and returns its embedded RGB
// profile (empty without one), for blocks saved from it. A file that
// DecodesReduced is, for a `reduction` above 1, first shown that many times
// smaller while its full pixels are decoded on a worker thread
// (staged_picture.h); `ready` runs on `notify`'s thread once they are in.
// Any other file is read whole, as LoadPictureFile reads it.
std::vector<std::uint8_t> LoadPictureFileStaged(const std::shared_ptr<OpenedPictureFile>& file,
                                                TPicture& picture, int reduction, QObject* notify,
                                                std::function<void()> ready);

// Before the window exists: keeps the opened file for the next
// OpenPictureFile of its path and, where it DecodesReduced and `reduction`
// is above 1, starts decoding it as LoadPictureFileStaged will. That call
// takes the started decode over when its reduction is no larger than the
// one it asks for: a finer first look gives each device pixel a pixel of its
// own too.
void StartStagedPictureFile(std::shared_ptr<OpenedPictureFile> file, int reduction);

// Whether the picture still waits for its full pixels.
bool Staged(const TPicture& picture);
// Makes a staged picture hold its full pixels as a bitmap, waiting for them
// if need be; throws "<path>: <cause>" when the full decode failed, and the
// picture stays as it was. Does nothing to a picture that is not staged.
void TakeFullPicture(TPicture& picture, const std::string& path);

// Opens and reads the file and, only once it is read whole, makes the picture
// hold its shown pixels as a bitmap; returns its embedded RGB profile. A file
// that cannot be read throws an Exception "<path>: <cause>" and leaves the
// picture as it was.
std::vector<std::uint8_t> LoadPictureFile(const std::string& path, TPicture& picture);
