// The character encodings that stored settings arrive in: UTF-8 as the
// window uses it, Windows-1252 as the original Windows program stored its
// texts, and UTF-16 as Windows' registry editor exports a key.
#pragma once

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace tessellog {

// Windows-1252 bytes as UTF-8. Every byte has a character, the five bytes
// that code page leaves unassigned their C1 control, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view bytes);

// A text as UTF-8 whatever it was stored in: UTF-8 stays, anything else is
// Windows-1252.
std::string TextAsUtf8(std::string_view bytes);

// UTF-16 code units, little- or big-endian, as UTF-8. A lone surrogate or
// an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian);

}  // namespace tessellog
