/*
 * Prepares, at construction, the texts from which the table's rows are copied, and picks the
 * Format instance that joins them. The column set is settled first, since both that choice and the
 * tab or line end built into each text depend on it. Two kinds of text come later: the date/time
 * item, which CacheMinute rebuilds when the day or hour changes, and 16-bit temperatures, which
 * FillTempItem makes on first use. Formatting a row can thus change the formatter, so two threads
 * must not share one without locking.
 */
#include "engine/row_formatter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/table_text.h"

namespace tessellog {

// The digits of v start at v * 2, so 42 is read at offset 84; the last byte is the literal's
// ending zero.
const char RowFormatter::kTwoDigitTable[201] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <std::size_t kBlock>
RowFormatter::Block<kBlock> RowFormatter::MakeItem(std::string_view text) {
  Block<kBlock> item{};
  // Every text built here is far shorter; the cut only guards the block.
  item.size = static_cast<std::uint8_t>(std::min(text.size(), sizeof item.text));
  std::memcpy(item.text, text.data(), item.size);
  return item;
}

char* RowFormatter::PutDecimal(char* p, std::uint64_t value) {
  // Twenty digits hold the largest 64-bit value. They are filled from the back, and the do loop
  // gives 0 its one digit.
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

void RowFormatter::CacheMinute(std::int64_t time_of_day, std::int32_t day, std::int32_t month,
                               std::int32_t year) {
  const auto time = static_cast<std::uint64_t>(time_of_day);
  const std::uint64_t hour = time / 3600;
  cached_day_ = day;
  cached_hour_ = hour;
  char* p = minute_text_;
  if (date_ && iso_) {
    // Years below 1000 keep four digits; the clock never counts below 0.
    const auto y = static_cast<std::uint64_t>(std::max(year, 0));
    // Year 45 gets two zeros and then 45; year 450 gets one zero and then its three digits from
    // PutDecimal.
    if (y < 1000) *p++ = '0';
    if (y < 100) *p++ = '0';
    p = PutTwoDigits(p, y);
    *p++ = '-';
    p = PutTwoDigits(p, static_cast<std::uint64_t>(month));
    *p++ = '-';
    p = PutTwoDigits(p, static_cast<std::uint64_t>(day));
    if (time_) *p++ = ' ';
  } else if (date_) {
    p = PutTwoDigits(p, static_cast<std::uint64_t>(day));
    *p++ = '.';
    p = PutTwoDigits(p, static_cast<std::uint64_t>(month));
    *p++ = '/';
  }
  if (time_) {
    p = PutTwoDigits(p, hour);
    *p++ = ':';
    minutes_offset_ = static_cast<std::size_t>(p - minute_text_);
    p = PutSmall(p, time % 3600 / 60);
  }
  if (seconds_) {
    *p++ = ':';
    seconds_offset_ = static_cast<std::size_t>(p - minute_text_);
    // Leaves a two-byte gap that PutDateTime fills for each row.
    p += 2;
  }
  std::memcpy(p, minute_end_, sizeof minute_end_);
  p += minute_end_size_;
  minute_text_size_ = static_cast<std::size_t>(p - minute_text_);
  if (!seconds_) seconds_offset_ = minute_text_size_;
}

// The date/time bit must agree with date_, time_ and seconds_ as the constructor sets them, as
// Format decides by this bit alone whether to copy that item.
unsigned ColumnSet(const ConvertSettings& settings) {
  unsigned columns = 0;
  if (settings.IncludeDate || settings.IncludeTime ||
      (settings.IncludeSeconds && settings.IsoYear == 0))
    columns |= kDateTimeColumn;
  if (settings.IncludePos) columns |= kPosColumn;
  if (settings.IncludeTemp) columns |= kTempColumn;
  if (settings.IncludeShocks) columns |= kShockColumn;
  if (settings.IncludeLum) columns |= kLumColumn;
  if (settings.IncludeTrans) columns |= kTransColumn;
  return columns;
}

std::string_view RowFormatter::ItemEnd(unsigned column) const {
  // Seconds without date and time end with no tab.
  const bool tab = column != kDateTimeColumn || date_ || time_;
  // With date/time and temperature on, columns_ is 5: for the temperature 5 < 8 holds, so it ends
  // the line; for date/time 5 < 2 does not.
  const bool last = columns_ < column * 2;  // no item after this one
  if (last) return std::string_view("\t\r\n").substr(tab ? 0 : 1);
  return tab ? "\t" : "";
}

// Members are initialized in the order the class declares them, so columns_ must stay declared
// before format_, whose initializer reads it.
RowFormatter::RowFormatter(const ConvertSettings& settings, WideTempRoom room)
    : columns_(ColumnSet(settings)),
      format_(FormatFor(columns_, settings.Use16BitTemp)),
      date_(settings.IncludeDate),
      time_(settings.IncludeTime),
      seconds_(settings.IncludeSeconds && (settings.IsoYear == 0 || settings.IncludeTime)),
      iso_(settings.IsoYear != 0),
      temp_settings_(settings),
      pos_texts_{},
      temp_texts_{},
      wide_temp_room_(std::move(room.items_)),
      shock_texts_{},
      lum_texts_{},
      trans_texts_{},
      lum_trans_texts_{},
      minute_rows_{} {
  PrepareWideTemps(settings.Use16BitTemp && settings.IncludeTemp);
  PrepareMinutes(static_cast<std::uint64_t>(LogClock::Step(settings)));
  PrepareItems(settings);
}

void RowFormatter::PrepareWideTemps(bool shown) {
  // A room handed in stays held for the next run. With 16-bit temperatures set but their column
  // off, FormatFor picks a wide instance that never calls TempItem, so the null wide_temp_texts_
  // is not read.
  if (!shown) return;
  constexpr std::size_t kWideTemps = 65536;
  if (wide_temp_room_.size() < kWideTemps * sizeof(Item)) {
    wide_temp_room_ = platform::LargeBuffer(kWideTemps * sizeof(Item));
  }
  // Cleared: an item of size 0 is one not made yet.
  Item* const items = reinterpret_cast<Item*>(wide_temp_room_.data());
  std::uninitialized_value_construct_n(items, kWideTemps);
  wide_temp_texts_ = items;
}

void RowFormatter::PrepareMinutes(std::uint64_t step) {
  // Steps of 86341 to 86459 seconds give span 0, which makes Minute call NextMinute for every row.
  if (step > 86400 - 60 && step < 86400 + 60) minute_span_ = 0;
  // Without a step the clock stands, and any number of rows share a text.
  for (std::uint64_t second = 0; second < minute_rows_.size(); ++second) {
    // Rounds up the steps left in the minute: from second 10 with step 25, (50 + 24) / 25 is 2,
    // the rows at 10 and 35.
    minute_rows_[second] = static_cast<std::uint8_t>(minute_span_ == 0 ? 1
                                                     : step == 0       ? 255
                                                                 : (60 - second + step - 1) / step);
  }
  const std::string_view minute_end = ItemEnd(kDateTimeColumn);
  std::memcpy(minute_end_, minute_end.data(), minute_end.size());
  minute_end_size_ = minute_end.size();
}

void RowFormatter::PrepareItems(const ConvertSettings& settings) {
  const auto item = [this](unsigned column, const std::string& text) {
    return MakeItem<sizeof(Item)>(text + std::string(ItemEnd(column)));
  };
  if (settings.IncludePos) {
    for (unsigned pos = 0; pos < pos_texts_.size(); ++pos) {
      // Format moves past this item by a fixed 7 or 9 bytes without reading its size, so the text
      // must have exactly six digits.
      pos_texts_[pos] = item(kPosColumn, BinaryDigits(pos));
    }
  }
  if (settings.IncludeTemp && !settings.Use16BitTemp) {
    for (std::size_t temp = 0; temp < temp_texts_.size(); ++temp) FillTempItem(temp);
  }
  if (settings.IncludeShocks) {
    for (unsigned slot = 0; slot < shock_texts_.size(); ++slot) {
      shock_texts_[slot] =
          item(kShockColumn, std::to_string(ShownShock(SlotShock(slot), settings)));
    }
  }
  if (settings.IncludeLum) {
    for (unsigned lum = 0; lum < lum_texts_.size(); ++lum) {
      lum_texts_[lum] = item(
          kLumColumn, std::to_string(LuminanceValue(static_cast<std::uint8_t>(lum), settings)));
    }
  }
  if (settings.IncludeTrans) {
    trans_texts_[0] = item(kTransColumn, "0");
    trans_texts_[1] = item(kTransColumn, std::to_string(settings.TransportMax));
  }
  if (settings.IncludeLum && settings.IncludeTrans) {
    for (std::size_t i = 0; i < lum_trans_texts_.size(); ++i) {
      // Needs both single tables filled above. Entry 401 joins luminance 200 with transport on,
      // matching Format's index of luminance * 2 + transport.
      const Item& lum = lum_texts_[i / 2];
      const Item& trans = trans_texts_[i % 2];
      lum_trans_texts_[i] = MakeItem<sizeof(Pair)>(std::string(lum.text, lum.size) +
                                                   std::string(trans.text, trans.size));
    }
  }
}

// Writes into the table slot itself, because TempItem already holds a reference to that slot and
// returns it after this call.
void RowFormatter::FillTempItem(std::size_t index) {
  const Item item =
      MakeItem<sizeof(Item)>(TemperatureText(static_cast<std::uint16_t>(index), temp_settings_) +
                             std::string(ItemEnd(kTempColumn)));
  (temp_settings_.Use16BitTemp ? wide_temp_texts_[index] : temp_texts_[index]) = item;
}

namespace {

// Entry n is the instance for column set n, as the sequence counts up from 0.
template <bool kWideTemps, unsigned... kSets>
constexpr auto FormatFunctions(std::integer_sequence<unsigned, kSets...>) {
  return std::array{&RowFormatter::Format<kSets, kWideTemps>...};
}

}  // namespace

RowFormatter::FormatFunction RowFormatter::FormatFor(unsigned columns, bool wide_temps) {
  static constexpr auto kFormats =
      FormatFunctions<false>(std::make_integer_sequence<unsigned, kColumnSets>());
  static constexpr auto kWideFormats =
      FormatFunctions<true>(std::make_integer_sequence<unsigned, kColumnSets>());
  return (wide_temps ? kWideFormats : kFormats)[columns];
}

std::string RowFormatter::FormatRow(const LogRecord& record, const LogClock& clock,
                                    bool transported) {
  unsigned char bytes[kRecordSize16BitTemp];
  // The 16-bit layout serves either temperature width: an 8-bit instance looks up its text by the
  // low byte in the key and ignores bytes[3].
  EncodeRecord(record, kRecordSize16BitTemp, bytes);
  char row[kMaxRowSize];
  const MinuteText minute = Minute(clock);
  char* const end = FormatAny(row, RecordKey<kRecordSize16BitTemp>(bytes), bytes[3], minute,
                              minute.second, transported);
  return std::string(row, end);
}

}  // namespace tessellog
