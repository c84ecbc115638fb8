// UTF-8 as the program meets it: settings, separators and names given by the
// user. One reading of a sequence for everything that takes texts apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessellog {

struct Utf8Character {
  std::string_view bytes;  // empty when the text does not begin with one
  char32_t code_point = 0;
};

// Takes one well-formed UTF-8 sequence (no overlong form, no surrogate,
// nothing above U+10FFFF) from the front of `text`; leaves `text` as it is
// and returns empty bytes when there is none.
constexpr Utf8Character TakeUtf8Character(std::string_view& text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t c = 0, smallest = 0;
  if (lead < 0x80) {
    length = 1;
    c = lead;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    c = (c << 6) | (next & 0x3Fu);
  }
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  const Utf8Character result{text.substr(0, length), c};
  text.remove_prefix(length);
  return result;
}

// Appends the UTF-8 sequence of `code`, which is at most U+10FFFF and no
// surrogate.
inline void AppendUtf8(char32_t code, std::string* out) {
  if (code < 0x80) {
    out->push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (code >> 6)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (code >> 12)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (code >> 18)));
    out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Well-formed UTF-8 throughout.
constexpr bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    if (TakeUtf8Character(text).bytes.empty()) return false;
  }
  return true;
}

// The number of characters in `text` as widths of labels count them: each
// byte that does not continue a sequence begins one.
constexpr std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
  return count;
}

// The first character of `text` as a separator takes it: its well-formed
// UTF-8 sequence, or where the text does not begin with one, its first byte
// alone, so that any bytes give one character; empty only for an empty text.
constexpr std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return {};
  std::string_view rest = text;
  const std::string_view bytes = TakeUtf8Character(rest).bytes;
  return bytes.empty() ? text.substr(0, 1) : bytes;
}

// C0 controls, DEL, the C1 range and the Unicode line and paragraph
// separators: characters that end lines, move the cursor or steer a
// terminal, and never belong in a name or a table.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

}  // namespace tessellog
