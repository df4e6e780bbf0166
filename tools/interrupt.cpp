#include "interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/exception.h"

namespace {

struct Registry {
  std::mutex mutex;
  std::set<std::string> temporaries;
};

// Never destroyed: the watching thread may still hold it while the program
// exits.
Registry& Pending() {
  static Registry* registry = new Registry;
  return *registry;
}

Exception WriteFailure(int error) { return Exception(std::string("cannot write: ") + std::strerror(error)); }

// Beside the output, so the rename stays on one file system, and short, so any
// name that can be written can have its temporary.
std::string TemporaryBeside(const std::string& path) {
  return path.substr(0, path.rfind('/') + 1) + ".swivlet-XXXXXX";
}

}  // namespace

void WatchInterrupts() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) sigaddset(&signals, sig);
  }
  // Blocked here, inherited by every thread started later, taken by one.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int sig = 0;
    if (sigwait(&signals, &sig) != 0) return;
    Registry& registry = Pending();
    // Held until the end: no output is put in place after its removal.
    registry.mutex.lock();
    for (const std::string& name : registry.temporaries) unlink(name.c_str());
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig);
  }).detach();
}

PendingFile::PendingFile(const std::string& path) : path_(path), temporary_(TemporaryBeside(path)) {
  std::lock_guard lock(Pending().mutex);
  // Read once, under the lock: umask can only be read by setting it.
  static const mode_t mask = [] {
    const mode_t m = umask(0);
    umask(m);
    return m;
  }();
  const int fd = mkstemp(temporary_.data());
  if (fd < 0) throw WriteFailure(errno);
  Pending().temporaries.insert(temporary_);
  fchmod(fd, 0666 & ~mask);  // as a plain create would have made it
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    Pending().temporaries.erase(temporary_);
    throw WriteFailure(error);
  }
}

PendingFile::~PendingFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (placed_) return;
  std::lock_guard lock(Pending().mutex);
  unlink(temporary_.c_str());
  Pending().temporaries.erase(temporary_);
}

void PendingFile::PutInPlace() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) throw WriteFailure(errno);
  std::lock_guard lock(Pending().mutex);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) throw WriteFailure(errno);
  Pending().temporaries.erase(temporary_);
  placed_ = true;
}
