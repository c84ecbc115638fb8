// A window stand-in for the settings store: what the store reads and
// writes, and the handlers that run as values change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_view.h"
#include "test_support/key_values.h"

namespace tessellog::testing {

// Everything the settings store reads from and writes to the window.
struct WindowState {
  std::array<std::string, 14> texts;  // indexed by TextField
  std::array<bool, 10> checks{};      // indexed by CheckBox
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::string separator;
  bool wide = false;

  std::string& Text(TextField field) { return texts[static_cast<std::size_t>(field)]; }
  bool& Checked(CheckBox box) { return checks[static_cast<std::size_t>(box)]; }
  bool operator==(const WindowState&) const = default;
};
void PrintTo(const WindowState& state, std::ostream* out);

// The window in its initial state, not moved, with the start fields of
// 5 March 09:07:03 and the separator default "," applied.
WindowState DefaultWindow();

// Differs from DefaultWindow() in every stored value.
WindowState ChangedWindow();

// Behaves as the main window does towards the settings store: the setters
// run the control's handler exactly when the value changes, and the one
// handler that matters here, the enabling rules, makes the following boxes
// follow their column boxes.
class FakeSettingsView : public SettingsView {
 public:
  explicit FakeSettingsView(WindowState initial = DefaultWindow()) : state(std::move(initial)) {}

  std::string Text(TextField field) const override;
  bool Checked(CheckBox box) const override;
  std::string DecimalSeparator() const override { return state.separator; }
  std::int32_t Top() const override { return state.top; }
  std::int32_t Left() const override { return state.left; }
  void SetTop(std::int32_t top) override { state.top = top; }
  void SetLeft(std::int32_t left) override { state.left = left; }
  void SetText(TextField field, const std::string& text) override;
  void SetChecked(CheckBox box, bool checked) override;
  void SetDecimalSeparator(const std::string& separator) override { state.separator = separator; }
  bool WideFlag() const override { return state.wide; }
  void SetWideFlag(bool wide) override { state.wide = wide; }

  WindowState state;
  // Each handler run, as "CheckEnable <- control".
  std::vector<std::string> handlers;

 private:
  void CheckEnable(const char* sender);
};

// The 28 values that a save of the window writes, in order.
std::vector<RawValue> ValuesOf(const WindowState& state);

}  // namespace tessellog::testing
