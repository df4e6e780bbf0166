// The calls every run makes, single or batch, kept in one place: open the
// picture and read its rows (in order, or only a block's rectangle), then for
// each block paint it a band of rows at a time straight into its writer.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "geometry/raster_surface.h"
#include "geometry/rotation.h"
#include "imaging/block_file.h"
#include "imaging/picture_file.h"
#include "imaging/region_picture.h"

// A failure to report as "swivlet-rotate: <subject>: <cause>".
struct Failure {
  std::string subject;
  std::string cause;
};

// The picture's name in messages: the file, "standard input" or the carried one.
std::string PictureName(const std::optional<std::string>& picture);

// A file, "-" for standard input, or (absent) the carried picture, opened: its
// size is known, its rows come in order. Throws Failure naming the picture.
std::unique_ptr<PictureReader> OpenSourcePicture(const std::optional<std::string>& picture);
// The next `count` rows into `to`, Width() pixels apart; after the last row,
// FinishSource checks the rest of the picture. Both throw Failure naming it.
void ReadSourceRows(PictureReader& reader, const std::optional<std::string>& picture, Colour* to,
                    int count);
void FinishSource(PictureReader& reader, const std::optional<std::string>& picture);

// Only the rectangle's pixels, at their places in the picture's extent.
std::unique_ptr<RegionPicture> ReadSourceRegion(PictureReader& reader,
                                                const std::optional<std::string>& picture,
                                                const PictureRect& rect);


// Why the block of this rotation cannot be made, if it cannot: judged on its
// side before anything is allocated or counted.
std::optional<std::string> BlockLimitFault(const Rotation& r);

// Paints the straightened block (within the limit) from `picture` (the whole
// picture's extent; only the pixels the block reads need be there) a band of
// rows at a time straight into the writer, on `fileOptions.threads` threads,
// and writes it to the file at `path`, whole or not at all (interrupted too:
// see imaging/output_file.h), or to standard output for "-". Throws
// Exception("cannot write: <cause>").
void WriteBlockOutput(const PixelView& picture, const Rotation& r, float degToRad,
                      const std::string& path, BlockFormat format,
                      const BlockFileOptions& fileOptions);
