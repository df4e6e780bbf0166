// The one-line progress display on standard error: done of total, rate and
// time left (or, for a single edge, the stage and the time so far). It shows
// only when standard error is a terminal and the run is not quiet, appears once
// the run has taken about a second, rewrites its line in place and is cleared
// when the run ends. Messages go through Say so they never mix with it.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class Progress {
 public:
  // total 0: a single job, shown by its stage.
  Progress(long long total, bool quiet);
  ~Progress();  // clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // While a stage is named (a literal), it is shown instead of the count.
  void Stage(const char* name);
  void Done() { done_.fetch_add(1, std::memory_order_relaxed); }
  // Writes one line to standard error above the display.
  void Say(const std::string& line);

 private:
  void Tick();
  std::string Line() const;
  void ClearLocked();

  const long long total_;
  std::atomic<long long> done_{0};
  std::atomic<const char*> stage_{""};
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool shown_ = false;
  std::thread ticker_;
};
