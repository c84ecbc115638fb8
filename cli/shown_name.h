// File names and other user-given texts as the converter prints them.
#pragma once

#include <string>
#include <string_view>

namespace tessellog::cli {

// `text` safe for a terminal: every control character (C0, DEL and the C1
// range) and every byte that is not part of well-formed UTF-8 is written as
// \xHH, so a name holding escape sequences or line ends cannot move the
// cursor, recolour the terminal or forge a line of output. Everything else
// stays as it is.
std::string ShownName(std::string_view text);

// ShownName in German quotation marks: „name“.
std::string Quoted(std::string_view text);

}  // namespace tessellog::cli
