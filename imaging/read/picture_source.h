// A picture file opened once, for any number of PictureReaders that each read
// it from its first byte. A regular file is read at each reader's own offsets,
// so no reader moves another, and never through its name again: a file
// renamed over that name meanwhile is not seen. A pipe or a device is read as
// it comes, by one reader only.
#pragma once
#include <string>

class PictureSource {
 public:
  // Throws Exception("cannot open: <cause>") or, for a folder,
  // Exception("cannot read: Is a directory").
  explicit PictureSource(const std::string& path);
  ~PictureSource();
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;

  // Whether more than one reader can read it from its start.
  bool ReadsAgain() const { return regular_; }
  // The open file, for the readers; it outlives them.
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool regular_ = false;
};
