// Boxes of 8-bit three-channel arrays painted by the geometry painter
// (geometry/box_painter.h) and its vector paths: the pixels the boxes read
// copied once into words (channel 0 in the low byte), each output row painted
// as words and unpacked into the array's channels. The samples are the
// strided painter's (strided_box.h), bit for bit. Depends on geometry/ only.
#pragma once
#include <cstdint>
#include <vector>

#include "geometry/block_sampling.h"
#include "geometry/box.h"
#include "geometry/pixel_region.h"
#include "strided_block.h"

// Whether the picture's boxes may be painted so: uint8 samples, 3 channels.
bool PaintsBoxesAsWords(const StridedPicture& picture);

// A rectangle of such a picture held as words.
struct BoxWords {
  std::vector<std::uint32_t> words;
  RegionView view;
};

// The rectangle every map reads (with the rule's reach) when it is at most a
// few times the area of their own rectangles, else an empty rectangle: the
// boxes then copy their own each.
PictureRect SharedBoxRect(int W, int H, const std::vector<BoxMap>& maps, Interpolation rule);

// Its pixels of `rect` (which may be empty) as words.
BoxWords WordsOf(const StridedPicture& picture, const PictureRect& rect);

// The box's output from `words` (holding every pixel it reads, or empty: the
// box's own are copied), its pixels of 3 bytes, or 4 with `addAlpha` (the
// fill then transparent), into `out`. `fill` is the 3 channels' values
// outside. Needs no GIL.
void PaintBoxAsWords(const StridedPicture& picture, const BoxWords& words, const BoxMap& map,
                     Interpolation rule, bool addAlpha, const std::uint8_t* fill,
                     std::uint8_t* out);
