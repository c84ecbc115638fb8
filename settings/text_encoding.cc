/*
 * Turns text bytes into UTF-8, one code point at a time through AppendUtf8. Single-byte text is
 * kept when it passes IsUtf8 and is otherwise read as code page 1252; UTF-16 has its own function,
 * told the byte order by the caller.
 */
#include "settings/text_encoding.h"

#include <cstdint>

namespace tessellog {
namespace {

// The characters of bytes 0x80 to 0x9F; the rest of the upper half is
// Latin-1.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0x80 becomes U+20AC from the table, while 0xE4 is its own code point, U+00E4.
    AppendUtf8(byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte, &out);
  }
  return out;
}

std::string TextAsUtf8(std::string_view bytes) {
  return IsUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  constexpr std::uint32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t code = unit(i);
    // The bound on i + 3 keeps the second unit inside the input; a high surrogate without a
    // partner falls through to U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        AppendUtf8(0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00), &out);
        i += 2;
        continue;
      }
    }
    AppendUtf8(code >= 0xD800 && code <= 0xDFFF ? kReplacement : code, &out);
  }
  // An odd last byte is half a unit and becomes one U+FFFD.
  if (i < bytes.size()) AppendUtf8(kReplacement, &out);
  return out;
}

}  // namespace tessellog
