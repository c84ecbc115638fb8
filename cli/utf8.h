// Just enough UTF-8 for the converter's checks of user-given texts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tessellog::cli {

struct Utf8Character {
  std::string_view bytes;  // empty when the text does not begin with one
  char32_t code_point = 0;
};

// Takes one well-formed UTF-8 sequence (no overlong form, no surrogate,
// nothing above U+10FFFF) from the front of `text`; leaves `text` as it is
// and returns empty bytes when there is none.
Utf8Character TakeUtf8Character(std::string_view& text);

// C0 controls, DEL, the C1 range and the Unicode line and paragraph
// separators: characters that end lines, move the cursor or steer a
// terminal, and never belong in a name or a table.
constexpr bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A file name as the converter holds it (the engine's names: UTF-8 on
// Windows, the system's bytes elsewhere) as a std::filesystem path, and
// back. The char forms of std::filesystem would take the name in Windows'
// ANSI code page instead. A name that is not UTF-8 on Windows, which names
// no file there, becomes the empty path.
std::filesystem::path PathOf(const std::string& name);
std::string NameOf(const std::filesystem::path& path);

}  // namespace tessellog::cli
