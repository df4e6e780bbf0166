// A picture file opened once for the window. Its header (the shown size, the
// orientation and the profile) is read when it opens, and every decode of its
// pixels reads that same open file from its start, never its name again: a
// file renamed over the name in between is not seen, so the pixels always
// belong to the header. A later decode that finds another header (the file
// rewritten in place) is refused. Pixels come as viewers show them, in an
// image of the canvas's format. Knows nothing of the form.
#pragma once
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PictureReader;
class PictureSource;

struct PictureFileHeader {
  int width = 0;  // shown: the orientation applied
  int height = 0;
  int orientation = 1;
  std::vector<std::uint8_t> profile;  // the embedded RGB profile; empty without one
};

class OpenedPictureFile {
 public:
  // Opens the file and reads its header; throws the reader's Exception, the
  // cause alone.
  explicit OpenedPictureFile(const std::string& path);
  ~OpenedPictureFile();
  OpenedPictureFile(const OpenedPictureFile&) = delete;
  OpenedPictureFile& operator=(const OpenedPictureFile&) = delete;

  const std::string& Path() const { return path_; }
  const PictureFileHeader& Header() const { return header_; }
  // Whether a first look can be decoded smaller than the picture, its full
  // pixels after: a JPEG as stored (orientation 1), in a file that can be
  // read again from its start (not a pipe).
  bool DecodesReduced() const;

  // Asked between the decoder's steps with the stored rows decoded so far;
  // once it says true the decode ends. It must not throw.
  using StopWhen = std::function<bool(int rows)>;
  // Decodes the picture as viewers show it, or where DecodesReduced
  // `reduction` (2, 4 or 8) times smaller each way; an empty image when
  // stopped. The first decode is made by the reader that read the header,
  // later ones by fresh readers of the same open file, from any thread.
  // Throws the reader's Exception (the cause alone), EOutOfResources, or
  // std::bad_alloc.
  QImage Decode(int reduction = 1, const StopWhen& stopped = {});

 private:
  std::unique_ptr<PictureReader> Reader();

  std::string path_;
  std::unique_ptr<PictureSource> source_;
  PictureFileHeader header_;
  int storedWidth_ = 0;
  int storedHeight_ = 0;
  bool jpeg_ = false;
  std::mutex lock_;
  std::unique_ptr<PictureReader> first_;  // read the header; makes the first decode
};
