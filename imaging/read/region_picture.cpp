#include "region_picture.h"

#include <new>

#include <sys/mman.h>

RegionPicture::RegionPicture(int width, int height, const PictureRect& rect)
    : width_(width), height_(height), rect_(rect) {
  const std::size_t pixels = rect.Empty() ? 0
                                          : static_cast<std::size_t>(rect.x1 - rect.x0 + 1) *
                                                static_cast<std::size_t>(rect.y1 - rect.y0 + 1);
  bytes_ = pixels == 0 ? sizeof(std::uint32_t) : pixels * sizeof(std::uint32_t);
  // Mapped rather than allocated: its pages come zeroed by the kernel only as
  // the reader first writes them, not once more by the allocator.
  void* memory = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Large pages where the kernel offers them: far fewer first touches for a
  // large rectangle. Only aligned large pages inside the mapping are used,
  // so a small rectangle keeps small ones and costs no more.
  madvise(memory, bytes_, MADV_HUGEPAGE);
  pixels_ = static_cast<std::uint32_t*>(memory);
}

RegionPicture::~RegionPicture() { munmap(pixels_, bytes_); }
