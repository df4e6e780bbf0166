#include "band_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "geometry/thread_start.h"

namespace {

// Each wake-up goes only to who can go on: a band made to the thread using
// the bands, a slot freed to one maker (it gives room for one band), the end
// of the bands and a failure to all. Waking every thread at every band cost
// more than the bands' own hand-over once there are many threads.
class Bands {
 public:
  Bands(int count, int slots) : count_(count), slots_(slots), made_(slots, -1) {}

  // The next band to make, once its slot is free; -1 when none is left or the
  // run has failed.
  int Claim() {
    std::unique_lock lock(mutex_);
    slotFree_.wait(lock, [&] { return failed_ || next_ >= count_ || next_ < used_ + slots_; });
    if (failed_ || next_ >= count_) return -1;
    const int band = next_++;
    if (next_ < count_) return band;
    lock.unlock();
    slotFree_.notify_all();  // nothing is left to make
    return band;
  }
  void Made(int band) {
    {
      std::lock_guard lock(mutex_);
      made_[band % slots_] = band;
    }
    bandMade_.notify_one();
  }
  // Waits until `band` is made; false if the run failed meanwhile. Called
  // from one thread.
  bool WaitFor(int band) {
    std::unique_lock lock(mutex_);
    bandMade_.wait(lock, [&] { return failed_ || made_[band % slots_] == band; });
    return !failed_;
  }
  void Used(int band) {
    {
      std::lock_guard lock(mutex_);
      used_ = band + 1;
    }
    slotFree_.notify_one();
  }
  void Fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (!failed_) error_ = error;
      failed_ = true;
    }
    slotFree_.notify_all();
    bandMade_.notify_all();
  }
  std::exception_ptr Error() {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  const int count_;
  const int slots_;
  std::mutex mutex_;
  std::condition_variable slotFree_;  // makers wait here
  std::condition_variable bandMade_;  // the thread using the bands waits here
  int next_ = 0;                      // the next band to claim
  int used_ = 0;                      // bands used so far
  std::vector<int> made_;             // per slot, the band last made into it
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace

int BandThreads(int threads) {
  return threads > 0 ? threads
                     : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void RunBandsInOrder(int count, int threads, int slots, const std::function<void(int, int)>& make,
                     const std::function<void(int, int)>& use) {
  threads = std::min(BandThreads(threads), count);
  slots = std::max(slots, 1);
  if (threads <= 1) {
    for (int band = 0; band < count; ++band) {
      make(band, 0);
      use(band, 0);
    }
    return;
  }
  Bands bands(count, slots);
  const auto work = [&] {
    for (int band = bands.Claim(); band >= 0; band = bands.Claim()) {
      try {
        make(band, band % slots);
      } catch (...) {
        bands.Fail(std::current_exception());
        return;
      }
      bands.Made(band);
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    try {
      workers.push_back(StartThread(work));
    } catch (const std::system_error&) {
      if (workers.empty()) throw;  // no thread at all: nothing to wait for
      break;                       // fewer workers take the remaining bands
    }
  }
  for (int band = 0; band < count && bands.WaitFor(band); ++band) {
    try {
      use(band, band % slots);
    } catch (...) {
      bands.Fail(std::current_exception());
      break;
    }
    bands.Used(band);
  }
  for (std::thread& worker : workers) worker.join();
  if (std::exception_ptr error = bands.Error()) std::rethrow_exception(error);
}
