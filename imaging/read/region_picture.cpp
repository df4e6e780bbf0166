#include "region_picture.h"

#include <new>

#include <sys/mman.h>

RegionPicture::RegionPicture(int width, int height, const PictureRect& rect)
    : width_(width), height_(height), rect_(rect) {
  const int rows = rect.Empty() ? 0 : rect.y1 + 1;
  bytes_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * sizeof(std::uint32_t);
  if (bytes_ == 0) bytes_ = sizeof(std::uint32_t);
  void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Large pages where the kernel offers them: far fewer first touches for a
  // large rectangle, a few megabytes more for a small one. Not for a
  // rectangle much narrower than the picture: each of its rows would take a
  // large page of its own, a hundred megabytes zeroed for a small block of a
  // wide picture.
  if (!rect.Empty() && 2 * (static_cast<std::int64_t>(rect.x1) - rect.x0 + 1) >= width) {
    madvise(memory, bytes_, MADV_HUGEPAGE);
  }
  pixels_ = static_cast<std::uint32_t*>(memory);
}

RegionPicture::~RegionPicture() { munmap(pixels_, bytes_); }
