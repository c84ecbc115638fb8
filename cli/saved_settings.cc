/*
 * Replays the window's start without a window: LoadSavedSettings fills a StartedWindow with its
 * starting values, lets LoadSettings apply the stored ones to it through a WatchedStore, and reads
 * the conversion parameters back out. The WatchedStore keeps the result of opening the key, by
 * which an absent key, a refused one and an opened one are told apart afterwards. The window's
 * values are used only after kKeyOk; the other outcomes return a German error and no settings.
 */
#include "cli/saved_settings.h"

#include <array>
#include <cstdint>

#include "cli/shown_name.h"
#include "common/enabling_rules.h"
#include "common/error.h"
#include "settings/settings_store.h"
#include "settings/settings_view.h"

namespace tessellog::cli {
namespace {

// The window's controls as values, with its handlers as far as they change
// values.
class StartedWindow final : public SettingsView {
 public:
  explicit StartedWindow(const StartTime& now) {
    // The arrays are filled directly, not through SetText and SetChecked, so no enabling rule runs
    // while the starting state is built.
    for (std::size_t i = 0; i < kTextFieldCount; ++i) {
      texts_[i] = StartingText(static_cast<TextField>(i));
    }
    for (std::size_t i = 0; i < kCheckBoxCount; ++i) {
      checks_[i] = StartsChecked(static_cast<CheckBox>(i));
    }
    // ReadDate: plain numbers, no handlers.
    Field(TextField::MonthEdit) = std::to_string(now.month);
    Field(TextField::DayEdit) = std::to_string(now.day);
    Field(TextField::HourEdit) = std::to_string(now.hour);
    Field(TextField::MinuteEdit) = std::to_string(now.minute);
    Field(TextField::Secondedit) = std::to_string(now.second);
  }

  std::string Text(TextField field) const override { return texts_[Index(field)]; }
  bool Checked(CheckBox box) const override { return checks_[Index(box)]; }
  std::string DecimalSeparator() const override { return separator_; }

  std::int32_t Top() const override { return top_; }
  std::int32_t Left() const override { return left_; }
  void SetTop(std::int32_t top) override { top_ = top; }
  void SetLeft(std::int32_t left) override { left_ = left; }

  void SetText(TextField field, const std::string& text) override {
    // Setting the text a field already holds changes nothing and so runs no rules.
    if (Field(field) == text) return;
    Field(field) = text;
    if (RunsEnablingRules(field)) CheckEnable();
  }
  void SetChecked(CheckBox box, bool checked) override {
    if (Box(box) == checked) return;
    // The new value has to be in place before the rules run, because CheckEnable copies from the
    // boxes as they stand.
    Box(box) = checked;
    if (RunsEnablingRules(box)) CheckEnable();
  }
  void SetDecimalSeparator(const std::string& separator) override { separator_ = separator; }
  bool WideFlag() const override { return wide_; }
  void SetWideFlag(bool wide) override { wide_ = wide; }

 private:
  // The enum values serve as array indexes, so they must run from 0 to below kTextFieldCount; the
  // same holds for CheckBox and kCheckBoxCount.
  static std::size_t Index(TextField field) { return static_cast<std::size_t>(field); }
  static std::size_t Index(CheckBox box) { return static_cast<std::size_t>(box); }
  std::string& Field(TextField field) { return texts_[Index(field)]; }
  bool& Box(CheckBox box) { return checks_[Index(box)]; }

  void CheckEnable() {
    // Writes the boxes directly, so a following box sets off no further round of rules. Whatever a
    // following box held before is overwritten, which makes the order in which values are applied
    // matter.
    for (const FollowingBox& rule : kFollowingBoxes) Box(rule.box) = Box(rule.follows);
  }

  std::array<std::string, kTextFieldCount> texts_;
  std::array<bool, kCheckBoxCount> checks_{};
  std::string separator_ = ",";
  std::int32_t top_ = 334, left_ = 456;
  bool wide_ = false;
};

// Forwards to the store and keeps what opening the key gave.
class WatchedStore final : public KeyStore {
 public:
  explicit WatchedStore(KeyStore& store) : store_(store) {}
  long CreateKey(std::unique_ptr<OpenKey>* key) override { return store_.CreateKey(key); }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    const long result = store_.OpenExistingKey(key);
    // Recorded here and not in CreateKey, since only opening an existing key tells whether there
    // is anything stored.
    opened_ = result;
    return result;
  }
  KeyRefusal Refusal() const override { return store_.Refusal(); }
  std::optional<long> opened() const { return opened_; }

 private:
  KeyStore& store_;
  // Empty until OpenExistingKey is called. An empty optional equals neither kKeyFileNotFound nor
  // kKeyOk, so LoadSavedSettings would report a refusal.
  std::optional<long> opened_;
};

// Why the window loads nothing from the key `where` names, which the store
// refused. A file that is readable but not writable is one of them: the
// window opens the key for saving as well when it loads it, and starts with
// its defaults when it cannot. Taking the file's values anyway would run a
// batch on settings that the window does not show.
std::string RefusalText(KeyRefusal refusal, const std::string& where) {
  const std::string not_loaded =
      "; das Fenster lädt sie so nicht, denn es öffnet sie auch zum Speichern";
  // There is no default label; kUnknown leaves the switch for the general sentence below it.
  switch (refusal) {
    case KeyRefusal::kUnreadable:
      return "die gespeicherten Einstellungen" + where + " sind nicht lesbar";
    case KeyRefusal::kNotAFile:
      return "die gespeicherten Einstellungen" + where + " sind keine gewöhnliche Datei";
    case KeyRefusal::kTooLarge:
      return "die gespeicherten Einstellungen" + where +
             " sind viel größer als jede Einstellungsdatei";
    case KeyRefusal::kReadOnlyFile:
      return "die gespeicherten Einstellungen" + where + " sind schreibgeschützt" + not_loaded;
    case KeyRefusal::kReadOnlyFolder:
      return "der Ordner der gespeicherten Einstellungen" + where + " ist schreibgeschützt" +
             not_loaded;
    case KeyRefusal::kUnknown:
      break;
  }
  return "die gespeicherten Einstellungen" + where + " lassen sich nicht öffnen";
}

}  // namespace

SavedSettings LoadSavedSettings(KeyStore& store, const std::string& store_name,
                                const StartTime& now) {
  StartedWindow window(now);
  WatchedStore watched(store);
  // Starts with a space so that it can be appended to any of the messages.
  const std::string where =
      store_name.empty() ? " (kein Home-Ordner bekannt)" : " in " + Quoted(store_name);
  try {
    LoadSettings(watched, window);
  } catch (const Error& e) {
    // Values applied before the exception are dropped with the window, so a half-loaded state
    // never reaches a run.
    return {std::nullopt, std::string(e.what()) + where};
  }
  if (watched.opened() == kKeyFileNotFound) {
    return {std::nullopt, "keine gespeicherten Einstellungen" + where +
                              "; das Fenster speichert sie, wenn es geschlossen wird"};
  }
  if (watched.opened() != kKeyOk) return {std::nullopt, RefusalText(watched.Refusal(), where)};
  // Done after loading, because a stored separator may have replaced the initial comma with an
  // empty text.
  if (window.DecimalSeparator().empty()) window.SetDecimalSeparator(",");
  return {ReadParameters(window), {}};
}

}  // namespace tessellog::cli
