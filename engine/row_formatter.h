// The rows of the table, built by copying texts prepared once per run.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/convert_settings.h"
#include "engine/log_clock.h"
#include "engine/log_record.h"
#include "platform/large_buffer.h"

namespace tessellog {

// The items a row can have, as bits of a column set. The date/time item is
// there when the date, the time or the seconds are on; in ISO form the
// seconds alone make none.
enum ColumnBit : unsigned {
  kDateTimeColumn = 1,
  kPosColumn = 2,
  kTempColumn = 4,
  kShockColumn = 8,
  kLumColumn = 16,
  kTransColumn = 32,
};
inline constexpr unsigned kColumnSets = 64;  // every combination of the bits
unsigned ColumnSet(const ConvertSettings& settings);

// Builds rows by copying texts prepared once per run: every item of every
// value the record can hold with its tab, the last item of the row with the
// line's CR LF, and the date/time item once a minute.
class RowFormatter {
 public:
  // Room a row may need at its destination, over-copying included.
  static constexpr std::size_t kMaxRowSize = 256;

  explicit RowFormatter(const ConvertSettings& settings);

  // The room for the texts of 16-bit temperatures (1 MiB). A batch's runs
  // hand it on from one formatter to the next, which clears it: memory that
  // stays mapped costs far less to clear than fresh memory for every log.
  class WideTempRoom;
  RowFormatter(const ConvertSettings& settings, WideTempRoom room);
  // Hands the room over, for the next run's formatter; this one is done.
  WideTempRoom TakeWideTempRoom();

  // The date/time item of one minute, as a run keeps it in locals: its text
  // with the gap for the seconds, the seconds of the row it was made for,
  // and how many rows from that one on share the text.
  struct MinuteText {
    char text[48];
    std::uint32_t size;            // of the item
    std::uint32_t seconds_offset;  // where the seconds go
    std::uint64_t second;          // of the first row, 0 to 59
    std::uint64_t rows;            // at least 1
  };

  // The date/time item for the row at `clock`. It serves minute.rows rows,
  // each a step later than the one before.
  //
  // The item changes its date, hours and minutes at most once a minute: its
  // text is kept with a gap for the seconds, which each row puts in (at the
  // item's end, where what follows overwrites them, when the seconds are not
  // shown). The text stands while the clock is less than minute_span_
  // seconds past minute_start_. A midnight always changes the day, but it
  // leaves the clock inside the same minute only when a row's step is within
  // a minute of a whole day; for such a run the span is 0, and every row
  // looks at its day. A clock at 24 hours or more (a start from stored
  // settings) falls back by a day after every row, so such a row shares its
  // text with none after it.
  MinuteText Minute(const LogClock& clock) {
    auto second = static_cast<std::uint64_t>(clock.TimeOfDay - minute_start_);
    if (second >= minute_span_) [[unlikely]] {
      NextMinute(clock);
      second = static_cast<std::uint64_t>(clock.TimeOfDay - minute_start_);
    }
    MinuteText minute;
    std::memcpy(minute.text, minute_text_, sizeof minute.text);
    minute.size = static_cast<std::uint32_t>(minute_text_size_);
    minute.seconds_offset = static_cast<std::uint32_t>(seconds_offset_);
    minute.second = second;
    minute.rows = clock.TimeOfDay < 86400 ? minute_rows_[second] : 1;
    return minute;
  }

  // Writes the row with CR LF for the record of `key` (and `temp_high`, the
  // high byte of a 16-bit temperature) at `out`, which has room for
  // kMaxRowSize bytes, and returns the end of the row. Made for one column
  // set, so that it holds nothing for the columns that are off: kColumns must
  // be the ColumnSet of the settings. kWideTemps when the run has 16-bit
  // temperatures, whose texts are made as they are first met. `second` is
  // the row's within the minute of `minute`.
  template <unsigned kColumns, bool kWideTemps>
  char* Format(char* out, std::uint32_t key, std::uint8_t temp_high, const MinuteText& minute,
               std::uint64_t second, bool transported) {
    assert(kColumns == columns_);
    char* p = out;
    if constexpr ((kColumns & kDateTimeColumn) != 0) p = PutDateTime(p, minute, second);
    if constexpr ((kColumns & kPosColumn) != 0) {
      // Six digits and a tab, and the line end when nothing follows.
      constexpr std::size_t kPosSize = kColumns < 2 * kPosColumn ? 9 : 7;
      std::memcpy(p, &pos_texts_[key & kPosMask], sizeof(Item));
      p += kPosSize;
    }
    if constexpr ((kColumns & kTempColumn) != 0) p = Put(p, TempItem<kWideTemps>(temp_high, key));
    if constexpr ((kColumns & kShockColumn) != 0) p = Put(p, shock_texts_[KeyShockSlot(key)]);
    constexpr unsigned kLumTrans = kLumColumn | kTransColumn;
    if constexpr ((kColumns & kLumTrans) == kLumTrans) {
      p = Put(p, lum_trans_texts_[(key >> 24) * 2 + (transported ? 1 : 0)]);
    } else if constexpr ((kColumns & kLumColumn) != 0) {
      p = Put(p, lum_texts_[key >> 24]);
    } else if constexpr ((kColumns & kTransColumn) != 0) {
      p = Put(p, trans_texts_[transported ? 1 : 0]);
    }
    if constexpr (kColumns == 0) {
      *p++ = '\r';
      *p++ = '\n';
    }
    return p;
  }

  // Format for the column set of the settings, chosen at run time, and for
  // either temperature width.
  char* FormatAny(char* out, std::uint32_t key, std::uint8_t temp_high, const MinuteText& minute,
                  std::uint64_t second, bool transported) {
    return (this->*format_)(out, key, temp_high, minute, second, transported);
  }

  // The same as a text.
  std::string FormatRow(const LogRecord& record, const LogClock& clock, bool transported);

 private:
  // An item's text, copied as a whole block; the size byte and whatever
  // follows the text are overwritten by the next part of the row.
  template <std::size_t kBlock>
  struct Block {
    char text[kBlock - 1];
    std::uint8_t size;
  };
  using Item = Block<16>;
  // Two items that are always next to each other when both are on:
  // luminance and transport.
  using Pair = Block<32>;
  template <std::size_t kBlock>
  static Block<kBlock> MakeItem(std::string_view text);

  template <std::size_t kBlock>
  static char* Put(char* p, const Block<kBlock>& item) {
    const std::size_t size = item.size;
    std::memcpy(p, &item, sizeof item);
    return p + size;
  }

  static char* PutDateTime(char* p, const MinuteText& minute, std::uint64_t second) {
    if (minute.size <= 16) {
      std::memcpy(p, minute.text, 16);
    } else {
      std::memcpy(p, minute.text, sizeof minute.text);
    }
    std::memcpy(p + minute.seconds_offset, &kTwoDigitTable[second * 2], 2);
    return p + minute.size;
  }

  // Mostly only the minute is new: the date and the hour stand.
  void NextMinute(const LogClock& clock) {
    const std::int64_t time = clock.TimeOfDay;
    minute_start_ = time - time % 60;
    if (clock.Day == cached_day_ && static_cast<std::uint64_t>(time / 3600) == cached_hour_) {
      if (time_)
        PutSmall(minute_text_ + minutes_offset_, static_cast<std::uint64_t>(time % 3600 / 60));
    } else {
      CacheMinute(time, clock.Day, clock.Month, clock.Year);
    }
  }

  static char* PutSmall(char* p, std::uint64_t value) {  // value < 100
    std::memcpy(p, &kTwoDigitTable[value * 2], 2);
    return p + 2;
  }
  static char* PutTwoDigits(char* p, std::uint64_t value) {
    return value < 100 ? PutSmall(p, value) : PutDecimal(p, value);
  }
  static char* PutDecimal(char* p, std::uint64_t value);
  // Builds the whole item anew. Takes the clock's parts, not its address: the
  // caller's clock can then stay in registers. A new year comes with a new
  // day.
  void CacheMinute(std::int64_t time_of_day, std::int32_t day, std::int32_t month,
                   std::int32_t year);
  // The temperature's item for `key` and `temp_high`, which only 16-bit
  // temperatures have. The 256 texts of 8-bit temperatures are made at the
  // start, those of 16-bit ones as they are first met: a run over a short
  // log must not pay for all 65536. A made item never has size 0: it holds
  // at least its tab.
  template <bool kWideTemps>
  const Item& TempItem(std::uint8_t temp_high, std::uint32_t key) {
    const std::size_t low = (key >> 16) & 0xFFu;
    if constexpr (kWideTemps) {
      const std::size_t index = (std::size_t{temp_high} << 8) | low;
      const Item& item = wide_temp_texts_[index];
      if (item.size == 0) [[unlikely]]
        FillTempItem(index);
      return item;
    } else {
      return temp_texts_[low];
    }
  }
  void FillTempItem(std::size_t index);
  // The constructor's steps: the room for the texts of 16-bit temperatures
  // when they are `shown`; the rows that share a minute's date/time item
  // for rows `step` seconds apart; the texts of every other item.
  void PrepareWideTemps(bool shown);
  void PrepareMinutes(std::uint64_t step);
  void PrepareItems(const ConvertSettings& settings);
  // What ends the item of `column` (one of the bits): its tab, and the
  // line's CR LF when it is the last item of the row.
  std::string_view ItemEnd(unsigned column) const;

  static const char kTwoDigitTable[201];

  using FormatFunction = char* (RowFormatter::*)(char*, std::uint32_t, std::uint8_t,
                                                 const MinuteText&, std::uint64_t, bool);
  static FormatFunction FormatFor(unsigned columns, bool wide_temps);

  unsigned columns_;
  FormatFunction format_;  // Format for columns_
  bool date_, time_, seconds_;
  bool iso_;                       // ISO 8601 date and time
  ConvertSettings temp_settings_;  // what FillTempItem needs
  std::array<Item, 64> pos_texts_;
  std::array<Item, 256> temp_texts_;  // 8-bit temperatures
  // 65536 for 16-bit temperatures in wide_temp_room_, else none.
  Item* wide_temp_texts_ = nullptr;
  platform::LargeBuffer wide_temp_room_;
  std::array<Item, 1024> shock_texts_;  // by KeyShockSlot
  std::array<Item, 256> lum_texts_;
  std::array<Item, 2> trans_texts_;        // off, on
  std::array<Pair, 512> lum_trans_texts_;  // by luminance * 2 + transport

  // The date/time item (with its tab and, when it is the row's only item,
  // the line end) for the minute that begins at minute_start_ in hour
  // cached_hour_ of cached_day_; the minutes are at minutes_offset_, the
  // seconds belong at seconds_offset_. None yet: the first row builds it.
  std::int64_t minute_start_ = std::numeric_limits<std::int64_t>::max();
  std::uint64_t minute_span_ = 60;
  // Rows that share a minute's text from the one at each second on.
  std::array<std::uint8_t, 60> minute_rows_;
  std::int32_t cached_day_ = -1;
  std::uint64_t cached_hour_ = 0;
  std::size_t minutes_offset_ = 0;
  char minute_text_[48] = {};
  std::size_t minute_text_size_ = 0;
  std::size_t seconds_offset_ = 0;
  char minute_end_[4] = {};  // what ends the item: ItemEnd(kDateTimeColumn)
  std::size_t minute_end_size_ = 0;
};

class RowFormatter::WideTempRoom {
  friend class RowFormatter;
  platform::LargeBuffer items_;
};

inline RowFormatter::RowFormatter(const ConvertSettings& settings)
    : RowFormatter(settings, WideTempRoom()) {}

inline RowFormatter::WideTempRoom RowFormatter::TakeWideTempRoom() {
  WideTempRoom room;
  room.items_ = std::move(wide_temp_room_);
  wide_temp_texts_ = nullptr;
  return room;
}

}  // namespace tessellog
