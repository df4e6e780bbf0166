/*
 * Turns a threads= argument into a count from 1 to the work at hand: 8 asked for 3 blocks gives 3.
 */
#include "thread_count.h"

#include <algorithm>
#include <thread>

#include "whole_number.h"

unsigned ThreadCount(pybind11::handle threads, std::size_t work) {
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1 below.
  const std::size_t most = std::max<std::size_t>(work, 1);
  const std::size_t asked = threads.is_none() ? std::max(1u, std::thread::hardware_concurrency())
                                              : WholeNumberFrom(threads, "threads", 1);
  return static_cast<unsigned>(std::min(asked, most));
}
