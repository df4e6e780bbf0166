// The exception family of the picture readers and writers and of the window and
// the tool above them: every error carries the message a user reads, and both
// show it as it stands. Kinds exist only where some caller tells them apart.
// Depends on the C++ standard library only.
#pragma once
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Silent: the application's error display shows nothing for it.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};

// Reading stored data ran past its end: "Stream read error".
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// A file that could not be opened, or opened but not read as a file (a
// folder): `Error()` is the system's errno, for a caller that reports it as
// such (the Python module's OSError).
class EFileError : public Exception {
 public:
  EFileError(const std::string& message, int error) : Exception(message), error_(error) {}
  int Error() const { return error_; }

 private:
  int error_;
};

// A graphic that cannot be made from its data.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// The JPEG library refused a stream: "JPEG error #<message code>". Where the
// library's own text was asked for, it comes along for the caller to show.
class EJPEG : public EInvalidGraphic {
 public:
  explicit EJPEG(int messageCode, std::string libraryText = {}, bool warning = false)
      : EInvalidGraphic(std::string(warning ? "JPEG warning #" : "JPEG error #") +
                        std::to_string(messageCode)),
        libraryText_(std::move(libraryText)) {}
  const std::string& LibraryText() const { return libraryText_; }

 private:
  std::string libraryText_;
};

// No memory left for a pixel image.
class EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Out of system resources") {}
};
