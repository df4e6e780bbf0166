// One output file, written whole or not at all. The content goes first to a
// file without a name (O_TMPFILE), linked into place once complete, so that
// nothing can be left behind by any way the process ends. Where the file
// system has no such files, it goes to a short temporary name beside the
// target instead (".swivlet-" and six characters, so any valid target name
// works), which is removed on failure and, while the file is open, on
// SIGTERM, SIGINT, SIGHUP and SIGXFSZ; the process then ends by that signal as
// it would have. Failures are Exception("cannot write: <cause>"), the cause in
// the system's words ("No space left on device") whenever a write was refused,
// whatever the encoder made of it.
#pragma once
#include <cstdio>
#include <string>

enum class TemporaryKind {
  AnonymousWherePossible,
  Named,  // always the short temporary name, as where anonymous files are missing
};

class OutputFile {
 public:
  explicit OutputFile(const std::string& path,
                      TemporaryKind kind = TemporaryKind::AnonymousWherePossible);
  // Without Commit, the content is discarded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where the encoder writes; buffered. A refused write is remembered.
  std::FILE* Stream() { return stream_; }
  // Whether the content has no name until Commit.
  bool Anonymous() const { return anonymous_; }

  // Flushes the content and puts the file in place under its name, replacing
  // any file of that name.
  void Commit();
  // The encoder gave up, saying `encoderCause`: discards the content and
  // throws, naming the system's cause instead when a write was refused.
  [[noreturn]] void Fail(const std::string& encoderCause);

 private:
  [[noreturn]] void Throw(const std::string& cause);
  void Discard();
  int LinkAnonymous();  // 0 or errno

  std::string name_;    // the target's last component
  int directory_ = -1;  // the target's directory
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  bool anonymous_ = false;
  std::string temporary_;  // the named temporary, while it exists
  int writeError_ = 0;     // the first errno of a refused write
  int watch_ = -1;         // the signal handlers' watch on the named temporary

  friend struct OutputStreamAccess;
};
