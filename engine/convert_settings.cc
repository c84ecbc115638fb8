/*
 * Turns the window's field texts and check states into the plain values of one conversion.
 * ReadParameters takes each numeric text through FieldNumber, which reads its digits with
 * DigitValue, and keeps the low 16 bits of the result. No text is refused: one that yields no
 * digits counts as 0.
 */
#include "engine/convert_settings.h"

#include <cstdint>

#include "engine/table_text.h"

namespace tessellog {
namespace {

// Returns -1 for a character that is no digit of the base, which ends the number in FieldNumber.
int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::int32_t FieldNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  bool hex = false;
  if (i < text.size()) {
    if (text[i] == '-') {
      negative = true;
      ++i;
    } else if (text[i] == '+') {
      ++i;
    } else if (text[i] == '$') {
      hex = true;
      ++i;
    }
  }
  // 32-bit arithmetic that wraps; reading stops before a digit that could
  // carry the value past 32 bits.
  const std::uint32_t base = hex ? 16 : 10;
  // The limit is tested before the multiplication, so the largest results still fit: 214748364 *
  // 10 + 9 is 2147483649, and 0x0FFFFFFF * 16 + 15 is 0xFFFFFFFF.
  const std::uint32_t last_safe = hex ? 0x0FFFFFFFu : 214748364u;
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0 || value > last_safe) break;
    value = value * base + static_cast<std::uint32_t>(digit);
    ++digits;
  }
  // The minus sign counts only when the digits reach the end of the text: "-12" gives -12, but
  // "-12a" and "-12 " give 12. Digits read before the stop are kept either way.
  const bool complete = digits > 0 && i == text.size();
  if (complete && negative) value = 0u - value;
  return static_cast<std::int32_t>(value);
}

ConvertSettings ReadParameters(const ParameterView& view) {
  ConvertSettings s;
  s.InFile = view.Text(TextField::InFile);
  s.Outfile = view.Text(TextField::Outfile);
  s.IncludeDate = view.Checked(CheckBox::useDate);
  s.IncludeTime = view.Checked(CheckBox::useTime);
  s.IncludeSeconds = view.Checked(CheckBox::useSeconds);
  s.IncludePos = view.Checked(CheckBox::usePos);
  s.IncludeTemp = view.Checked(CheckBox::useTemp);
  s.IncludeShocks = view.Checked(CheckBox::useShocks);
  s.IncludeLum = view.Checked(CheckBox::useLum);
  s.IncludeTrans = view.Checked(CheckBox::useTrans);
  s.CorrectLum = view.Checked(CheckBox::CorrectLum);
  s.Use16BitTemp = view.Checked(CheckBox::Use16BitTemp);

  // Values outside 0 to 65535 wrap instead of being clamped: "-1" becomes 65535 and "65536"
  // becomes 0.
  const auto number = [&view](TextField field) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(FieldNumber(view.Text(field))));
  };
  // The order in which the fields are read is part of the contract.
  s.TransportDelay = number(TextField::TransportDelayEdit);
  s.ReduceData = number(TextField::ReduceDataEdit);
  s.TransportThreshold = number(TextField::TransportThresholdEdit);
  s.TransportMax = number(TextField::TransportMaxEdit);
  s.StretchTemp = number(TextField::StretchTempEdit);
  s.StretchLum = number(TextField::StretchLumEdit);
  s.MaxShocks = number(TextField::MaxShocksEdit);
  s.StartMonth = number(TextField::MonthEdit);
  s.StartDay = number(TextField::DayEdit);
  s.StartHour = number(TextField::HourEdit);
  s.StartMinute = number(TextField::MinuteEdit);
  s.StartSecond = number(TextField::Secondedit);

  s.DecimalSeparator = std::string(SeparatorCharacter(view.DecimalSeparator()));
  return s;
}

}  // namespace tessellog
