#include "settings/reg_file.h"

#include <cstdint>
#include <cstdio>

#include "settings/key_store.h"
#include "settings/text_encoding.h"

namespace tessellog {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kKeyPath = kSettingsKeyPath;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameValueName(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One to eight hexadecimal digits, nothing else.
std::optional<std::uint32_t> ParseHex32(std::string_view s) {
  if (s.empty() || s.size() > 8) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    n = n * 16 + static_cast<std::uint32_t>(d);
  }
  return n;
}

// The lines of the text; *open_end tells whether the last one has no line
// end, as when the file was cut short.
std::vector<std::string_view> SplitLines(std::string_view text, bool* open_end) {
  *open_end = !text.empty() && text.back() != '\n';
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

bool NamesTheKey(std::string_view section_line) {
  std::string_view s = Trim(section_line);
  if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
  s = s.substr(1, s.size() - 2);
  const std::size_t slash = s.find('\\');
  if (slash == std::string_view::npos) return false;
  const std::string_view root = s.substr(0, slash);
  const bool known_root = SameValueName(root, "HKEY_LOCAL_MACHINE") ||
                          SameValueName(root, "HKLM") || SameValueName(root, "HKEY_CURRENT_USER") ||
                          SameValueName(root, "HKCU");
  return known_root && SameValueName(s.substr(slash + 1), kKeyPath);
}

// A quoted string from s[*pos] == '"'. "\\" and "\"" stand for "\" and '"';
// any other backslash stands for itself, as hand-written Windows paths
// expect. Advances *pos past the closing quote.
bool ParseQuoted(std::string_view s, std::size_t* pos, std::string* out) {
  std::size_t i = *pos + 1;
  out->clear();
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
      out->push_back(s[i + 1]);
      i += 2;
    } else {
      out->push_back(c);
      ++i;
    }
  }
  return false;
}

// Comma-separated bytes of two hexadecimal digits each; blank for none.
std::optional<std::string> ParseHexBytes(std::string_view list) {
  std::string bytes;
  if (Trim(list).empty()) return bytes;
  while (true) {
    const std::size_t comma = list.find(',');
    const std::string_view item = Trim(list.substr(0, comma));
    if (item.size() != 2) return std::nullopt;
    const auto byte = ParseHex32(item);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<char>(*byte));
    if (comma == std::string_view::npos) return bytes;
    list.remove_prefix(comma + 1);
  }
}

// The part of a value line after "=", continuation lines already joined.
// `cut` marks the file's last line when no line end follows it.
std::optional<StoredValue> ParseData(std::string_view data, bool cut) {
  data = TrimRight(data);
  if (!data.empty() && data.front() == '"') {
    StoredValue value{REG_SZ, {}};
    std::size_t end = 0;
    if (!ParseQuoted(data, &end, &value.data) || end != data.size()) return std::nullopt;
    return value;
  }
  if (StartsWithNoCase(data, "dword:")) {
    // One to eight digits, as people type them. Only where the file may
    // have been cut short must all eight be there, so that a number cut
    // short reads as missing, not as another number.
    const std::string_view digits = data.substr(6);
    const auto n = ParseHex32(digits);
    if (!n || (cut && digits.size() != 8)) return std::nullopt;
    StoredValue value{REG_DWORD, std::string(4, '\0')};
    for (int i = 0; i < 4; ++i) value.data[i] = static_cast<char>((*n >> (8 * i)) & 0xFF);
    return value;
  }
  std::uint32_t type = 3;  // REG_BINARY, the type of plain "hex:"
  if (StartsWithNoCase(data, "hex:")) {
    data.remove_prefix(4);
  } else if (StartsWithNoCase(data, "hex(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos) return std::nullopt;
    const auto t = ParseHex32(data.substr(4, close - 4));
    if (!t) return std::nullopt;
    type = *t;
    data.remove_prefix(close + 2);
  } else {
    return std::nullopt;
  }
  auto bytes = ParseHexBytes(data);
  if (!bytes) return std::nullopt;
  return StoredValue{type, std::move(*bytes)};
}

// Text that can stand between quotes: UTF-8 without control characters
// other than tab.
bool IsPlainText(std::string_view s) {
  for (char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t') return false;
  }
  return IsUtf8(s);
}

// The file's text as UTF-8 without a byte-order mark; *utf16 tells whether
// it was UTF-16.
std::string DecodeFile(std::string_view text, bool* utf16) {
  *utf16 = false;
  if (text.starts_with("\xEF\xBB\xBF")) return std::string(text.substr(3));
  const bool little = text.starts_with("\xFF\xFE");
  if (!little && !text.starts_with("\xFE\xFF")) return std::string(text);
  *utf16 = true;
  return Utf16ToUtf8(text.substr(2), !little);
}

bool IsTextType(std::uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == 7;  // 7: REG_MULTI_SZ
}

void AppendQuoted(std::string_view s, std::string* out) {
  out->push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

bool IsBlankLine(std::string_view text) {
  return Trim(text).empty();
}

bool EndsWithBackslash(std::string_view text) {
  text = TrimRight(text);
  return !text.empty() && text.back() == '\\';
}

// A value line's name and the data after its "=".
struct NameAndData {
  std::string name;  // empty for "@", the key's default value
  std::string data;
};

// The parts of a line that starts, blanks skipped, with a quoted name or
// "@" and then "="; nullopt for any other line.
std::optional<NameAndData> SplitValueLine(std::string_view start) {
  if (start.empty() || (start.front() != '"' && start.front() != '@')) return std::nullopt;
  NameAndData parts;
  std::size_t pos = 1;
  if (start.front() == '"') {
    pos = 0;
    if (!ParseQuoted(start, &pos, &parts.name)) return std::nullopt;
  }
  const std::string_view rest = TrimLeft(start.substr(pos));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  parts.data = std::string(TrimLeft(rest.substr(1)));
  return parts;
}

// Long binary values go on over further lines, each but the last ending in
// a backslash: joins those after physical[i] to `data`, without the
// backslashes, and to `text`, the value's line, with "\n" between. Returns
// the index of the value's last line.
std::size_t JoinContinuations(const std::vector<std::string_view>& physical, std::size_t i,
                              std::string& data, std::string& text) {
  if (!StartsWithNoCase(data, "hex")) return i;
  while (!TrimRight(data).empty() && TrimRight(data).back() == '\\' && i + 1 < physical.size()) {
    data.resize(TrimRight(data).size() - 1);
    ++i;
    data += physical[i];
    text += '\n';
    text += physical[i];
  }
  return i;
}

// In a UTF-16 file, text data given in hex are UTF-16 too: `value` gets
// them as UTF-8, and `text` the line that holds them so.
void RecodeUtf16Text(std::string_view name, std::string_view data,
                     std::optional<StoredValue>& value, std::string& text) {
  if (!value || !IsTextType(value->type) || !StartsWithNoCase(data, "hex")) return;
  value->data = Utf16ToUtf8(value->data, false);
  if (auto formatted = FormatRegValueLine(name, *value)) text = *formatted;
}

}  // namespace

std::optional<std::string> FormatRegValueLine(std::string_view name, const StoredValue& value) {
  if (name.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string line;
  if (name.empty()) {
    line = "@";
  } else {
    AppendQuoted(name, &line);
  }
  line.push_back('=');
  char buffer[16];
  if (value.type == REG_SZ && IsPlainText(value.data)) {
    AppendQuoted(value.data, &line);
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(value.data[i]);
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(n));
    line += "dword:";
    line += buffer;
  } else {
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(value.type));
    line += "hex(";
    line += buffer;
    line += "):";
    for (std::size_t i = 0; i < value.data.size(); ++i) {
      std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ",%02x",
                    static_cast<unsigned>(static_cast<unsigned char>(value.data[i])));
      line += buffer;
    }
  }
  return line;
}

RegDocument RegDocument::Parse(std::string_view file) {
  bool utf16 = false;
  const std::string text = DecodeFile(file, &utf16);
  bool open_end = false;
  const std::vector<std::string_view> physical = SplitLines(text, &open_end);
  RegDocument document;
  document.lines_.reserve(physical.size());
  bool in_key = false;  // whether the last section line named the key
  for (std::size_t i = 0; i < physical.size(); ++i) {
    Line line = TextLine(physical[i]);
    const std::string_view start = TrimLeft(physical[i]);
    if (!start.empty() && start.front() == '[') {
      line.kind = Kind::kSection;
      in_key = line.in_key = NamesTheKey(start);
    } else if (auto parts = SplitValueLine(start)) {
      i = JoinContinuations(physical, i, parts->data, line.text);
      line.kind = Kind::kValue;
      line.in_key = in_key;
      line.entry = std::make_unique<Entry>();
      line.entry->name = std::move(parts->name);
      auto& value = line.entry->value;
      value = ParseData(parts->data, open_end && i + 1 == physical.size());
      if (utf16) RecodeUtf16Text(line.entry->name, parts->data, value, line.text);
    }
    document.lines_.push_back(std::move(line));
  }
  return document;
}

bool RegDocument::HasKey() const {
  for (const Line& line : lines_) {
    if (line.kind == Kind::kSection && line.in_key) return true;
  }
  return false;
}

bool RegDocument::IsKeyValue(const Line& line, std::string_view name) const {
  return line.kind == Kind::kValue && line.in_key && SameValueName(line.entry->name, name);
}

std::optional<StoredValue> RegDocument::Find(std::string_view name) const {
  // As on import, the last line for a name is the one that counts.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (IsKeyValue(*it, name)) return it->entry->value;
  }
  return std::nullopt;
}

bool RegDocument::Set(std::string_view name, const StoredValue& value) {
  const auto text = FormatRegValueLine(name, value);
  if (!text) return false;
  Line line = TextLine(*text);
  line.kind = Kind::kValue;
  line.in_key = true;
  line.entry = std::make_unique<Entry>(Entry{std::string(name), value});

  std::size_t last = lines_.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (IsKeyValue(lines_[i], name)) last = i;
  }
  if (last < lines_.size()) {
    // The last line is the one that counts; earlier ones would only
    // mislead, and go in one pass, however many there are.
    lines_[last] = std::move(line);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i < last && IsKeyValue(lines_[i], name)) continue;
      if (kept != i) lines_[kept] = std::move(lines_[i]);
      ++kept;
    }
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(kept), lines_.end());
    return true;
  }

  const std::size_t section = KeySection();
  // After the last line of the section that is not blank, so the blank
  // line before the next section stays where it is.
  std::size_t at = section + 1;
  for (std::size_t i = section + 1; i < lines_.size() && lines_[i].kind != Kind::kSection; ++i) {
    if (!IsBlankLine(lines_[i].text)) at = i + 1;
  }
  // A line that still ends with a backslash is the file's last line and
  // continues onto a line that is missing: a line put behind it would be
  // read as its continuation. The new line goes before it instead.
  if (at > section + 1 && EndsWithBackslash(lines_[at - 1].text)) --at;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  return true;
}

RegDocument::Line RegDocument::TextLine(std::string_view text) {
  Line line;
  line.text = std::string(text);
  return line;
}

void RegDocument::AddKey() {
  KeySection();
}

std::size_t RegDocument::KeySection() {
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].kind == Kind::kSection && lines_[i].in_key) return i;
  }
  const bool has_header = !lines_.empty() && (Trim(lines_.front().text) == kHeader ||
                                              Trim(lines_.front().text) == kOldHeader);
  if (!has_header) {
    lines_.insert(lines_.begin(), TextLine(""));
    lines_.insert(lines_.begin(), TextLine(kHeader));
  }
  // A last line that still ends with a backslash continues onto the next
  // line: a comment line takes that place, so that the section line stays
  // one. (However many backslashes: each takes one more line along.)
  if (EndsWithBackslash(lines_.back().text)) lines_.push_back(TextLine(";"));
  if (!IsBlankLine(lines_.back().text)) lines_.push_back(TextLine(""));
  Line section = TextLine(kRegFileSection);
  section.kind = Kind::kSection;
  section.in_key = true;
  lines_.push_back(std::move(section));
  return lines_.size() - 1;
}

std::string RegDocument::Text() const {
  std::size_t size = 0;
  for (const Line& line : lines_) size += line.text.size() + 1;
  std::string text;
  text.reserve(size);
  for (const Line& line : lines_) {
    text += line.text;
    text += '\n';
  }
  return text;
}

}  // namespace tessellog
