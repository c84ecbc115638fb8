// The texts of the table apart from the clock: the header line and the
// values of the items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/convert_settings.h"

namespace tessellog {

// Binary digits of `value` (0 to 255), most significant first, padded with
// "0" in front to at least six characters: 5 -> "000101".
std::string BinaryDigits(unsigned value);

// Decimal digits of `value`, with one "0" in front when it has only one.
std::string TwoDigits(std::uint64_t value);

// The separator a temperature gets: the first character of `separator` (see
// FirstCharacter), or "," when it is empty.
std::string_view SeparatorCharacter(std::string_view separator);

// The temperature item's text without its tab, for the raw `temp`. 8-bit:
// the product with StretchTemp, whole. 16-bit: the product / 128 rounded
// half up to two decimals, as HundredthsText writes them.
std::string TemperatureText(std::uint16_t temp, const ConvertSettings& settings);

// The temperature item's value as a spreadsheet reads its text, in
// hundredths: the digits before the separator and at most two after it
// (a text cut to six characters keeps fewer decimals).
std::uint64_t TemperatureHundredths(std::uint16_t temp, const ConvertSettings& settings);

// `hundredths` / 100 with two decimals, cut to six characters except that
// integer digits are never cut (six or more of them are written alone), and
// the separator in place of the decimal point.
std::string HundredthsText(std::uint64_t hundredths, std::string_view separator);

// The shock item's value: the record's shock, or MaxShocks above it.
inline std::uint16_t ShownShock(std::uint16_t shock, const ConvertSettings& settings) {
  return std::min(shock, settings.MaxShocks);
}

// The luminance item's value. With CorrectLum: sqrt(Lum) * StretchLum * Lum
// / 16, rounded to nearest with halves to even, computed exactly.
std::uint32_t LuminanceValue(std::uint8_t lum, const ConvertSettings& settings);

// The header line, CR LF included.
std::string HeaderLine(const ConvertSettings& settings);

}  // namespace tessellog
