// Names of the window's fields and check boxes, and the read-only view
// through which the engine takes a conversion's input from the window.
#pragma once

#include <string>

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
