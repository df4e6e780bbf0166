// Rows of the block are independent, so threads take chunks of them from a
// shared counter until none are left. Several chunks per thread keep the
// threads evenly busy although rows differ in how many of their samples fall
// on the picture; long chunks keep each thread's reading ahead (some rows
// down) within its own rows.
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "block_painter.h"
#include "geometry/thread_start.h"

namespace {
// A thread's share comes in about this many chunks, none shorter than the
// minimum: long enough for the read-ahead to stay within the chunk.
constexpr int kChunksPerThread = 4;
constexpr int kMinChunkRows = 32;
}  // namespace

void ForEachRowChunk(int rowCount, int threads, const std::function<void(int, int)>& paint) {
  const int chunk = std::max(kMinChunkRows, rowCount / (std::max(threads, 1) * kChunksPerThread));
  const int chunks = (rowCount + chunk - 1) / chunk;
  threads = std::clamp(threads, 1, std::max(chunks, 1));
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int k = next.fetch_add(1); k < chunks; k = next.fetch_add(1)) {
      paint(k * chunk, std::min(rowCount, (k + 1) * chunk) - 1);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  for (int t = 1; t < threads; ++t) {
    try {
      helpers.push_back(StartThread(work));
    } catch (const std::system_error&) {
      break;  // fewer helpers: the threads that run take the remaining chunks
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}
