// What an --edges batch and a --boxes batch share once their jobs are made:
// the heap kept for many blocks' buffers, failures of the picture as the
// run's own, and each job's outcome reported as it is done, its failure at
// once and its --info line in the list's order.
#pragma once
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "block_work.h"
#include "imaging/exception.h"
#include "progress.h"

// Each block's buffers (its bands, the encoder's state) are a few hundred
// kilobytes, past the size from which the C library maps fresh pages for
// every allocation and returns them at once: a thousand blocks meant a
// thousand rounds of page faults and kernel zeroing. Kept in the heap and
// reused instead; the picture itself is mapped apart (RegionPicture).
void KeepBlockBuffersInHeap();

// Runs `work`, whose faults are the picture's: an Exception or running out of
// memory becomes the Failure naming the picture.
template <typename Work>
void AsPictureFailure(const std::optional<std::string>& picture, Work work) {
  try {
    work();
  } catch (const Exception& e) {
    throw Failure{PictureName(picture), e.Message()};
  } catch (const std::bad_alloc&) {
    throw Failure{PictureName(picture), "out of memory"};
  }
}

class BatchReport {
 public:
  // `count` jobs of the list named `list` (as messages name it); `info`:
  // whether --info lines are printed.
  BatchReport(std::size_t count, std::string list, bool info, Progress& progress);

  // Job k is done: its failure, if `error` is not empty, goes to the progress
  // line's stream at once, naming its list `line`; then every --info line
  // whose job and all jobs before it are done is printed, infoLine(i) giving
  // job i's. Safe to call from several threads at once.
  void Finish(std::size_t k, int line, const std::string& error,
              const std::function<std::string(std::size_t)>& infoLine);

  // The exit status: 1 if any job failed.
  int Status() const { return failed_ ? 1 : 0; }

 private:
  const std::string list_;
  const bool info_;
  Progress& progress_;
  std::mutex mutex_;
  std::vector<bool> finished_;
  std::size_t printed_ = 0;
  bool failed_ = false;
};
