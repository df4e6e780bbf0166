// The calls every run makes, single or batch, kept in one place: open the
// picture and read its rows (in order, or only a block's rectangle), their
// failures named as the tool names the picture. Making the blocks is below
// the tool (imaging/batch/block_output.h, imaging/batch/block_batch.h).
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "imaging/read/oriented_reader.h"
#include "imaging/read/picture_file.h"
#include "imaging/read/region_picture.h"

// A failure to report as "swivlet-rotate: <subject>: <cause>".
struct Failure {
  std::string subject;
  std::string cause;
};

// The picture's name in messages: the file, "standard input" or the carried one.
std::string PictureName(const std::optional<std::string>& picture);

// A file, "-" for standard input, or (absent) the carried picture, opened: its
// size is known, its rows come in order, under `limits`; of a TIFF, its page
// `page` (a pyramid level's directory too). Throws Failure naming the picture.
std::unique_ptr<PictureReader> OpenSourcePicture(const std::optional<std::string>& picture,
                                                 const PictureLimits& limits,
                                                 PicturePage page = {});
// Only the shown rectangle's pixels, held in memory of the rectangle's size
// within the shown picture's extent.
std::unique_ptr<RegionPicture> ReadSourceRegion(OrientedReader& reader,
                                                const std::optional<std::string>& picture,
                                                const PictureRect& rect);
