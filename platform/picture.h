// TPicture: holds at most one graphic, reads it from a stored payload, and
// hands out its bitmap. Its size is the graphic's, 0 x 0 when it holds none.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "bitmap.h"
#include "graphic.h"

class TPicture {
 public:
  TPicture() = default;
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  int Width() const;
  int Height() const;
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);

  // The bitmap the picture holds. A graphic of any other kind is destroyed and
  // an empty bitmap takes its place, which is a change.
  TBitmap& Bitmap();

  // The stored payload: a one-byte length N, N bytes of class name, then the
  // named class's own data. An unknown name leaves the picture empty; running
  // short is "Stream read error"; the graphic's own errors pass through.
  void LoadFromPayload(std::span<const std::uint8_t> block);

  // Every change of the held graphic or of its content.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }

  std::unique_ptr<TGraphic> graphic_;
};
