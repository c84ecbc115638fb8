// Convert over arbitrary log bytes, with every setting taken from the
// input's first bytes, through real files. Checks what must hold for any
// log and any settings: the header, the row count and the error (both
// worked out from the bytes alone), the shape of every row, the items that
// follow directly from one record, and an untouched log.
//
// Input layout: 2 bytes of flags, the seven parameters and the five start
// values as 16-bit little-endian numbers, 1 byte choosing the separator,
// then the log file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "engine/convert.h"
#include "engine/convert_settings.h"
#include "engine/row_formatter.h"
#include "fuzz/fuzz_support.h"
#include "test_support/file_contents.h"

namespace tessellog::fuzz {
namespace {

// Separators a user can put into the stored settings. Tab, CR and LF are
// left out: they would make a row's items indistinguishable by design.
constexpr std::string_view kSeparators[] = {
    ",", ".", ";", " ", "", "x,", "\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE4", "\xC3",
};

class CountingReporter : public ConvertReporter {
 public:
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> statuses;
  std::vector<std::string> errors;
};

ConvertSettings TakeSettings(ByteReader& in) {
  ConvertSettings s;
  const unsigned flags = in.Word();
  s.IncludeDate = flags & 1;
  s.IncludeTime = flags & 2;
  s.IncludeSeconds = flags & 4;
  s.IncludePos = flags & 8;
  s.IncludeTemp = flags & 16;
  s.IncludeShocks = flags & 32;
  s.IncludeLum = flags & 64;
  s.IncludeTrans = flags & 128;
  s.CorrectLum = flags & 256;
  s.Use16BitTemp = flags & 512;
  s.TransportDelay = in.Word();
  s.ReduceData = in.Word();
  s.TransportThreshold = in.Word();
  s.TransportMax = in.Word();
  s.StretchTemp = in.Word();
  s.StretchLum = in.Word();
  s.MaxShocks = in.Word();
  s.StartMonth = in.Word();
  s.StartDay = in.Word();
  s.StartHour = in.Word();
  s.StartMinute = in.Word();
  s.StartSecond = in.Word();
  s.DecimalSeparator = std::string(kSeparators[in.Byte() % std::size(kSeparators)]);
  return s;
}

std::string ExpectedHeader(const ConvertSettings& s) {
  std::string h;
  if (s.IncludeDate) h += "Datum";
  if (s.IncludeDate && s.IncludeTime) h += "/";
  if (s.IncludeTime) h += "Zeit";
  if (s.IncludeDate || s.IncludeTime) h += "\t";
  if (s.IncludePos) h += "Lage\t";
  if (s.IncludeTemp) h += "Temp\t";
  if (s.IncludeShocks) h += "Shock\t";
  if (s.IncludeLum) h += "Lum\t";
  if (s.IncludeTrans) h += "Trans\t";
  return h + "\r\n";
}

// What a run over `log` must do, worked out record by record: which
// records get rows, how many passes the loop makes, and whether it ends by
// reading past the end. A pass reads one used record (none is left: end of
// file), stops at an end marker, consumes ReduceData - 1 dropped records
// (fewer are left: end of file) and ends the run when no byte is left.
struct Expected {
  std::vector<std::size_t> used;  // first byte of each record that gets a row
  std::uint64_t passes = 0;
  bool end_of_file = false;
};

Expected Walk(std::string_view log, std::size_t size, std::uint16_t reduce) {
  Expected e;
  const std::size_t records = log.size() / size;
  const std::size_t per_row = reduce > 1 ? reduce : 1;
  std::size_t next = 0;  // index of the next record to consume
  while (true) {
    ++e.passes;
    if (next >= records) {
      e.end_of_file = true;
      return e;
    }
    const auto* r = reinterpret_cast<const unsigned char*>(log.data()) + next * size;
    if (r[0] == 255 && r[1] == 255 && r[2] == 255 && r[size - 1] == 255) return e;
    if (records - next < per_row) {
      e.end_of_file = true;
      return e;
    }
    e.used.push_back(next * size);
    next += per_row;
    if (next * size >= log.size()) return e;
  }
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string TwoDigitText(std::uint64_t value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// The date/time item of row `k` without its tab: its minutes and seconds.
// The clock only ever takes whole days off the time of day, so both follow
// from the start and the step alone, whatever midnights were passed.
void CheckClock(std::string_view item, const ConvertSettings& s, std::uint64_t k,
                const std::string& where) {
  const std::uint64_t time = std::uint64_t{s.StartHour} * 3600 + std::uint64_t{s.StartMinute} * 60 +
                             s.StartSecond + k * std::uint64_t{s.ReduceData} * 5;
  if (s.IncludeDate) {
    const std::size_t slash = item.find('/');
    FUZZ_CHECK(slash != std::string_view::npos, where);
    item.remove_prefix(slash + 1);
  }
  if (s.IncludeTime) {
    const std::size_t colon = item.find(':');
    FUZZ_CHECK(colon != std::string_view::npos && item.size() >= colon + 3, where);
    FUZZ_CHECK(item.substr(colon + 1, 2) == TwoDigitText(time % 3600 / 60), where);
    item.remove_prefix(colon + 3);
  }
  if (s.IncludeSeconds) {
    FUZZ_CHECK(item.substr(0, 3) == ":" + TwoDigitText(time % 60), where);
    item.remove_prefix(3);
  }
  FUZZ_CHECK(item.empty(), where);
}

void CheckRow(std::string_view row, const ConvertSettings& s, const unsigned char* record,
              std::size_t size, std::uint64_t k, const std::string& where) {
  FUZZ_CHECK(row.size() <= RowFormatter::kMaxRowSize, where);
  const std::size_t tabs = (s.IncludeDate || s.IncludeTime) + s.IncludePos + s.IncludeTemp +
                           s.IncludeShocks + s.IncludeLum + s.IncludeTrans;
  std::vector<std::string_view> items = Split(row, '\t');
  FUZZ_CHECK(items.size() == tabs + 1, where);
  // Every item ends with its tab; only the seconds alone have none.
  const bool seconds_alone = !s.IncludeDate && !s.IncludeTime && s.IncludeSeconds;
  FUZZ_CHECK(items.back().empty() || (tabs == 0 && seconds_alone), where);
  items.pop_back();
  if (tabs == 0) {
    FUZZ_CHECK(row.size() == (seconds_alone ? 3 : 0), where);
    if (seconds_alone) items.push_back(row);
  }
  if (seconds_alone) {
    // The seconds alone run into the next item.
    FUZZ_CHECK(row.size() >= 3 && row[0] == ':', where);
    CheckClock(row.substr(0, 3), s, k, where);
    if (!items.empty()) items.front().remove_prefix(3);
  } else if (s.IncludeDate || s.IncludeTime) {
    CheckClock(items[0], s, k, where);
  }
  std::size_t i = (s.IncludeDate || s.IncludeTime) ? 1 : 0;

  const unsigned pos = record[0] & 63;
  const unsigned shock = ((record[0] >> 6) << 8) | record[1];
  const unsigned temp = size == 5 ? (record[3] << 8) | record[2] : record[2];
  const unsigned lum = record[size - 1];
  if (s.IncludePos) {
    std::string bits;
    for (int b = 5; b >= 0; --b) bits += ((pos >> b) & 1) ? '1' : '0';
    FUZZ_CHECK(items[i] == bits, where);
    ++i;
  }
  if (s.IncludeTemp) {
    if (!s.Use16BitTemp) {
      FUZZ_CHECK(items[i] == std::to_string(std::uint64_t{temp} * s.StretchTemp), where);
    } else {
      FUZZ_CHECK(!items[i].empty() && items[i].size() <= 6 + 3, where);
    }
    ++i;
  }
  if (s.IncludeShocks) {
    FUZZ_CHECK(items[i] == std::to_string(shock > s.MaxShocks ? s.MaxShocks : shock), where);
    ++i;
  }
  if (s.IncludeLum) {
    if (!s.CorrectLum) {
      FUZZ_CHECK(items[i] == std::to_string(std::uint64_t{lum} * s.StretchLum), where);
    } else {
      FUZZ_CHECK(!items[i].empty() && items[i].find_first_not_of("0123456789") == items[i].npos,
                 where);
    }
    ++i;
  }
  if (s.IncludeTrans) {
    const std::string on = std::to_string(s.TransportMax);
    FUZZ_CHECK(items[i] == "0" || items[i] == on, where);
    if (s.TransportDelay == 0) FUZZ_CHECK(items[i] == "0", where);
    // Every shock is at or above a threshold of 0.
    if (s.TransportThreshold == 0 && s.TransportDelay > 0) FUZZ_CHECK(items[i] == on, where);
    // A used record's own shock switches its row on.
    if (shock >= s.TransportThreshold && s.TransportDelay > 0) FUZZ_CHECK(items[i] == on, where);
  }
}

void RunOne(const std::uint8_t* data, std::size_t size) {
  ByteReader in(data, size);
  ConvertSettings s = TakeSettings(in);
  const std::string_view log = in.Rest();
  const std::string& folder = ProcessFolder();
  s.InFile = folder + "/log.bin";
  s.Outfile = folder + "/table.txt";
  testing::WriteFile(s.InFile, log);

  CountingReporter reporter;
  std::string error;
  try {
    Convert(s, reporter);
  } catch (const Error& e) {
    error = e.what();
  }
  const std::size_t record_size = s.Use16BitTemp ? 5 : 4;
  const Expected expected = Walk(log, record_size, s.ReduceData);
  const std::string setup = "record size " + std::to_string(record_size) + ", log " +
                            std::to_string(log.size()) + " bytes, ReduceData " +
                            std::to_string(s.ReduceData) + ", error \"" + error + "\"";

  FUZZ_CHECK(testing::ReadFile(s.InFile) == log, setup);
  FUZZ_CHECK(reporter.errors.empty(), setup);
  FUZZ_CHECK(error == (expected.end_of_file ? "Lesen nach Dateiende (EOF)" : ""), setup);
  FUZZ_CHECK(reporter.statuses.size() == expected.passes / 100, setup);
  for (std::size_t k = 0; k < reporter.statuses.size(); ++k) {
    FUZZ_CHECK(
        reporter.statuses[k] == "Auswertung läuft... (Zeile " + std::to_string((k + 1) * 100) + ")",
        setup);
  }

  const std::string table = testing::ReadFile(s.Outfile);
  const std::string header = ExpectedHeader(s);
  FUZZ_CHECK(table.compare(0, header.size(), header) == 0, setup);
  std::vector<std::string_view> lines = Split(std::string_view(table).substr(header.size()), '\n');
  FUZZ_CHECK(lines.back().empty(), setup);  // the last line ends like every other
  lines.pop_back();
  FUZZ_CHECK(lines.size() == expected.used.size(),
             setup + ", rows " + std::to_string(lines.size()));
  FUZZ_CHECK(lines.size() <= log.size() / record_size, setup);
  const auto* bytes = reinterpret_cast<const unsigned char*>(log.data());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view row = lines[k];
    const std::string where = setup + ", row " + std::to_string(k) + ": " + std::string(row);
    FUZZ_CHECK(!row.empty() && row.back() == '\r', where);
    row.remove_suffix(1);
    FUZZ_CHECK(row.find('\r') == std::string_view::npos, where);
    CheckRow(row, s, bytes + expected.used[k], record_size, k, where);
  }
}

}  // namespace
}  // namespace tessellog::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessellog::fuzz::RunOne(data, size);
  return 0;
}
