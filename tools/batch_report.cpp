/*
 * Worker threads report jobs in whatever order they end; one mutex turns that into failure
 * messages at once and info lines in list order.
 */
#include "batch_report.h"

#include <cstdio>

#include <malloc.h>

void KeepBlockBuffersInHeap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

BatchReport::BatchReport(std::size_t count, std::string list, bool info, Progress& progress)
    : list_(std::move(list)), info_(info), progress_(progress), finished_(count, false) {}

void BatchReport::Finish(std::size_t k, int line, const std::string& error,
                         const std::function<std::string(std::size_t)>& infoLine) {
  std::lock_guard lock(mutex_);
  finished_[k] = true;
  if (!error.empty()) {
    failed_ = true;
    progress_.Say("swivlet-rotate: " + list_ + ":" + std::to_string(line) + ": " + error);
  }
  if (!info_) return;
  for (; printed_ < finished_.size() && finished_[printed_]; ++printed_) {
    std::printf("%s\n", infoLine(printed_).c_str());
  }
  std::fflush(stdout);
}
