// Texts cross between the window and the rest of the program as bytes: file
// names exactly as the file system spells them, settings exactly as stored.
// The window shows them as Qt text. Names on Linux need not be valid UTF-8
// (a Latin-1 name from an old USB stick), and such a name must reach the
// engine byte for byte, however often it goes through a field.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace tessellog {

// UTF-8 sequences become their characters. Every byte that is not part of a
// valid sequence becomes the lone low surrogate U+DC00 + byte, which no
// valid text holds, so BytesFromText gives the bytes back unchanged.
QString TextFromBytes(std::string_view bytes);

// The reverse: characters as UTF-8, the surrogates U+DC80 to U+DCFF as
// their bytes. Any other lone surrogate becomes U+FFFD.
std::string BytesFromText(const QString& text);

}  // namespace tessellog
