/*
 * Converts between bytes and Qt text without losing malformed input. Both directions share
 * kEscapeBase: TextFromBytes adds it to a stray byte and BytesFromText subtracts it again.
 */
#include "ui/byte_text.h"

#include <cstdint>

#include "common/utf8.h"

namespace tessellog {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

}  // namespace

QString TextFromBytes(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const Utf8Character character = TakeUtf8Character(rest);
    if (character.bytes.empty()) {
      // A byte that begins no well-formed sequence keeps its value.
      const auto byte = static_cast<unsigned char>(rest.front());
      // A Latin-1 0xE4 that starts no valid sequence becomes U+DCE4, and BytesFromText turns that
      // back into 0xE4.
      text.append(QChar(static_cast<char16_t>(kEscapeBase + byte)));
      rest.remove_prefix(1);
      continue;
    }
    const char32_t code = character.code_point;
    if (code < 0x10000) {
      text.append(QChar(static_cast<char16_t>(code)));
    } else {
      text.append(QChar(QChar::highSurrogate(code)));
      text.append(QChar(QChar::lowSurrogate(code)));
    }
  }
  return text;
}

std::string BytesFromText(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t unit = text[i].unicode();
    // Pairs must be tested before escapes, because a real pair can end in the escape range:
    // U+10080 is D800 DC80, and its second half alone would be taken for byte 0x80.
    if (QChar::isHighSurrogate(unit) && i + 1 < size && text[i + 1].isLowSurrogate()) {
      AppendUtf8(QChar::surrogateToUcs4(unit, text[i + 1].unicode()), &bytes);
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes.push_back(static_cast<char>(unit - kEscapeBase));
    } else if (QChar::isSurrogate(unit)) {
      AppendUtf8(QChar::ReplacementCharacter, &bytes);
    } else {
      AppendUtf8(unit, &bytes);
    }
  }
  return bytes;
}

}  // namespace tessellog
