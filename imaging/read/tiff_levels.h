// A TIFF's pyramid: its full-resolution page and the reduced copies beside it,
// either later pages of the main chain (as Aperio SVS and libvips' --pyramid
// write them; SVS's thumbnail, label and macro are stripped or named so, and
// are not levels) or SubIFDs of the first page (as OME-TIFF and libvips'
// --subifd write them), with the resolution from Aperio's description
// ("MPP = ", "AppMag = ") or level 0's X/YResolution in centimetres or inches.
// Read through an open libtiff handle; depends on libtiff and slide_levels.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "slide_levels.h"

typedef struct tiff TIFF;

struct TiffLevels {
  SlideLevels slide;
  // Each level's directory, as an offset in the file, in the levels' order.
  std::vector<std::uint64_t> directories;
};

// Pages of the main chain looked at for levels.
inline constexpr int kMaxLevelPages = 2 * kMaxSlideLevels;

// The levels of the file open as `tiff`, whose current directory is moved;
// throws Exception (checked by CheckSlideLevels, a SubIFD loop or a level
// that cannot be read refused), in libtiff's words from `firstError` where
// it gave some.
TiffLevels ReadTiffLevels(TIFF* tiff, std::string& firstError);

// The resolution an Aperio ImageDescription gives ("MPP = 0.25|AppMag = 20"),
// into `slide`; nothing for another description.
void ReadAperioResolution(const std::string& description, SlideLevels& slide);
