// Large allocations of swivlet-rotate (the decoded picture, above all) on the
// processor's large pages where the kernel offers them on request. Touching a
// fresh page for the first time costs the kernel a fault; with 4 KB pages a
// 4096 x 4096 picture takes 16,384 of them, which on virtual machines was
// measured to cost more than decoding the picture (0.3 to 0.5 s for 64 MB
// against 11 ms on 2 MB pages). Changes no result: only where memory lies.
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kLargePage = 2 << 20;
// Below this, allocations stay with malloc as they are.
constexpr std::size_t kLargeAllocation = 8 << 20;

void* Allocate(std::size_t size) {
  if (size >= kLargeAllocation) {
    const std::size_t rounded = (size + kLargePage - 1) / kLargePage * kLargePage;
    if (void* p = std::aligned_alloc(kLargePage, rounded)) {
      madvise(p, rounded, MADV_HUGEPAGE);  // a hint: refused, nothing changes
      return p;
    }
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every form of new and delete that these do not replace forwards to them,
// and all memory goes back through free().
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
