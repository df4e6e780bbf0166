/*
 * Keeps a status line on a terminal from a thread of its own. Done and Stage only change atomics,
 * which Tick reads through Line about five times a second. The mutex guards stop_, shown_ and the
 * line on the screen, so Say and the destructor can clear it without mixing output; ClearLocked
 * needs that mutex held.
 */
#include "progress.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

#include "geometry/thread_start.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long a run goes unshown. SWIVLET_PROGRESS_DELAY_MS replaces it, so a
// test need not run for a second to see the display.
Clock::duration Delay() {
  if (const char* text = std::getenv("SWIVLET_PROGRESS_DELAY_MS")) {
    return std::chrono::milliseconds(std::atol(text));
  }
  return std::chrono::seconds(1);
}

std::string Minutes(double seconds) {
  // Rounds to the nearest second before splitting: 89.6 becomes 90 and prints as 1:30.
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace

Progress::Progress(long long total, bool quiet) : total_(total) {
  // Without a ticker shown_ stays false, so Say still writes its line but has nothing to clear.
  if (quiet || !isatty(STDERR_FILENO)) return;
  try {
    ticker_ = StartThread([this] { Tick(); });
  } catch (const std::system_error&) {
    // No thread to spare: the run goes on without its progress line.
  }
}

Progress::~Progress() {
  if (!ticker_.joinable()) return;
  {
    // Setting stop_ under the mutex keeps Tick from missing it between its test and its wait. The
    // lock ends before join, since Tick must take the mutex again to leave the wait.
    std::lock_guard lock(mutex_);
    stop_ = true;
    ClearLocked();
  }
  wake_.notify_all();
  ticker_.join();
}

void Progress::Stage(const char* name) { stage_.store(name, std::memory_order_relaxed); }

void Progress::Say(const std::string& line) {
  std::lock_guard lock(mutex_);
  ClearLocked();
  std::fprintf(stderr, "%s\n", line.c_str());
}

void Progress::Tick() {
  std::unique_lock lock(mutex_);
  // True when the run ended within the delay: a short run never shows a line.
  if (wake_.wait_until(lock, start_ + Delay(), [this] { return stop_; })) return;
  while (!stop_) {
    // Returns to the line's start and erases what is left of it, so a shorter text leaves no
    // remains.
    std::fprintf(stderr, "\r%s\033[K", Line().c_str());
    std::fflush(stderr);
    shown_ = true;
    wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stop_; });
  }
}

std::string Progress::Line() const {
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const char* stage = stage_.load();
  if (total_ == 0 || *stage != '\0')
    return std::string("swivlet-rotate: ") + stage + ", " + Minutes(seconds);
  const long long done = done_.load(std::memory_order_relaxed);
  const double rate = seconds > 0 ? done / seconds : 0;
  std::string line =
      "swivlet-rotate: " + std::to_string(done) + " of " + std::to_string(total_) + " edges";
  char text[64];
  std::snprintf(text, sizeof text, ", %.1f/s", rate);
  line += text;
  // Needs a finished edge, or the rate would be 0 and divide. With 30 of 90 done in 10 s the rate
  // is 3/s, and the 60 left take 0:20.
  if (done > 0) line += ", " + Minutes((total_ - done) / rate) + " left";
  return line;
}

void Progress::ClearLocked() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}
