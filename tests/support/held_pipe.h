// A named pipe that a test fills when it chooses: a run that reads its picture
// from it waits, wherever the test holds it, for the rest.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string_view>

class HeldPipe {
 public:
  // Made at `path` and opened at both ends, so that neither the test nor the
  // reader waits for the other to open it.
  explicit HeldPipe(const std::filesystem::path& path) {
    if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR);
  }
  ~HeldPipe() { Close(); }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

  bool Ready() const { return fd_ >= 0; }
  // Less than a pipe holds (64 KiB) goes in at once, whether or not it is read.
  void Send(std::string_view bytes) {
    while (!bytes.empty() && fd_ >= 0) {
      const ssize_t wrote = write(fd_, bytes.data(), bytes.size());
      if (wrote <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
  }
  // The reader comes to the end of the file.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};
