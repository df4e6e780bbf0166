// Ctrl+C (and SIGTERM, SIGHUP) while outputs are being written: the outputs
// already in place stay, the ones being written are removed, and the program
// then dies of the signal as it would have without any of this. An output is
// written under a temporary name and renamed into place; the rename and the
// removal exclude each other, so every output is whole or absent.
#pragma once
#include <cstdio>
#include <string>

// Call once, before any other thread starts. Signals that were ignored when the
// program started (as for background jobs of a script) stay ignored.
void WatchInterrupts();

// A temporary file with a short name made beside `path`, known to the watcher until it is either
// renamed into place or removed.
class PendingFile {
 public:
  // Throws Exception("cannot write: <cause>") if the file cannot be made.
  explicit PendingFile(const std::string& path);
  ~PendingFile();  // removes the temporary file unless it was put in place
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  std::FILE* Stream() const { return file_; }
  // Closes the temporary file and renames it to the path; throws as the
  // constructor does.
  void PutInPlace();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool placed_ = false;
};
