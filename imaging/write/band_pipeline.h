// Bands of a block made on several threads and used in order on the caller's:
// painting and compressing run on every processor while the file is written
// front to back, with only a few bands in memory at once.
#pragma once
#include <functional>

// Runs make(band, slot) for bands 0 .. count - 1 on up to `threads` worker
// threads (0: one per processor), and use(band, slot) for each band in order
// on the calling thread once it is made. `slot` (0 .. slots - 1) names the
// storage a band is made into; it is free again for a later band once `use`
// has returned, so at most `slots` bands are made ahead. With one thread or
// one band everything runs on the calling thread. The first exception thrown
// by either stops the run and is rethrown once every thread has stopped.
void RunBandsInOrder(int count, int threads, int slots, const std::function<void(int, int)>& make,
                     const std::function<void(int, int)>& use);

// The threads RunBandsInOrder would use for `threads` (0: one per processor).
int BandThreads(int threads);
