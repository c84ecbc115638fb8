// Names of the window's fields and check boxes with the state the window is
// built in, and the read-only view through which the engine takes a
// conversion's input from the window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tessellog {

// The fourteen edit fields, named as the window's controls.
enum class TextField {
  InFile,
  Outfile,
  MonthEdit,
  DayEdit,
  HourEdit,
  MinuteEdit,
  Secondedit,
  ReduceDataEdit,
  MaxShocksEdit,
  TransportDelayEdit,
  TransportThresholdEdit,
  TransportMaxEdit,
  StretchLumEdit,
  StretchTempEdit,
};
inline constexpr std::size_t kTextFieldCount = 14;

// The ten check boxes, named as the window's controls.
enum class CheckBox {
  useDate,
  useTime,
  useSeconds,
  usePos,
  useTemp,
  useShocks,
  useLum,
  useTrans,
  CorrectLum,
  Use16BitTemp,
};
inline constexpr std::size_t kCheckBoxCount = 10;

// A field's text when the window is built: the parameters' defaults, empty
// for the file names and the start fields (which the clock fills next).
constexpr std::string_view StartingText(TextField field) {
  switch (field) {
    case TextField::ReduceDataEdit:
    case TextField::TransportThresholdEdit:
    case TextField::StretchLumEdit:
    case TextField::StretchTempEdit:
      return "1";
    case TextField::MaxShocksEdit:
      return "1023";
    case TextField::TransportDelayEdit:
      return "60";
    case TextField::TransportMaxEdit:
      return "255";
    default:
      return "";
  }
}

// A box's state when the window is built: every column ticked and the
// luminance corrected, for logs of 4-byte records.
constexpr bool StartsChecked(CheckBox box) {
  return box != CheckBox::Use16BitTemp;
}

// What the window shows at the moment of asking. Implemented by the main
// window and by test fakes.
class ParameterView {
 public:
  virtual ~ParameterView() = default;
  virtual std::string Text(TextField field) const = 0;
  virtual bool Checked(CheckBox box) const = 0;
  // The program-wide decimal separator: one character, or empty.
  virtual std::string DecimalSeparator() const = 0;
};

}  // namespace tessellog
