// The settings key as registry export text ("Windows Registry Editor
// Version 5.00"), the form a person can read and edit with any text editor.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/stored_value.h"

namespace tessellog {

// The key the file holds, as its section line names it when written.
inline constexpr std::string_view kRegFileSection =
    "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]";

// A registry export file, line by line.
//
// Reading never fails. A section line for the key path under either root
// (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER, any case) opens the key; value
// lines of other sections, comments, blank lines and lines that cannot be
// understood are kept as they stand and read as nothing. A value whose line
// is malformed counts as missing. Writing keeps every line it does not
// change, in its place, and always writes UTF-8.
//
// The file may be UTF-8, with or without a byte-order mark, or UTF-16 with
// its byte-order mark, as Windows' registry editor exports a key. A UTF-16
// file is taken as its UTF-8 text; text data given in hex there (hex(1),
// hex(2), hex(7)) are UTF-16 too and are rewritten as UTF-8 in their lines,
// so that every value keeps its meaning in the UTF-8 file a save writes.
class RegDocument {
 public:
  // Takes "\r\n" and "\n" line ends.
  static RegDocument Parse(std::string_view text);

  // Whether a section line names the key.
  bool HasKey() const;

  // The value of that name in the key; nullopt when it is absent or its
  // line is malformed.
  std::optional<StoredValue> Find(std::string_view name) const;

  // Puts the value in place of the key's line for that name, or appends it
  // to the key's section (creating the section, and the header line of an
  // empty file, when needed). False when the name cannot be written: it
  // holds a zero byte or a line break.
  bool Set(std::string_view name, const StoredValue& value);

  // Adds the header line of an empty file and the key's section when the
  // file has no section for the key.
  void AddKey();

  // The whole file, every line ended by "\n".
  std::string Text() const;

 private:
  enum class Kind { kOther, kSection, kValue };
  struct Entry {
    std::string name;
    std::optional<StoredValue> value;  // nullopt: malformed
  };
  struct Line {
    std::string text;  // physical lines, joined by "\n" when continued
    Kind kind = Kind::kOther;
    bool in_key = false;           // a section line naming the key, or a value line in one
    std::unique_ptr<Entry> entry;  // value lines only, so that other lines stay small
  };

  bool IsKeyValue(const Line& line, std::string_view name) const;

  static Line TextLine(std::string_view text);
  // Index of the key's last section line, after adding one if there is none.
  std::size_t KeySection();

  std::vector<Line> lines_;
};

// The value line that holds exactly `value`: "Name"="text" for UTF-8 text
// without control characters other than tab, "Name"=dword:xxxxxxxx for four
// bytes of REG_DWORD, "Name"=hex(T):xx,... for everything else. nullopt when
// the name cannot be written.
std::optional<std::string> FormatRegValueLine(std::string_view name, const StoredValue& value);

}  // namespace tessellog
