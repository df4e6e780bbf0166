#include "block_batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "geometry/block_region.h"
#include "geometry/thread_start.h"
#include "imaging/exception.h"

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
  Batch(OrientedReader& reader, RegionPicture& picture, const std::vector<BatchBlock>& blocks,
        const std::function<void(std::size_t, const BatchPicture&)>& make)
      : reader_(reader), picture_(picture), blocks_(blocks), make_(make) {}

  void Run(unsigned threads) {
    OrientedReader& reader = reader_;
    order_.resize(blocks_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    if (reader.Stored().ReadsByRegion()) {
      // Tile row by tile row, and along each: the blocks that share tiles
      // come together, while the tiles are still cached.
      const int gw = reader.Stored().RegionGrainWidth(), gh = reader.Stored().RegionGrainHeight();
      const auto tile = [&](std::size_t k) {
        const PictureRect r = reader.StoredRect(blocks_[k].rect);
        return std::pair(r.y0 / gh, r.x0 / gw);
      };
      std::stable_sort(order_.begin(), order_.end(),
                       [&](std::size_t a, std::size_t b) { return tile(a) < tile(b); });
      NoMoreRows(false);
    } else {
      std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        return blocks_[a].lastRow < blocks_[b].lastRow;
      });
    }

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
      if (!reader.Stored().ReadsByRegion()) ReadPicture(reader);
    } catch (...) {
      failure = std::current_exception();
      NoMoreRows(true);
    }
    if (!failure) Work();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void ReadPicture(OrientedReader& reader) {
    constexpr int kBand = 32;
    // Nothing after the last row any block reads is read, as single runs do.
    const int lastRow = order_.empty() ? -1 : blocks_[order_.back()].lastRow;
    const int storedRows = reader.Stored().Height();
    // A turned picture's shown rows need every stored row.
    const int height = reader.RowsInOrder() ? lastRow + 1 : lastRow < 0 ? 0 : storedRows;
    // The rows are written as the shown picture's, so the batch's rectangle
    // (BatchRect) must start at row 0 and span every column.
    const PictureRect written{0, 0, reader.Width() - 1,
                              reader.RowsInOrder() ? height - 1 : reader.Height() - 1};
    const PictureRect& held = picture_.Rect();
    if (height > 0 &&
        (held.x0 != 0 || held.y0 != 0 || held.x1 != written.x1 || !RectHolds(held, written))) {
      throw std::logic_error("the batch's picture does not hold the rows it reads");
    }
    if (height > 0) reader.Stored().Start(height - 1);
    for (int row = 0; row < height; row += kBand) {
      const int count = std::min(kBand, height - row);
      reader.ReadRows(picture_.Pixels().pixels, reader.Width(), count);
      if (!reader.RowsInOrder()) continue;
      {
        std::lock_guard lock(rowsMutex_);
        rowsRead_ = row + count;
      }
      rowsCame_.notify_all();
    }
    if (height == storedRows) reader.Finish();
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
      if (reader_.Stored().ReadsByRegion()) {
        MakeFromRegion(order_[k]);
        continue;
      }
      budget_.Take(block.samples);
      make_(order_[k], BatchPicture{picture_.View(), {}});
      budget_.Give(block.samples);
    }
  }

  // Reads the block's rectangle alone; a failure to read it is the block's.
  void MakeFromRegion(std::size_t k) {
    const BatchBlock& block = blocks_[k];
    const PictureRect& r = block.rect;
    const std::int64_t held =
        block.samples + (r.Empty() ? 0 : std::int64_t{r.x1 - r.x0 + 1} * (r.y1 - r.y0 + 1));
    budget_.Take(held);
    BatchPicture source;
    std::optional<RegionPicture> region;
    try {
      region.emplace(picture_.Width(), picture_.Height(), r);
      reader_.ReadRegion(region->Pixels());
      source.view = region->View();
    } catch (const Exception& e) {
      source.failure = e.Message();
    } catch (const std::bad_alloc&) {
      source.failure = "out of memory";
    }
    make_(k, source);
    region.reset();
    budget_.Give(held);
  }

  OrientedReader& reader_;
  RegionPicture& picture_;
  const std::vector<BatchBlock>& blocks_;
  const std::function<void(std::size_t, const BatchPicture&)>& make_;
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

PictureRect BlockRect(int W, int H, const Rotation& r, float degToRadFactor, int reach) {
  if (!BlockWithinLimit(r.side)) return {};
  return BlockReadRect(W, H, r.centre.x, r.centre.y, r.N, r.angle, degToRadFactor, reach);
}

int BlockLastRow(int W, int H, const Rotation& r, float degToRadFactor, int reach) {
  const PictureRect rect = BlockRect(W, H, r, degToRadFactor, reach);
  return rect.Empty() ? -1 : rect.y1;
}

BatchBlock BatchBlockOf(int W, int H, const Rotation& r, float degToRadFactor, std::int64_t samples,
                        int reach) {
  const PictureRect rect = BlockRect(W, H, r, degToRadFactor, reach);
  return {rect.Empty() ? -1 : rect.y1, samples, rect};
}

PictureRect BatchRect(OrientedReader& reader, const std::vector<BatchBlock>& blocks) {
  // Read by region, each block reads and is limited on its own.
  if (reader.Stored().ReadsByRegion()) return PictureRect{};
  int lastRow = -1;
  for (const BatchBlock& block : blocks) lastRow = std::max(lastRow, block.lastRow);
  if (lastRow < 0) return PictureRect{};
  // A turned picture is read whole (ReadPicture).
  if (!reader.RowsInOrder()) lastRow = reader.Height() - 1;
  reader.Stored().CheckLimit(reader.RowsInOrder() ? lastRow : -1);
  return PictureRect{0, 0, reader.Width() - 1, lastRow};
}

void RunBlockBatch(OrientedReader& reader, RegionPicture& picture,
                   const std::vector<BatchBlock>& blocks, unsigned threads,
                   const std::function<void(std::size_t, const BatchPicture&)>& make) {
  Batch(reader, picture, blocks, make).Run(threads);
}
