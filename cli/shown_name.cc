/*
 * Makes user-given text printable character by character, copying what is harmless and escaping
 * the rest.
 */
#include "cli/shown_name.h"

#include "common/utf8.h"

namespace tessellog::cli {
namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace

std::string ShownName(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character c = TakeUtf8Character(text);
    if (c.bytes.empty()) {
      // No character was taken, so this byte is removed by hand; otherwise the loop would never
      // end.
      AppendEscaped(shown, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    } else if (IsControlCharacter(c.code_point)) {
      // Escaped byte by byte: U+009B becomes \xc2\x9b.
      for (char byte : c.bytes) AppendEscaped(shown, static_cast<unsigned char>(byte));
    } else {
      shown += c.bytes;
    }
  }
  return shown;
}

std::string Quoted(std::string_view text) {
  return "„" + ShownName(text) + "“";
}

}  // namespace tessellog::cli
