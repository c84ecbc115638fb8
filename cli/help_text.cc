/*
 * Builds the text of the help from the option table, so an option added there appears without a
 * change here. The introduction comes first, then each option in table order, under its heading if
 * it has one, then the closing text.
 */
#include <string>

#include "cli/command_line.h"

namespace tessellog::cli {
namespace {

// Where the help lines of an option begin, after its names and value.
constexpr std::size_t kHelpColumn = 31;

constexpr std::string_view kIntroduction =
    R"(Aufruf: tessellog-convert [OPTIONEN] LOGDATEI...
Wandelt Logdateien des Transportloggers nacheinander in Tabellen um, mit
einem Tabulator nach jedem Wert, genau wie das Fenster von Tessellog.
Ohne Optionen gelten die Vorgaben des Fensters für eine frisch gewählte
Logdatei: alle Spalten, 5-Byte-Sätze mit 16-Bit-Temperatur, Start jetzt.
)";

// The raw string starts with a line break, which leaves a blank line after the last option.
constexpr std::string_view kClosing = R"(
Jedes N ist eine ganze Zahl von 0 bis 65535, wo nichts anderes steht.
Exit-Status: 0 alles umgewandelt, 1 eine Umwandlung ist fehlgeschlagen
(oder die Standardausgabe nahm nicht alles an), 2 ungültiger Aufruf (dann
wird nichts umgewandelt).
)";

// "  -o, --output DATEI", "      --saved".
std::string NamesOf(const Option& option) {
  // Six spaces stand in for "  -o, ", so the long names line up.
  std::string names =
      option.short_name != 0 ? std::string("  -") + option.short_name + ", " : std::string(6, ' ');
  names += "--";
  names += option.name;
  if (option.TakesValue()) {
    names += ' ';
    names += option.value;
  }
  return names;
}

}  // namespace

std::string HelpText() {
  std::string text(kIntroduction);
  for (const Option& option : Options()) {
    if (!option.heading.empty()) {
      text += '\n';
      text += option.heading;
      text += '\n';
    }
    std::string line = NamesOf(option);
    // "  -o, --output DATEI" has 20 characters and gets 11 spaces; names of 31 or more still get
    // one.
    line.append(line.size() < kHelpColumn ? kHelpColumn - line.size() : 1, ' ');
    for (std::size_t start = 0;;) {
      const std::size_t end = option.help.find('\n', start);
      // On the last line `end` is npos, and substr cuts the oversized count at the end of the
      // help.
      line += option.help.substr(start, end - start);
      text += line;
      text += '\n';
      if (end == std::string_view::npos) break;
      start = end + 1;
      line.assign(kHelpColumn, ' ');
    }
  }
  text += kClosing;
  return text;
}

}  // namespace tessellog::cli
