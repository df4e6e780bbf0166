#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/exception.h"
#include "temporary_cleanup.h"

// The buffered stream's write side: every byte reaches the file or the first
// refusal is kept, since an encoder's own word for it ("Write Error") hides
// the cause.
struct OutputStreamAccess {
  static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
    auto& file = *static_cast<OutputFile*>(cookie);
    std::size_t done = 0;
    while (done < size) {
      const ssize_t wrote = ::write(file.fd_, bytes + done, size - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        if (file.writeError_ == 0) file.writeError_ = wrote < 0 ? errno : ENOSPC;
        // Nothing or part written: the stream counts it as an error either way.
        return done > 0 ? static_cast<ssize_t>(done) : -1;
      }
      done += static_cast<std::size_t>(wrote);
    }
    return static_cast<ssize_t>(done);
  }
};

namespace {

std::string ProcLink(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A short name beside the target: ".swivlet-" and six random characters.
std::string TemporaryName() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One generator a thread: files are made on several at once.
  thread_local std::mt19937 generator{std::random_device{}()};
  std::string name = ".swivlet-";
  for (int k = 0; k < 6; ++k) name += kLetters[generator() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, TemporaryKind kind) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : path.substr(0, slash);
  name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name_.empty()) Throw(std::strerror(EISDIR));
  directory_ = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) Throw(std::strerror(errno));

  if (kind == TemporaryKind::AnonymousWherePossible) {
    fd_ = openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // Linking it into place goes through /proc; without it, a name it is.
    if (fd_ >= 0 && access(ProcLink(fd_).c_str(), F_OK) != 0) {
      close(fd_);
      fd_ = -1;
    }
    anonymous_ = fd_ >= 0;
  }
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = TemporaryName();
    // Created and watched in one step: a signal in between would leave it
    // behind, and watching a name before it is ours could remove another's.
    const CleanupSignalsHeld held;
    fd_ = openat(directory_, temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      watch_ = ArmTemporaryCleanup(directory_, temporary_.c_str());
      break;
    }
    const int error = errno;
    temporary_.clear();
    if (error != EEXIST || attempt == 100) Throw(std::strerror(error));
  }
  stream_ = fopencookie(
      this, "w", cookie_io_functions_t{nullptr, OutputStreamAccess::Write, nullptr, nullptr});
  if (stream_ == nullptr) {
    const int error = errno;
    Discard();
    Throw(std::strerror(error));
  }
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (stream_ != nullptr) {
    // Whatever is still buffered is not wanted: with the file closed first,
    // closing the stream writes none of it.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  {
    const CleanupSignalsHeld held;
    if (!temporary_.empty()) unlinkat(directory_, temporary_.c_str(), 0);
    temporary_.clear();
    if (watch_ >= 0) DisarmTemporaryCleanup(watch_);
    watch_ = -1;
  }
  if (directory_ >= 0) close(directory_);
  directory_ = -1;
}

void OutputFile::Throw(const std::string& cause) {
  Discard();
  throw Exception("cannot write: " + cause);
}

void OutputFile::Fail(const std::string& encoderCause) {
  Throw(writeError_ != 0 ? std::strerror(writeError_) : encoderCause);
}

int OutputFile::LinkAnonymous() {
  const std::string link = ProcLink(fd_);
  if (linkat(AT_FDCWD, link.c_str(), directory_, name_.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST) return errno;
  // The name is taken: a link under a temporary name goes over it in one step.
  // Watched while it exists: another thread may take a signal meanwhile (this
  // one holds them, see Commit).
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    temporary = TemporaryName();
    if (linkat(AT_FDCWD, link.c_str(), directory_, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0)
      break;
    if (errno != EEXIST || attempt == 100) return errno;
  }
  const int watch = ArmTemporaryCleanup(directory_, temporary.c_str());
  int error = 0;
  if (renameat(directory_, temporary.c_str(), directory_, name_.c_str()) != 0) {
    error = errno;
    unlinkat(directory_, temporary.c_str(), 0);
  }
  DisarmTemporaryCleanup(watch);
  return error;
}

void OutputFile::Commit() {
  if (std::fflush(stream_) != 0 && writeError_ == 0) writeError_ = errno ? errno : EIO;
  if (writeError_ != 0) Throw(std::strerror(writeError_));
  int error = 0;
  {
    // Between the link and the rename, or the rename and forgetting the
    // temporary name, a signal would leave a name behind: held until done.
    const CleanupSignalsHeld held;
    if (anonymous_) {
      error = LinkAnonymous();
    } else if (renameat(directory_, temporary_.c_str(), directory_, name_.c_str()) == 0) {
      temporary_.clear();
    } else {
      error = errno;
    }
  }
  if (error != 0) Throw(std::strerror(error));
  Discard();
}
