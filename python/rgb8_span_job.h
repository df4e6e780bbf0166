// The job of the 8-bit RGB span routines (rgb8_span.h) for a strided picture
// and a block, and the reading-ahead offset every strided routine uses.
// Internal to the strided painters; depends on geometry/ only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "rgb8_span.h"
#include "strided_picture.h"

// The picture offset from a sample's pixel to the same sample's eight block
// rows further down (the sample moves by (s, c) a row), whose line turned
// rows keep the processor from fetching by itself. Changes no sample.
std::ptrdiff_t StridedReadAhead(const BlockPlace& b, const StridedPicture& p);

// Fills `job` for a picture of 8-bit pixels of p.channels samples side by
// side; `fill` holds fillSamples samples (at most 4) of the outside colour.
// False when the picture is too large for the routines: singles compare
// exactly up to 2^24 and offsets are 32-bit.
bool FillRgb8SpanJob(const StridedPicture& p, const BlockPlace& b, const std::uint8_t* fill,
                     int fillSamples, Rgb8SpanJob& job);
