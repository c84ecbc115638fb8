#include "reg_file.h"

#include <cstdint>
#include <cstdio>

#include "key_store.h"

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

std::vector<std::string_view> SplitLines(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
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
std::optional<StoredValue> ParseData(std::string_view data) {
  data = TrimRight(data);
  if (!data.empty() && data.front() == '"') {
    StoredValue value{REG_SZ, {}};
    std::size_t end = 0;
    if (!ParseQuoted(data, &end, &value.data) || end != data.size()) return std::nullopt;
    return value;
  }
  if (StartsWithNoCase(data, "dword:")) {
    // Exactly eight digits, so a line cut short reads as missing, not as
    // another number.
    const std::string_view digits = data.substr(6);
    const auto n = ParseHex32(digits);
    if (!n || digits.size() != 8) return std::nullopt;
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

bool IsPlainText(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t') return false;
      ++i;
      continue;
    }
    // Well-formed UTF-8 only: no overlong forms, surrogates or stray bytes.
    int length = 0;
    std::uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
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

RegDocument RegDocument::Parse(std::string_view text) {
  const std::vector<std::string_view> physical = SplitLines(text);
  RegDocument document;
  bool in_key = false;
  for (std::size_t i = 0; i < physical.size(); ++i) {
    Line line;
    line.text = std::string(physical[i]);
    const std::string_view start = TrimLeft(physical[i]);
    if (!start.empty() && start.front() == '[') {
      line.kind = Kind::kSection;
      in_key = line.in_key = NamesTheKey(start);
      document.lines_.push_back(std::move(line));
      continue;
    }
    if (start.empty() || (start.front() != '"' && start.front() != '@')) {
      document.lines_.push_back(std::move(line));
      continue;
    }
    std::size_t pos = 1;
    if (start.front() == '"') {
      pos = 0;
      if (!ParseQuoted(start, &pos, &line.name)) {
        document.lines_.push_back(std::move(line));
        continue;
      }
    }
    const std::string_view rest = TrimLeft(start.substr(pos));
    if (rest.empty() || rest.front() != '=') {
      document.lines_.push_back(std::move(line));
      continue;
    }
    line.kind = Kind::kValue;
    line.in_key = in_key;
    std::string data(TrimLeft(rest.substr(1)));
    if (StartsWithNoCase(data, "hex")) {
      // Long binary values go on over further lines, each but the last
      // ending in a backslash.
      while (!TrimRight(data).empty() && TrimRight(data).back() == '\\' &&
             i + 1 < physical.size()) {
        data.resize(TrimRight(data).size() - 1);
        ++i;
        data += physical[i];
        line.text += '\n';
        line.text += physical[i];
      }
    }
    line.value = ParseData(data);
    document.lines_.push_back(std::move(line));
  }
  return document;
}

std::optional<StoredValue> RegDocument::Find(std::string_view name) const {
  // As on import, the last line for a name is the one that counts.
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    if (it->kind == Kind::kValue && it->in_key && SameValueName(it->name, name)) {
      return it->value;
    }
  }
  return std::nullopt;
}

bool RegDocument::Set(std::string_view name, const StoredValue& value) {
  const auto text = FormatRegValueLine(name, value);
  if (!text) return false;
  Line line = TextLine(*text);
  line.kind = Kind::kValue;
  line.in_key = true;
  line.name = std::string(name);
  line.value = value;

  std::vector<std::size_t> same;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::kValue && lines_[i].in_key && SameValueName(lines_[i].name, name)) {
      same.push_back(i);
    }
  }
  if (!same.empty()) {
    // The last line is the one that counts; earlier ones would only mislead.
    lines_[same.back()] = std::move(line);
    for (auto it = same.rbegin() + 1; it != same.rend(); ++it) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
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
  if (!has_header) lines_.insert(lines_.begin(), {TextLine(kHeader), TextLine("")});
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
  std::string text;
  for (const Line& line : lines_) {
    text += line.text;
    text += '\n';
  }
  return text;
}

}  // namespace tessellog
