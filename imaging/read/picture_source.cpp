/*
 * Holds one descriptor from constructor to destructor; a failed fstat counts as not rereadable.
 */
#include "picture_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include "byte_stream.h"

PictureSource::PictureSource(const std::string& path) : fd_(OpenForReading(path)) {
  struct stat info {};
  regular_ = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

PictureSource::~PictureSource() { close(fd_); }
