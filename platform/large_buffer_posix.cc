#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tessellog::platform {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t size, std::size_t unit) {
  return (size + unit - 1) / unit * unit;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t size) : size_(size) {
  if (size == 0) return;
  // Large pages only where the mapping starts at a multiple of their size:
  // map a page more than needed and give back what lies before and after.
  mapped_ = RoundUp(size, kLargePage);
  const std::size_t mapping = mapped_ + kLargePage;
  void* const start =
      ::mmap(nullptr, mapping, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t aligned = RoundUp(begin, kLargePage);
  if (aligned > begin) ::munmap(start, aligned - begin);
  const std::size_t tail = mapping - (aligned - begin) - mapped_;
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + mapped_), tail);
  data_ = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
  // A system that has none, or keeps them for those who ask, says no or
  // ignores it: the pages are ordinary then.
  ::madvise(data_, mapped_, MADV_HUGEPAGE);
#endif
}

void LargeBuffer::Release() noexcept {
  if (data_ != nullptr) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace tessellog::platform
