/*
 * Renders the table's heading line and the values of its columns, keeping no state between calls.
 * A 16-bit temperature is scaled to hundredths by TemperatureText and handed to HundredthsText,
 * which applies the length limit and the separator. TemperatureHundredths goes the other way and
 * parses that finished text, so its number carries the same rounding and lost decimals as the
 * table.
 */
#include "engine/table_text.h"

#include <algorithm>
#include <cmath>

#include "common/utf8.h"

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

}  // namespace

std::string BinaryDigits(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 1)));
    value >>= 1;
  } while (value != 0);
  // Zero leaves the loop as one digit and becomes 000000; 64 already has seven digits and stays as
  // it is.
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits;
}

std::string TwoDigits(std::uint64_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(text.begin(), '0');
  return text;
}

std::string_view SeparatorCharacter(std::string_view separator) {
  return separator.empty() ? "," : FirstCharacter(separator);
}

std::string TemperatureText(std::uint16_t temp, const ConvertSettings& settings) {
  const std::uint64_t product = std::uint64_t{temp} * settings.StretchTemp;
  if (!settings.Use16BitTemp) return std::to_string(product);
  // product / 128 in hundredths, halves rounded up, exactly.
  return HundredthsText((product * 100 + 64) / 128, settings.DecimalSeparator);
}

std::uint64_t TemperatureHundredths(std::uint16_t temp, const ConvertSettings& settings) {
  // Digits, the separator (never a digit), then at most two decimals.
  const std::string text = TemperatureText(temp, settings);
  std::uint64_t whole = 0, hundredths = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
  // Decimals missing from the text count as zero: 1234,5 gives 1234 * 100 + 50 = 123450, and an
  // 8-bit 40 gives 4000.
  for (std::uint64_t scale = 10; scale > 0; scale /= 10, ++i) {
    if (i < text.size()) hundredths += scale * static_cast<std::uint64_t>(text[i] - '0');
  }
  return whole * 100 + hundredths;
}

std::string HundredthsText(std::uint64_t hundredths, std::string_view separator) {
  std::string text = std::to_string(hundredths / 100);
  if (text.size() >= 6) return text;  // the cut would eat integer digits
  text += '.';
  text += static_cast<char>('0' + hundredths % 100 / 10);
  text += static_cast<char>('0' + hundredths % 10);
  // 123456 hundredths becomes 1234.5, while 1234567 keeps only 12345 and the point. Cutting before
  // the separator goes in keeps a multi-byte separator whole.
  text.resize(std::min<std::size_t>(text.size(), 6));
  const std::size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, SeparatorCharacter(separator));
  return text;
}

std::uint32_t LuminanceValue(std::uint8_t lum, const ConvertSettings& settings) {
  const std::uint64_t product = std::uint64_t{settings.StretchLum} * lum;
  if (!settings.CorrectLum) return static_cast<std::uint32_t>(product);
  // sqrt(lum) * product / 16 = sqrt(v) / 16 with v = product^2 * lum.
  const std::uint64_t v = product * product * lum;
  const std::uint64_t n = IntegerSquareRoot(v) / 16;  // floor(sqrt(v) / 16)
  // Squaring this midpoint lets the next test compare it with v in integers, so a tie is
  // recognised exactly.
  const std::uint64_t half = 16 * n + 8;              // sqrt(v) / 16 vs n + 1/2
  std::uint64_t rounded = n;
  if (v > half * half || (v == half * half && n % 2 == 1)) rounded = n + 1;
  return static_cast<std::uint32_t>(rounded);
}

std::string HeaderLine(const ConvertSettings& settings) {
  std::string line;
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
  // Each heading brings its own tab, so with no columns enabled only CR LF remains.
  line += "\r\n";
  return line;
}

}  // namespace tessellog
