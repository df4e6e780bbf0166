/*
 * Serves bytes from a descriptor or a memory span through ReadSource, where the stop callback, the
 * budget and the consumed_ count are handled for Peek and Read alike. Read drains the peeked bytes
 * first, so a decoder still sees the stream from its start. A failure is final: ReadSource returns
 * 0 from then on.
 */
#include "byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "imaging/exception.h"

ByteStream::ByteStream(std::span<const std::uint8_t> bytes) : memory_(bytes), whole_(bytes) {}

int OpenForReading(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    throw EFileError(std::string("cannot open: ") + std::strerror(error), error);
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw EFileError(std::string("cannot read: ") + std::strerror(EISDIR), EISDIR);
  }
  return fd;
}

ByteStream::ByteStream(const std::string& path) : fd_(OpenForReading(path)) {}

// positional_ is worked out from fd_, so fd_ must stay declared before it.
ByteStream::ByteStream(int fd) : fd_(fd), owned_(false), positional_(SeekableDescriptor() >= 0) {}

ByteStream::~ByteStream() {
  if (fd_ >= 0 && owned_) close(fd_);
}

int ByteStream::SeekableDescriptor() const {
  struct stat info {};
  return fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) ? fd_ : -1;
}

std::size_t ByteStream::ReadSource(std::uint8_t* to, std::size_t max) {
  if (!failure_.empty() || max == 0) return 0;
  if (stopped_ && stopped_()) {
    failure_ = "stopped";
    return 0;
  }
  if (consumed_ >= budget_) {
    failure_ = "no end of the picture within its first " + std::to_string(budget_) + " bytes";
    return 0;
  }
  // With a budget of 100 and 90 consumed, a request for 4096 gets at most 10 bytes; once all 100
  // are consumed, the next request fails.
  max = static_cast<std::size_t>(std::min<std::uint64_t>(max, budget_ - consumed_));
  std::size_t got = 0;
  if (fd_ < 0) {
    got = std::min(max, memory_.size());
    std::memcpy(to, memory_.data(), got);
    memory_ = memory_.subspan(got);
  } else {
    ssize_t n;
    do {
      n = positional_ ? ::pread(fd_, to, max, static_cast<off_t>(consumed_)) : ::read(fd_, to, max);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      failure_ = std::string("cannot read: ") + std::strerror(errno);
      return 0;
    }
    got = static_cast<std::size_t>(n);
  }
  consumed_ += got;
  return got;
}

std::span<const std::uint8_t> ByteStream::Peek(std::size_t count) {
  // A pipe may deliver less than asked, so this repeats until there is enough or nothing more
  // comes.
  while (peeked_.size() < count) {
    const std::size_t had = peeked_.size();
    peeked_.resize(count);
    const std::size_t got = ReadSource(peeked_.data() + had, count - had);
    peeked_.resize(had + got);
    if (got == 0) break;
  }
  return {peeked_.data(), std::min(count, peeked_.size())};
}

std::size_t ByteStream::Read(std::uint8_t* to, std::size_t max) {
  if (peekedPos_ < peeked_.size()) {
    // May return less than max although more follows; only 0 for a nonzero max means the end or a
    // failure.
    const std::size_t got = std::min(max, peeked_.size() - peekedPos_);
    std::memcpy(to, peeked_.data() + peekedPos_, got);
    peekedPos_ += got;
    return got;
  }
  return ReadSource(to, max);
}
