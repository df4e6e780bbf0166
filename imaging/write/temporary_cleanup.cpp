#include "temporary_cleanup.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];

// More than the writers any batch runs at once; a further one waits.
constexpr int kWatches = 64;

// Read by the handler, so plain data: the name is set before `armed` is
// raised (release) and the handler reads it after seeing `armed` (acquire);
// lock-free atomics are safe in a handler.
struct Watch {
  int directory = -1;
  char name[32] = {};
  std::atomic<bool> armed{false};
};
Watch gWatches[kWatches];
static_assert(std::atomic<bool>::is_always_lock_free);

// The rest is kept by the arming threads, under the mutex.
std::mutex gMutex;
std::condition_variable gFreed;
bool gTaken[kWatches];
int gInUse = 0;
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  for (Watch& watch : gWatches) {
    if (watch.armed.load(std::memory_order_acquire)) unlinkat(watch.directory, watch.name, 0);
  }
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked, so this ends the process with the signal's own status.
  raise(signal);
  errno = savedErrno;  // reached only if something else caught it meanwhile
}

void InstallHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    gInstalled[k] = false;
    if (sigaction(kSignals[k], nullptr, &gPrevious[k]) != 0) continue;
    // An ignored signal ends nothing, and a caller's own handler keeps its say.
    if (gPrevious[k].sa_handler != SIG_DFL) continue;
    gInstalled[k] = sigaction(kSignals[k], &action, nullptr) == 0;
  }
}

void RestoreHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (gInstalled[k]) sigaction(kSignals[k], &gPrevious[k], nullptr);
    gInstalled[k] = false;
  }
}

}  // namespace

int ArmTemporaryCleanup(int directoryFd, const char* name) {
  std::unique_lock lock(gMutex);
  gFreed.wait(lock, [] { return gInUse < kWatches; });
  int k = 0;
  while (gTaken[k]) ++k;
  gTaken[k] = true;
  Watch& watch = gWatches[k];
  watch.directory = directoryFd;
  std::strncpy(watch.name, name, sizeof watch.name - 1);
  watch.name[sizeof watch.name - 1] = '\0';
  watch.armed.store(true, std::memory_order_release);
  // The handlers are in place while anything is watched, and only then.
  if (gInUse++ == 0) InstallHandlers();
  return k;
}

void DisarmTemporaryCleanup(int watch) {
  {
    std::lock_guard lock(gMutex);
    gWatches[watch].armed.store(false, std::memory_order_release);
    gTaken[watch] = false;
    if (--gInUse == 0) RestoreHandlers();
  }
  gFreed.notify_one();
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
