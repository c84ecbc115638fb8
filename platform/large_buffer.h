// Memory for a run's large buffers (the table's, the texts of 16-bit
// temperatures): megabytes that are filled from the first byte on.
#pragma once

#include <cstddef>
#include <utility>

namespace tessellog::platform {

// `size` bytes, not cleared, backed by the system's large pages where it
// offers them. Fresh memory costs the process a fault for every page it
// touches: with 4 KiB pages about 9 us each on the virtual machines measured,
// 7 ms for the table's three buffers of 1 MiB, a quarter of a short run.
// A large page of 2 MiB takes one fault. Where there are none the memory is
// ordinary. Throws std::bad_alloc when there is no memory. Move-only.
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(std::size_t size);
  ~LargeBuffer() { Release(); }
  LargeBuffer(LargeBuffer&& other) noexcept { *this = std::move(other); }
  LargeBuffer& operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
  }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  // Gives the memory back; empty afterwards.
  void Release() noexcept;

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // what Release gives back, from data_
};

}  // namespace tessellog::platform
