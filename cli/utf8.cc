/*
 * Decodes user-given UTF-8 one character at a time and carries file names between strings and
 * paths. The name conversions go through char8_t strings and answer an exception with an empty
 * result.
 */
#include "utf8.h"

#include <exception>

namespace tessellog::cli {

Utf8Character TakeUtf8Character(std::string_view& text) {
  if (text.empty()) return {};
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t c = 0, smallest = 0;
  if (lead < 0x80) {
    length = 1;
    c = lead;
  } else if (lead >= 0xC0 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
    smallest = 0x10000;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    c = (c << 6) | (next & 0x3F);
  }
  // The lead and continuation bytes alone do not settle it: C0 AF decodes to 0x2F, below the 0x80
  // that two bytes must reach, and F4 90 80 80 to 0x110000.
  if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  // The bytes are taken before the view moves past them.
  Utf8Character result{text.substr(0, length), c};
  text.remove_prefix(length);
  return result;
}

std::filesystem::path PathOf(const std::string& name) {
  try {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  } catch (const std::exception&) {
    return {};
  }
}

std::string NameOf(const std::filesystem::path& path) {
  try {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace tessellog::cli
