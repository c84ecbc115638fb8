// Shared pieces of the settings tests: a window stand-in, the stored form of
// its default state, and a scratch folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "key_store.h"
#include "settings_view.h"

namespace tessellog::testing {

// Everything the settings store reads from and writes to the window.
struct WindowState {
  std::array<std::string, 14> texts;  // indexed by TextField
  std::array<bool, 10> checks{};      // indexed by CheckBox
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::string separator;
  bool wide = false;

  std::string& Text(TextField field) { return texts[static_cast<int>(field)]; }
  bool& Checked(CheckBox box) { return checks[static_cast<int>(box)]; }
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
// handler that matters here, the enabling rules, makes useSeconds,
// CorrectLum and Use16BitTemp follow useTime, useLum and useTemp.
class FakeSettingsView : public SettingsView {
 public:
  explicit FakeSettingsView(WindowState state = DefaultWindow()) : state(std::move(state)) {}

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
  bool Wide() const override { return state.wide; }
  void SetWide(bool wide) override { state.wide = wide; }

  WindowState state;
  // Each handler run, as "CheckEnable <- control".
  std::vector<std::string> handlers;

 private:
  void CheckEnable(const char* sender);
};

// One stored value as the key holds it.
struct RawValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;
  bool operator==(const RawValue&) const = default;
};
void PrintTo(const RawValue& value, std::ostream* out);

std::string Dword(std::uint32_t number);
// The 28 values that a save of DefaultWindow() writes, in order.
std::vector<RawValue> DefaultKeyValues();
// Writes the values into the key (created when absent).
void PutValues(KeyStore& store, const std::vector<RawValue>& values);
// The 28 values of the key in order; a missing one has type 0xFFFFFFFF.
std::vector<RawValue> StoredValues(KeyStore& store);
// The 28 values that a save of the window writes, in order.
std::vector<RawValue> ValuesOf(const WindowState& state);

// The store that the settings-store tests run against: on Windows a
// registry key of its own below HKEY_CURRENT_USER, removed with its values
// when the store goes; elsewhere a key in memory.
std::unique_ptr<KeyStore> MakeStoreUnderTest();
#ifdef _WIN32
// Such a scratch key below `root`, its parent made for it too; `path`
// receives the key's path.
std::unique_ptr<KeyStore> MakeScratchRegistryStore(RegistryRoot root, std::string* path = nullptr);
#endif

// A fresh folder, removed with everything in it at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace tessellog::testing
