// Removes named temporary files when SIGTERM, SIGINT, SIGHUP or SIGXFSZ ends
// the process, which then ends by that signal as it would have (a signal that
// was ignored stays ignored). Several files at once, armed from any threads:
// whichever thread the signal lands on removes every file armed then.
#pragma once
#include <signal.h>

// Watches `name` in the directory `directoryFd` until disarmed; returns the
// watch to disarm. The name must be short (below 32 bytes). While as many
// files as the table holds are watched, waits for one to be disarmed.
int ArmTemporaryCleanup(int directoryFd, const char* name);
void DisarmTemporaryCleanup(int watch);

// Holds the four signals back in this thread for its lifetime, so a step that
// must finish (putting a complete file in place) is not cut in two by a
// handler running on it; they arrive after it.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
