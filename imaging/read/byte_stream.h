// A picture's bytes as they come, from a file or from memory, never held
// whole: a file of any size (or a device that never ends) costs one chunk of
// memory. The first bytes can be looked at before reading starts, to tell the
// format. A budget caps how many bytes may be read in all, so that a stream
// without a picture's end is given up instead of read for ever. Reading is
// called from inside the decoding libraries, so failures are kept, not
// thrown, for the caller to report.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

class ByteStream {
 public:
  explicit ByteStream(std::span<const std::uint8_t> bytes);
  // Throws EFileError("cannot open: <cause>") or, for a folder,
  // EFileError("cannot read: Is a directory"), with the errno.
  explicit ByteStream(const std::string& path);
  // Reads the open file `fd` from its first byte, which stays open for its
  // owner to close: a regular file at offsets of this stream's own (pread),
  // so that many streams can read one open file, each from its start; a
  // pipe or a device as it comes.
  explicit ByteStream(int fd);
  ~ByteStream();
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Up to `count` of the first bytes, left to be read again. Only before
  // the first Read; a failure shows as fewer bytes and Failure().
  std::span<const std::uint8_t> Peek(std::size_t count);
  // Up to `max` bytes; 0 at the end, or on a failure that Failure() names.
  std::size_t Read(std::uint8_t* to, std::size_t max);

  // Reading more than `total` bytes in all is a failure.
  void SetBudget(std::uint64_t total) { budget_ = total; }
  std::uint64_t Consumed() const { return consumed_; }
  // For a reader that must seek: the file's descriptor when it seeks (a
  // regular file), else -1; and without a file, every byte given.
  int SeekableDescriptor() const;
  std::span<const std::uint8_t> Memory() const { return whole_; }
  const std::string& Failure() const { return failure_; }
  // Before each read of the source: once `stopped` says so, reading fails
  // with "stopped". It must not throw.
  void StopWhen(std::function<bool()> stopped) { stopped_ = std::move(stopped); }

 private:
  std::size_t ReadSource(std::uint8_t* to, std::size_t max);

  int fd_ = -1;
  bool owned_ = true;                     // closed here
  bool positional_ = false;               // read at consumed_, not at the file's offset
  std::span<const std::uint8_t> memory_;  // the bytes not read yet, without a file
  std::span<const std::uint8_t> whole_;   // all of them
  std::vector<std::uint8_t> peeked_;      // looked at, not read yet
  std::size_t peekedPos_ = 0;
  std::uint64_t consumed_ = 0;
  std::uint64_t budget_ = std::numeric_limits<std::uint64_t>::max();
  std::string failure_;
  std::function<bool()> stopped_;
};

// Opens a file for reading; throws Exception("cannot open: <cause>") or, for
// a folder, Exception("cannot read: Is a directory").
int OpenForReading(const std::string& path);
