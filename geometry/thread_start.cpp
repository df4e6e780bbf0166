/*
 * Holds the starter in one static, built on first use and shared without a lock, so swapping it
 * must not overlap a start.
 */
#include "thread_start.h"

#include <system_error>
#include <utility>

namespace {

std::thread PlainThread(std::function<void()> work) { return std::thread(std::move(work)); }

ThreadStarter& Starter() {
  static ThreadStarter starter = PlainThread;
  return starter;
}

}  // namespace

ThreadStarter SetThreadStarter(ThreadStarter starter) {
  if (!starter) starter = PlainThread;
  return std::exchange(Starter(), std::move(starter));
}

std::thread StartThread(std::function<void()> work) {
  try {
    return Starter()(std::move(work));
  } catch (const std::system_error& e) {
    // Keeps the original code, so what() still ends with the cause; other exceptions pass
    // unchanged.
    throw std::system_error(e.code(), "cannot start a thread");
  }
}
