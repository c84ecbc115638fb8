// The output table: header line, row items, and the run's clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert_settings.h"
#include "log_record.h"

namespace tessellog {

// Binary digits of `value` (0 to 255), most significant first, padded with
// "0" in front to at least six characters: 5 -> "000101".
std::string BinaryDigits(unsigned value);

// Decimal digits of `value`, with one "0" in front when it has only one.
std::string TwoDigits(std::uint64_t value);

// The first character (one UTF-8 sequence) of `separator`; "," when empty.
std::string_view SeparatorCharacter(std::string_view separator);

// The temperature item's text without its tab, for the raw `temp`. 8-bit:
// the product with StretchTemp, whole. 16-bit: the product / 128 rounded
// half up to two decimals and cut to six characters, except that integer
// digits are never cut (six or more of them are written alone). Then the
// decimal point becomes the separator.
std::string TemperatureText(std::uint16_t temp, const ConvertSettings& settings);

// The luminance item's value. With CorrectLum: sqrt(Lum) * StretchLum * Lum
// / 16, rounded to nearest with halves to even, computed exactly.
std::uint32_t LuminanceValue(std::uint8_t lum, const ConvertSettings& settings);

// The header line, CR LF included.
std::string HeaderLine(const ConvertSettings& settings);

// Date and time of the current record. Counts in 64 bits: with a step of a
// day or more, TimeOfDay grows with every row.
struct LogClock {
  std::int64_t TimeOfDay = 0;  // seconds since midnight; never negative
  std::int32_t Day = 1;
  std::int32_t Month = 1;

  static LogClock Start(const ConvertSettings& settings);

  // Adds `step` seconds, passing at most one midnight per call. The month
  // length is looked up with the month clamped into 1..12.
  void Advance(std::int64_t step) {
    TimeOfDay += step;
    if (TimeOfDay >= 86400) PassMidnight();
  }

 private:
  void PassMidnight();
};

// Builds rows by copying texts prepared once per run.
class RowFormatter {
 public:
  // Room a row may need at its destination, over-copying included.
  static constexpr std::size_t kMaxRowSize = 256;

  explicit RowFormatter(const ConvertSettings& settings);

  // Writes the row for `record` and CR LF at `out`, which has room for
  // kMaxRowSize bytes, and returns the end of the row.
  char* Format(char* __restrict out, const LogRecord& record, const LogClock& clock,
               bool transported) {
    // The date/time item changes its date, hours and minutes at most once
    // a minute: its text is kept with a gap for the seconds, which go in
    // (at the item's end, where the next item overwrites them, when the
    // seconds are not shown).
    const auto second = static_cast<std::uint64_t>(clock.TimeOfDay - minute_start_);
    if (second >= 60 || clock.Day != cached_day_ || clock.Month != cached_month_) {
      CacheMinute(clock);
      return Format(out, record, clock, transported);
    }
    char* p = out;
    if (minute_text_size_ <= 16) {
      std::memcpy(p, minute_text_, 16);
    } else {
      std::memcpy(p, minute_text_, sizeof minute_text_);
    }
    std::memcpy(p + seconds_offset_, &kTwoDigitTable[second * 2], 2);
    p += minute_text_size_;
    // Every item and its size are looked up before anything is stored, so
    // that the stores cannot hold up the loads; a column that is off has
    // empty items.
    const ShortItem& pos = pos_texts_[record.Pos & kPosMask];
    const LongItem& temp = TempItem(record.Temp & temp_index_mask_);
    const ShortItem& shock = shock_texts_[record.Shock & 1023];
    const LongItem& lum = lum_texts_[record.Lum];
    const ShortItem& trans = trans_texts_[transported ? 1 : 0];
    const std::size_t pos_size = pos.size, temp_size = temp.size, shock_size = shock.size,
                      lum_size = lum.size, trans_size = trans.size;
    std::memcpy(p, &pos, sizeof(ShortItem));
    p += pos_size;
    std::memcpy(p, &temp, sizeof(LongItem));
    p += temp_size;
    std::memcpy(p, &shock, sizeof(ShortItem));
    p += shock_size;
    std::memcpy(p, &lum, sizeof(LongItem));
    p += lum_size;
    std::memcpy(p, &trans, sizeof(ShortItem));
    p += trans_size;
    *p++ = '\r';
    *p++ = '\n';
    return p;
  }

  std::string FormatRow(const LogRecord& record, const LogClock& clock, bool transported);

 private:
  // An item's text with its tab, copied as a whole block; the size byte
  // and whatever follows the text are overwritten by the next part of the
  // row. Short items keep the hot tables small enough for the L1 cache.
  template <std::size_t kBlock>
  struct Item {
    char text[kBlock - 1];
    std::uint8_t size;
  };
  using ShortItem = Item<8>;  // position, shock (at most 1023), transport
  using LongItem = Item<16>;  // temperature, luminance
  template <typename ItemType>
  static ItemType MakeItem(std::string_view text);

  static char* PutSmall(char* p, std::uint64_t value) {  // value < 100
    std::memcpy(p, &kTwoDigitTable[value * 2], 2);
    return p + 2;
  }
  static char* PutTwoDigits(char* p, std::uint64_t value) {
    return value < 100 ? PutSmall(p, value) : PutDecimal(p, value);
  }
  static char* PutDecimal(char* p, std::uint64_t value);
  void CacheMinute(const LogClock& clock);
  // The 65536 texts of 16-bit temperatures are made as they are first met:
  // a run over a short log must not pay for all of them.
  const LongItem& TempItem(std::size_t index) {
    LongItem& item = temp_texts_[index];
    if (item.size == 0 && fill_temps_lazily_) [[unlikely]]
      FillTempItem(index);
    return item;
  }
  void FillTempItem(std::size_t index);

  static const char kTwoDigitTable[201];

  bool date_, time_, seconds_;
  std::uint16_t temp_index_mask_;
  std::array<ShortItem, 64> pos_texts_;
  std::vector<LongItem> temp_texts_;  // 256, or 65536 for 16-bit temperatures, or 1
  bool fill_temps_lazily_ = false;    // 16-bit texts: size 0 means not made yet
  ConvertSettings temp_settings_;     // what FillTempItem needs
  std::array<ShortItem, 1024> shock_texts_;
  std::array<LongItem, 256> lum_texts_;
  std::array<ShortItem, 2> trans_texts_;  // off, on

  // The date/time item with its tab for the minute that begins at
  // minute_start_ on cached_day_.cached_month_; the seconds belong at
  // seconds_offset_.
  std::int64_t minute_start_ = 0;
  std::int32_t cached_day_ = -1;
  std::int32_t cached_month_ = -1;
  char minute_text_[48];
  std::size_t minute_text_size_ = 0;
  std::size_t seconds_offset_ = 0;
};

}  // namespace tessellog
