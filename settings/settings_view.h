// The part of the main window that the settings store reads and writes.
#pragma once

#include <cstdint>
#include <string>

#include "common/form_fields.h"

namespace tessellog {

// Implemented by the main window and by test fakes. The setters are the
// controls' ordinary setters: SetText runs the field's change handler exactly
// when the text differs from the current one, SetChecked runs the box's click
// handler exactly when the state changes; an equal value runs nothing.
class SettingsView : public ParameterView {
 public:
  // Screen coordinates of the window's top and left edges; may be negative.
  virtual std::int32_t Top() const = 0;
  virtual std::int32_t Left() const = 0;
  virtual void SetTop(std::int32_t top) = 0;
  virtual void SetLeft(std::int32_t left) = 0;

  virtual void SetText(TextField field, const std::string& text) = 0;
  virtual void SetChecked(CheckBox box, bool checked) = 0;

  // The program-wide variables without a control.
  virtual void SetDecimalSeparator(const std::string& separator) = 0;
  virtual bool WideFlag() const = 0;
  virtual void SetWideFlag(bool wide) = 0;
};

}  // namespace tessellog
