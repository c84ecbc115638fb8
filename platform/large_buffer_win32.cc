#include <new>

#include "platform/large_buffer.h"

namespace tessellog::platform {

// Large pages on Windows need a privilege that users do not hold: ordinary
// memory.
LargeBuffer::LargeBuffer(std::size_t size)
    : data_(size == 0 ? nullptr : new char[size]), size_(size), mapped_(size) {}

void LargeBuffer::Release() noexcept {
  delete[] data_;
  data_ = nullptr;
  size_ = mapped_ = 0;
}

}  // namespace tessellog::platform
