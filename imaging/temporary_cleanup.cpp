#include "temporary_cleanup.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ};

// Read by the handler, so plain data: set before arming, cleared after.
int gDirectory = -1;
char gName[32];
volatile sig_atomic_t gArmed = 0;
struct sigaction gPrevious[sizeof kSignals / sizeof kSignals[0]];
bool gInstalled[sizeof kSignals / sizeof kSignals[0]];

void RemoveAndEnd(int signal) {
  const int savedErrno = errno;
  if (gArmed) unlinkat(gDirectory, gName, 0);
  // SA_RESETHAND has put back the default action and SA_NODEFER leaves the
  // signal unblocked, so this ends the process with the signal's own status.
  raise(signal);
  errno = savedErrno;  // reached only if something else caught it meanwhile
}

}  // namespace

void ArmTemporaryCleanup(int directoryFd, const char* name) {
  gDirectory = directoryFd;
  std::strncpy(gName, name, sizeof gName - 1);
  gName[sizeof gName - 1] = '\0';
  gArmed = 1;
  for (std::size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; ++k) {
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

void DisarmTemporaryCleanup() {
  gArmed = 0;
  for (std::size_t k = 0; k < sizeof kSignals / sizeof kSignals[0]; ++k) {
    if (gInstalled[k]) sigaction(kSignals[k], &gPrevious[k], nullptr);
    gInstalled[k] = false;
  }
}

CleanupSignalsHeld::CleanupSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kSignals) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

CleanupSignalsHeld::~CleanupSignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
