// Many blocks from one picture read once: the picture's rows are read a band
// at a time on the calling thread while a pool of workers makes each block as
// soon as every row it reads has come, lowest last row first, each block on
// one thread; once the picture is read, the calling thread joins the pool.
// A picture read by region (a tiled or stripped TIFF) is instead read block by
// block, each block's rectangle by the workers themselves, in the order of the
// tiles they touch so that the reader's tile cache decodes each tile once.
// What making a block means (a file, memory, a count) is the caller's; this
// knows nothing of names, messages or output.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/block_region.h"
#include "geometry/pixel_region.h"
#include "geometry/rotation.h"
#include "imaging/read/oriented_reader.h"
#include "imaging/read/region_picture.h"

struct BatchBlock {
  int lastRow = -1;          // the last picture row the block reads; -1: none
  std::int64_t samples = 0;  // samples held while it is made, counted against a memory budget
  PictureRect rect;          // what it reads, for a picture read by region
};

// What a block is made from: the picture's pixels it reads, or why they could
// not be read (only a picture read by region fails one block alone).
struct BatchPicture {
  RegionView view;
  std::string failure;  // empty when `view` holds the pixels
};

// The last picture row the block of `r` on a W x H picture reads, with taps
// reaching `reach` pixels beyond the nearest one (TapReach): -1 when it reads
// none or is over the block limit (and so reads nothing either).
int BlockLastRow(int W, int H, const Rotation& r, float degToRadFactor, int reach = 0);
// The rectangle it reads: empty when it reads none or is over the block limit.
PictureRect BlockRect(int W, int H, const Rotation& r, float degToRadFactor, int reach = 0);
// The batch's entry for the block of `r`, held as `samples` while it is made.
BatchBlock BatchBlockOf(int W, int H, const Rotation& r, float degToRadFactor, std::int64_t samples,
                        int reach = 0);

// The part of the picture a batch reads: every column of rows 0 down to the
// last row any block reads (empty when none reads any), for its
// RegionPicture. Throws the reader's limit message when a read of those rows
// is over the limit, before anything is allocated for them. A picture read
// by region gives an empty one: each block's rectangle is read, and limited,
// on its own.
PictureRect BatchRect(OrientedReader& reader, const std::vector<BatchBlock>& blocks);

// Reads `reader`'s rows into `picture` (holding BatchRect, else refused with
// std::logic_error) down to the last row any block reads (every row, unless the shown rows come in
// the stored order), the rest of the picture checked only when every row is
// read (or, read by region, each block's rectangle into a picture of its own,
// `picture` left alone), and calls make(k, its picture) once for each block k
// on one of `threads`
// threads (0: one per processor; never more than there are blocks). `make`
// must not throw, and runs while the blocks held at once stay within the
// memory budget. A reading failure (an Exception or std::bad_alloc) ends the
// batch after the blocks under way, and is rethrown once every thread is
// done; the blocks not yet begun are never made.
void RunBlockBatch(OrientedReader& reader, RegionPicture& picture,
                   const std::vector<BatchBlock>& blocks, unsigned threads,
                   const std::function<void(std::size_t, const BatchPicture&)>& make);
