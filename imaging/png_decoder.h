// A picture file's PNG, read from a stream through libpng's simplified reader:
// 8-bit RGB out, sixteen-bit samples scaled down plainly, transparency laid
// over white, as on a fresh bitmap. That reader gives no line at a time, so
// Start decodes the whole picture into memory the caller's size check has
// bounded; the lines are then handed out from there. Failures are
// Exception("corrupt or truncated PNG data (<libpng's words>)"), or the
// stream's own failure where reading it failed.
#pragma once
#include <cstdint>
#include <memory>

class ByteStream;

class PngFileDecoder {
 public:
  // Reads the header.
  explicit PngFileDecoder(ByteStream& stream);
  ~PngFileDecoder();
  PngFileDecoder(const PngFileDecoder&) = delete;
  PngFileDecoder& operator=(const PngFileDecoder&) = delete;

  int Width() const;
  int Height() const;
  void Start();
  // The next line, top to bottom: Width() triples of 8-bit red, green, blue.
  const std::uint8_t* ReadLine();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
