// Pieces the fuzz targets share beyond the tests' support: a byte reader for
// the settings at the input's front, a scratch folder made once per process,
// and a check that stops the process with a message (libFuzzer then keeps
// the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tessellog::fuzz {

// Reads little-endian numbers from the front of the input; past its end
// every byte reads as 0, so a short input is a valid input.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() {
    const std::uint8_t byte = pos_ < size_ ? data_[pos_] : 0;
    ++pos_;
    return byte;
  }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  // Everything after the bytes taken so far.
  std::string_view Rest() const {
    if (pos_ >= size_) return {};
    return {reinterpret_cast<const char*>(data_ + pos_), size_ - pos_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A folder of its own for this process, on /dev/shm when there is one (the
// targets write files on every input), else under $TMPDIR or /tmp. Made on
// first use; removed at a normal exit, or else by the next process: unlike
// the tests' scratch folders, it must survive libFuzzer ending the process
// without running any destructor.
const std::string& ProcessFolder();

// Prints `what` and the detail, then aborts.
[[noreturn]] void Fail(const char* what, const std::string& detail);

}  // namespace tessellog::fuzz

#define FUZZ_CHECK(condition, detail)                                \
  do {                                                               \
    if (!(condition)) ::tessellog::fuzz::Fail(#condition, (detail)); \
  } while (false)
