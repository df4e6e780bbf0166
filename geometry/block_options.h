// How DrawRotatedBlock may go about its work: on how many threads, and (for
// tests) on which instruction set. Whatever is chosen, the pixels are the same.
// Depends on nothing.
#pragma once

enum class BlockPath {
  Automatic,  // the widest the processor has
  Scalar,     // one sample at a time, any processor
  Avx2,
  Avx512,
};

// Whether this processor (and its operating system) can run the path.
bool BlockPathAvailable(BlockPath path);

struct BlockOptions {
  // Rows are shared among this many threads; 0 means one per processor.
  // Only surfaces whose pixels are in memory are painted on several threads.
  int threads = 1;
  // A path the processor lacks falls back to Automatic.
  BlockPath path = BlockPath::Automatic;
};
