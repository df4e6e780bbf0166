#include "block_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "geometry/block_region.h"
#include "geometry/thread_start.h"

namespace {

// Samples of blocks held at once. Each block is held as words and again as
// encoded rows; this keeps a pool of many workers within a few gigabytes. A
// block larger than the whole budget runs alone.
class SampleBudget {
 public:
  void Take(std::int64_t samples) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return held_ == 0 || held_ + samples <= kLimit; });
    held_ += samples;
  }
  void Give(std::int64_t samples) {
    {
      std::lock_guard lock(mutex_);
      held_ -= samples;
    }
    freed_.notify_all();
  }

 private:
  static constexpr std::int64_t kLimit = 2 * kMaxBlockSamples;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::int64_t held_ = 0;
};

class Batch {
 public:
  Batch(RegionPicture& picture, const std::vector<BatchBlock>& blocks,
        const std::function<void(std::size_t)>& make)
      : picture_(picture), blocks_(blocks), make_(make) {}

  void Run(PictureReader& reader, unsigned threads) {
    order_.resize(blocks_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
      return blocks_[a].lastRow < blocks_[b].lastRow;
    });

    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(threads, blocks_.size()));
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < workers; ++k) {
      try {
        pool.push_back(StartThread([this] { Work(); }));
      } catch (const std::system_error&) {
        break;  // fewer workers: this thread joins them once the picture is read
      }
    }
    std::exception_ptr failure;
    try {
      ReadPicture(reader);
    } catch (...) {
      failure = std::current_exception();
      NoMoreRows(true);
    }
    if (!failure) Work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void ReadPicture(PictureReader& reader) {
    constexpr int kBand = 32;
    // Nothing after the last row any block reads is read, as single runs do.
    const int height = order_.empty() ? 0 : blocks_[order_.back()].lastRow + 1;
    for (int row = 0; row < height; row += kBand) {
      const int count = std::min(kBand, height - row);
      reader.ReadRows(picture_.Row(row), reader.Width(), count);
      {
        std::lock_guard lock(rowsMutex_);
        rowsRead_ = row + count;
      }
      rowsCame_.notify_all();
    }
    if (height == picture_.Height()) reader.Finish();
    NoMoreRows(false);
  }

  void NoMoreRows(bool failed) {
    {
      std::lock_guard lock(rowsMutex_);
      readFailed_ = failed;
      readDone_ = true;
    }
    rowsCame_.notify_all();
  }

  // Whether the rows up to `lastRow` are in; false if they never will be.
  bool WaitForRows(int lastRow) {
    std::unique_lock lock(rowsMutex_);
    rowsCame_.wait(lock, [&] { return rowsRead_ > lastRow || readDone_; });
    return !readFailed_;
  }

  void Work() {
    for (std::size_t k = next_++; k < order_.size(); k = next_++) {
      const BatchBlock& block = blocks_[order_[k]];
      if (!WaitForRows(block.lastRow)) return;
      budget_.Take(block.samples);
      make_(order_[k]);
      budget_.Give(block.samples);
    }
  }

  RegionPicture& picture_;
  const std::vector<BatchBlock>& blocks_;
  const std::function<void(std::size_t)>& make_;
  SampleBudget budget_;
  std::vector<std::size_t> order_;  // blocks by their last row
  std::atomic<std::size_t> next_{0};
  std::mutex rowsMutex_;
  std::condition_variable rowsCame_;
  int rowsRead_ = 0;
  bool readDone_ = false;
  bool readFailed_ = false;
};

}  // namespace

int BlockLastRow(int W, int H, const Rotation& r, float degToRadFactor, int reach) {
  if (!BlockWithinLimit(r.side)) return -1;
  const PictureRect rect =
      BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, degToRadFactor, reach);
  return rect.Empty() ? -1 : rect.y1;
}

void RunBlockBatch(PictureReader& reader, RegionPicture& picture,
                   const std::vector<BatchBlock>& blocks, unsigned threads,
                   const std::function<void(std::size_t)>& make) {
  Batch(picture, blocks, make).Run(reader, threads);
}
