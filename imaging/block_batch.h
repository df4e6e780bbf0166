// Many blocks from one picture read once: the picture's rows are read a band
// at a time on the calling thread while a pool of workers makes each block as
// soon as every row it reads has come, lowest last row first, each block on
// one thread; once the picture is read, the calling thread joins the pool.
// What making a block means (a file, memory, a count) is the caller's; this
// knows nothing of names, messages or output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/rotation.h"
#include "picture_file.h"
#include "region_picture.h"

struct BatchBlock {
  int lastRow = -1;          // the last picture row the block reads; -1: none
  std::int64_t samples = 0;  // samples held while it is made, counted against a memory budget
};

// The last picture row the block of `r` on a W x H picture reads, with taps
// reaching `reach` pixels beyond the nearest one (TapReach): -1 when it reads
// none or is over the block limit (and so reads nothing either).
int BlockLastRow(int W, int H, const Rotation& r, float degToRadFactor, int reach = 0);

// Reads `reader`'s rows into `picture` (the reader's whole extent) down to the
// last row any block reads, the rest of the picture checked only when every
// row is read, and calls make(k) once for each block k on one of `threads`
// threads (0: one per processor; never more than there are blocks). `make`
// must not throw, and runs while the blocks held at once stay within the
// memory budget. A reading failure (an Exception or std::bad_alloc) ends the
// batch after the blocks under way, and is rethrown once every thread is
// done; the blocks not yet begun are never made.
void RunBlockBatch(PictureReader& reader, RegionPicture& picture,
                   const std::vector<BatchBlock>& blocks, unsigned threads,
                   const std::function<void(std::size_t)>& make);
