// Removes a named temporary file when SIGTERM, SIGINT, SIGHUP or SIGXFSZ ends
// the process, which then ends by that signal as it would have (a signal that
// was ignored stays ignored). One file at a time; not for threads that write
// files at once.
#pragma once
#include <signal.h>

// Watches `name` in the directory `directoryFd` until Disarm. The name must be
// short (below 32 bytes).
void ArmTemporaryCleanup(int directoryFd, const char* name);
void DisarmTemporaryCleanup();

// Holds the four signals back for its lifetime, so a step that must finish
// (putting a complete file in place) is not cut in two; they arrive after it.
class CleanupSignalsHeld {
 public:
  CleanupSignalsHeld();
  ~CleanupSignalsHeld();
  CleanupSignalsHeld(const CleanupSignalsHeld&) = delete;
  CleanupSignalsHeld& operator=(const CleanupSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};
