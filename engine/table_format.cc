/*
 * Renders log records as tab-separated rows, formatting numbers ahead of time where it can. The
 * RowFormatter constructor turns the values of each enabled column into fixed-size text blocks,
 * and Format chains copies of them, each starting where the previous text ended. Date and time
 * come from a LogClock that the caller advances between rows; CacheMinute renders them anew when
 * the minute or the date changes. 16-bit temperatures are instead rendered on first use.
 */
#include "table_format.h"

#include <algorithm>
#include <cmath>

namespace tessellog {
namespace {

std::uint64_t IntegerSquareRoot(std::uint64_t v) {
  // The double estimate is within one of the truth for the values used
  // here (below 2^57); the loops make it exact.
  auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string BinaryDigits(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
    value >>= 1;
  } while (value != 0);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

std::string TwoDigits(std::uint64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

std::string_view SeparatorCharacter(std::string_view separator) {
  if (separator.empty()) return ",";
  // A sequence cut short by the end of the string yields the bytes there are. The result is a view
  // into the caller's text, which must outlive it.
  const std::size_t length =
      std::min(Utf8SequenceLength(static_cast<unsigned char>(separator[0])), separator.size());
  return separator.substr(0, length);
}

std::string TemperatureText(std::uint16_t temp, const ConvertSettings& settings) {
  const std::uint64_t product = std::uint64_t{temp} * settings.StretchTemp;
  if (!settings.Use16BitTemp) return std::to_string(product);
  // product / 128 in hundredths, halves rounded up, exactly.
  const std::uint64_t hundredths = (product * 100 + 64) / 128;
  std::string text = std::to_string(hundredths / 100);
  if (text.size() >= 6) return text;  // the cut would eat integer digits
  text += '.';
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  text.resize(std::min<std::size_t>(text.size(), 6));
  // The separator goes in after the cut, so a multi-byte one is neither counted nor split: 1234.56
  // is first cut to 1234.5.
  const std::size_t point = text.find('.');
  if (point != std::string::npos)
    text.replace(point, 1, SeparatorCharacter(settings.DecimalSeparator));
  return text;
}

std::uint32_t LuminanceValue(std::uint8_t lum, const ConvertSettings& settings) {
  const std::uint64_t product = std::uint64_t{settings.StretchLum} * lum;
  if (!settings.CorrectLum) return static_cast<std::uint32_t>(product);
  // sqrt(lum) * product / 16 = sqrt(v) / 16 with v = product^2 * lum.
  const std::uint64_t v = product * product * lum;
  const std::uint64_t n = IntegerSquareRoot(v) / 16;  // floor(sqrt(v) / 16)
  // Comparing squares avoids a fractional root. lum 90 with StretchLum 1 gives v = 729000, n = 53
  // and half = 856; 856 squared is 732736, above v, so the result stays 53.
  const std::uint64_t half = 16 * n + 8;              // sqrt(v) / 16 vs n + 1/2
  std::uint64_t rounded = n;
  // On an exact tie only an odd n moves up: v = 576 stands for 1.5 and becomes 2, v = 64 stands
  // for 0.5 and becomes 0.
  if (v > half * half || (v == half * half && n % 2 == 1)) rounded = n + 1;
  return static_cast<std::uint32_t>(rounded);
}

std::string HeaderLine(const ConvertSettings& settings) {
  std::string line;
  // IncludeSeconds alone adds no heading, and CacheMinute then adds no tab, so the seconds run
  // into the next column.
  if (settings.IncludeDate || settings.IncludeTime) {
    if (settings.IncludeDate) line += "Datum";
    if (settings.IncludeDate && settings.IncludeTime) line += '/';
    if (settings.IncludeTime) line += "Zeit";
    line += '\t';
  }
  if (settings.IncludePos) line += "Lage\t";
  if (settings.IncludeTemp) line += "Temp\t";
  if (settings.IncludeShocks) line += "Shock\t";
  if (settings.IncludeLum) line += "Lum\t";
  if (settings.IncludeTrans) line += "Trans\t";
  line += "\r\n";
  return line;
}

LogClock LogClock::Start(const ConvertSettings& settings) {
  LogClock clock;
  // Hours of 24 or more are kept: a start at 99:00:00 is 356400 seconds, and each Advance takes
  // off one day at most.
  clock.TimeOfDay = std::int64_t{settings.StartHour} * 3600 +
                    std::int64_t{settings.StartMinute} * 60 + settings.StartSecond;
  clock.Day = settings.StartDay;
  clock.Month = settings.StartMonth;
  return clock;
}

void LogClock::PassMidnight() {
  TimeOfDay -= 86400;
  ++Day;
  // The clamp guards the lookup only: month 0 borrows January's length and then counts up to 1.
  // After 31 December, Month reaches 13 and wraps to 1.
  if (Day > MonthLengths[std::clamp(Month, 1, 12) - 1]) {
    Day = 1;
    if (++Month > 12) Month = 1;
  }
}

const char RowFormatter::kTwoDigitTable[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <typename ItemType>
ItemType RowFormatter::MakeItem(std::string_view text) {
  // The block is zeroed because Format copies it whole, bytes behind the text included.
  ItemType item{};
  // Every text built here is far shorter; the cut only guards the block.
  item.size = static_cast<std::uint8_t>(std::min(text.size(), sizeof item.text));
  std::memcpy(item.text, text.data(), item.size);
  return item;
}

char* RowFormatter::PutDecimal(char* p, std::uint64_t value) {
  char digits[20];
  char* d = digits + sizeof digits;
  do {
    *--d = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const auto size = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(p, d, size);
  return p + size;
}

void RowFormatter::CacheMinute(const LogClock& clock) {
  cached_day_ = clock.Day;
  cached_month_ = clock.Month;
  // 37245 seconds (10:20:45) gives 37200. Format calls itself again after this; the new start puts
  // its second below 60 and the date now matches, so it goes no deeper.
  minute_start_ = clock.TimeOfDay - clock.TimeOfDay % 60;
  const auto time = static_cast<std::uint64_t>(clock.TimeOfDay);
  char* p = minute_text_;
  if (date_) {
    p = PutTwoDigits(p, static_cast<std::uint64_t>(clock.Day));
    *p++ = '.';
    p = PutTwoDigits(p, static_cast<std::uint64_t>(clock.Month));
    *p++ = '/';
  }
  if (time_) {
    // The hour can pass 99 when a run starts at a large hour, so it needs the variable-width path;
    // minutes stay below 60.
    p = PutTwoDigits(p, time / 3600);
    *p++ = ':';
    p = PutSmall(p, time % 3600 / 60);
  }
  if (seconds_) {
    *p++ = ':';
    seconds_offset_ = static_cast<std::size_t>(p - minute_text_);
    p += 2;
  }
  if (date_ || time_) *p++ = '\t';
  minute_text_size_ = static_cast<std::size_t>(p - minute_text_);
  if (!seconds_) seconds_offset_ = minute_text_size_;
}

// temp_index_mask_ must stay declared ahead of temp_texts_, whose size derives from it. With the
// column off, the mask is 0 and every raw temperature selects the one entry, of size 0.
RowFormatter::RowFormatter(const ConvertSettings& settings)
    : date_(settings.IncludeDate),
      time_(settings.IncludeTime),
      seconds_(settings.IncludeSeconds),
      temp_index_mask_(!settings.IncludeTemp   ? 0
                       : settings.Use16BitTemp ? 0xFFFF
                                               : 0xFF),
      pos_texts_{},
      temp_texts_(std::size_t{temp_index_mask_} + 1),
      shock_texts_{},
      lum_texts_{},
      trans_texts_{} {
  if (settings.IncludePos) {
    for (unsigned pos = 0; pos < pos_texts_.size(); ++pos) {
      pos_texts_[pos] = MakeItem<ShortItem>(BinaryDigits(pos) + '\t');
    }
  }
  if (settings.IncludeTemp && settings.Use16BitTemp) {
    fill_temps_lazily_ = true;
    temp_settings_ = settings;
  } else if (settings.IncludeTemp) {
    for (std::size_t temp = 0; temp < temp_texts_.size(); ++temp) {
      temp_texts_[temp] =
          MakeItem<LongItem>(TemperatureText(static_cast<std::uint16_t>(temp), settings) + '\t');
    }
  }
  if (settings.IncludeShocks) {
    for (unsigned shock = 0; shock < shock_texts_.size(); ++shock) {
      shock_texts_[shock] =
          MakeItem<ShortItem>(std::to_string(std::min<unsigned>(shock, settings.MaxShocks)) + '\t');
    }
  }
  if (settings.IncludeLum) {
    for (unsigned lum = 0; lum < lum_texts_.size(); ++lum) {
      lum_texts_[lum] = MakeItem<LongItem>(
          std::to_string(LuminanceValue(static_cast<std::uint8_t>(lum), settings)) + '\t');
    }
  }
  if (settings.IncludeTrans) {
    trans_texts_[0] = MakeItem<ShortItem>("0\t");
    trans_texts_[1] = MakeItem<ShortItem>(std::to_string(settings.TransportMax) + '\t');
  }
}

// The text holds at least a digit and the tab, so size is no longer 0 and TempItem makes each
// entry once.
void RowFormatter::FillTempItem(std::size_t index) {
  temp_texts_[index] =
      MakeItem<LongItem>(TemperatureText(static_cast<std::uint16_t>(index), temp_settings_) + '\t');
}

std::string RowFormatter::FormatRow(const LogRecord& record, const LogClock& clock,
                                    bool transported) {
  // Whole-block copies run past the row's end, so the buffer needs the full kMaxRowSize; the
  // returned end limits the string to the row itself.
  char row[kMaxRowSize];
  return std::string(row, Format(row, record, clock, transported));
}

}  // namespace tessellog
