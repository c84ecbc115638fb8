// The complete input of one conversion, and the rule by which field texts
// become numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/form_fields.h"

namespace tessellog {

// Days per month, January first. There is no year anywhere in the program,
// so February always has 28 days.
inline constexpr std::array<int, 12> MonthLengths = {31, 28, 31, 30, 31, 30,
                                                     31, 31, 30, 31, 30, 31};

// One conversion's settings. A plain value: the run never changes it. The
// defaults are those of a window in its initial state, except the start date
// and time, which the window takes from the clock.
struct ConvertSettings {
  std::string InFile;
  std::string Outfile;

  bool IncludeDate = true;
  bool IncludeTime = true;
  bool IncludeSeconds = true;
  bool IncludePos = true;
  bool IncludeTemp = true;
  bool IncludeShocks = true;
  bool IncludeLum = true;
  bool IncludeTrans = true;
  bool CorrectLum = true;
  bool Use16BitTemp = false;

  // Low 16 bits of FieldNumber of each field; no range is tested here.
  std::uint16_t TransportDelay = 60;
  std::uint16_t ReduceData = 1;
  std::uint16_t TransportThreshold = 1;
  std::uint16_t TransportMax = 255;
  std::uint16_t StretchTemp = 1;
  std::uint16_t StretchLum = 1;
  std::uint16_t MaxShocks = 1023;
  std::uint16_t StartMonth = 1;
  std::uint16_t StartDay = 1;
  std::uint16_t StartHour = 0;
  std::uint16_t StartMinute = 0;
  std::uint16_t StartSecond = 0;

  // Put in place of every "." of a temperature text: exactly one character
  // (one UTF-8 sequence). ReadParameters turns an empty separator into ",".
  std::string DecimalSeparator = ",";

  // The form of the date/time item. 0: the window's "DD.MM/HH:MM:SS".
  // Otherwise ISO 8601 ("2026-03-05 06:00:00"), with this year for the first
  // record, counted on at each turn from December to January; the seconds
  // then belong to the time and are not shown without it. The window never
  // sets it.
  std::uint16_t IsoYear = 0;
};

// The number a field text stands for: optional leading spaces, then "-",
// "+" or "$" (hexadecimal), then digits. Never fails; see the tests for the
// exact rule on incomplete and oversized texts.
std::int32_t FieldNumber(std::string_view text);

// Takes the window's current texts, check states and separator into one
// ConvertSettings. Reads the numeric fields in the fixed order
// TransportDelayEdit, ReduceDataEdit, TransportThresholdEdit,
// TransportMaxEdit, StretchTempEdit, StretchLumEdit, MaxShocksEdit,
// MonthEdit, DayEdit, HourEdit, MinuteEdit, Secondedit.
ConvertSettings ReadParameters(const ParameterView& view);

}  // namespace tessellog
