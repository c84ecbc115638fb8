// FieldNumber against a slow model written straight from its rule, with
// unbounded arithmetic and the 32-bit wrap applied once at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/convert_settings.h"
#include "fuzz/fuzz_support.h"

namespace tessellog::fuzz {
namespace {

// A natural number as decimal digits, most significant first: no width to
// overflow, so the model cannot share a wrap-around mistake with the code.
class Natural {
 public:
  void TimesPlus(unsigned base, unsigned digit) {
    unsigned carry = digit;
    for (auto it = digits_.rbegin(); it != digits_.rend(); ++it) {
      const unsigned v = static_cast<unsigned>(*it - '0') * base + carry;
      *it = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    while (carry != 0) {
      digits_.insert(digits_.begin(), static_cast<char>('0' + carry % 10));
      carry /= 10;
    }
    const std::size_t first = digits_.find_first_not_of('0');
    digits_ = first == std::string::npos ? "0" : digits_.substr(first);
  }
  bool Above(std::string_view limit) const {  // limit in decimal, no leading zeros
    if (digits_.size() != limit.size()) return digits_.size() > limit.size();
    return digits_ > limit;
  }
  // The value modulo 2^32.
  std::uint32_t Low32() const {
    std::uint64_t v = 0;
    for (char c : digits_) v = (v * 10 + static_cast<unsigned>(c - '0')) % (std::uint64_t{1} << 32);
    return static_cast<std::uint32_t>(v);
  }

 private:
  std::string digits_ = "0";
};

int Digit(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A 32-bit two's-complement number from its low 32 bits.
std::int32_t Signed(std::uint32_t bits) {
  return bits < 0x80000000u
             ? static_cast<std::int32_t>(bits)
             : static_cast<std::int32_t>(static_cast<std::int64_t>(bits) - (std::int64_t{1} << 32));
}

std::int32_t ModelFieldNumber(std::string_view text) {
  std::size_t i = 0;
  // 1. Only the space character is a blank.
  while (i < text.size() && text[i] == ' ') ++i;
  // 2. One sign or one "$", never both.
  bool minus = false;
  unsigned base = 10;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    minus = text[i] == '-';
    ++i;
  } else if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  // 3. Digits until the text ends, a non-digit comes, or the value is
  // already above the limit before the next digit.
  const std::string_view limit = base == 10 ? "214748364" : "268435455";  // $0FFFFFFF
  Natural value;
  bool any_digit = false;
  while (i < text.size()) {
    const int d = Digit(text[i], base);
    if (d < 0 || value.Above(limit)) break;
    value.TimesPlus(base, static_cast<unsigned>(d));
    any_digit = true;
    ++i;
  }
  const bool complete = any_digit && i == text.size();
  // 4. and 5.: the sign counts only for a complete decimal text.
  std::uint32_t bits = value.Low32();
  if (complete && minus) bits = 0u - bits;
  return Signed(bits);
}

}  // namespace
}  // namespace tessellog::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessellog;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t got = FieldNumber(text);
  const std::int32_t want = fuzz::ModelFieldNumber(text);
  FUZZ_CHECK(got == want, "text \"" + std::string(text) + "\": got " + std::to_string(got) +
                              ", model " + std::to_string(want));
  return 0;
}
