/*
 * Supplies window states for tests and a fake window that holds one. Setters of texts and boxes
 * store a changed value first and then, where the enabling rules listen to that control, run
 * CheckEnable, which logs the sender and updates the following boxes. ValuesOf sends a state
 * through the real SaveSettings into a store in memory, so expected values come from the same code
 * that saves a window.
 */
#include "test_support/window_stand_in.h"

#include "common/enabling_rules.h"
#include "settings/settings_store.h"

namespace tessellog::testing {
namespace {

const char* FieldName(TextField field) {
  switch (field) {
    case TextField::InFile:
      return "InFile";
    case TextField::Outfile:
      return "Outfile";
    default:
      return "a start or parameter field";
  }
}

const char* BoxName(CheckBox box) {
  // Indexed by the value of CheckBox, so the names must stay in the order of that enum.
  constexpr const char* kNames[] = {"useDate",    "useTime",     "useSeconds", "usePos",
                                    "useTemp",    "useShocks",   "useLum",     "useTrans",
                                    "CorrectLum", "Use16BitTemp"};
  return kNames[static_cast<std::size_t>(box)];
}

}  // namespace

void PrintTo(const WindowState& s, std::ostream* out) {
  *out << "{top " << s.top << ", left " << s.left << ", texts";
  for (const std::string& text : s.texts) *out << " \"" << text << "\"";
  *out << ", checks ";
  for (bool checked : s.checks) *out << (checked ? '1' : '0');
  *out << ", separator \"" << s.separator << "\", wide " << s.wide << "}";
}

WindowState DefaultWindow() {
  WindowState s;
  s.top = 334;
  s.left = 456;
  s.Text(TextField::MonthEdit) = "3";
  s.Text(TextField::DayEdit) = "5";
  s.Text(TextField::HourEdit) = "9";
  s.Text(TextField::MinuteEdit) = "7";
  s.Text(TextField::Secondedit) = "3";
  s.Text(TextField::ReduceDataEdit) = "1";
  s.Text(TextField::MaxShocksEdit) = "1023";
  s.Text(TextField::TransportDelayEdit) = "60";
  s.Text(TextField::TransportThresholdEdit) = "1";
  s.Text(TextField::TransportMaxEdit) = "255";
  s.Text(TextField::StretchLumEdit) = "1";
  s.Text(TextField::StretchTempEdit) = "1";
  s.checks.fill(true);
  s.Checked(CheckBox::Use16BitTemp) = false;
  s.separator = ",";
  return s;
}

WindowState ChangedWindow() {
  WindowState s;
  s.top = -7;
  s.left = 1920;
  for (std::size_t i = 0; i < s.texts.size(); ++i) s.texts[i] = "geändert " + std::to_string(i);
  // The exact inverse of DefaultWindow, where the last box alone is off, so a box that is not
  // saved or loaded shows up.
  s.checks = {false, false, false, false, false, false, false, false, false, true};
  s.separator = ";";
  s.wide = true;
  return s;
}

std::string FakeSettingsView::Text(TextField field) const {
  return state.texts[static_cast<std::size_t>(field)];
}

bool FakeSettingsView::Checked(CheckBox box) const {
  return state.checks[static_cast<std::size_t>(box)];
}

void FakeSettingsView::SetText(TextField field, const std::string& text) {
  // Setting an equal value leaves no entry in handlers, so tests can tell real changes from
  // repeated ones.
  if (state.Text(field) == text) return;
  state.Text(field) = text;
  if (RunsEnablingRules(field)) CheckEnable(FieldName(field));
}

void FakeSettingsView::SetChecked(CheckBox box, bool checked) {
  if (state.Checked(box) == checked) return;
  state.Checked(box) = checked;
  if (RunsEnablingRules(box)) CheckEnable(BoxName(box));
}

void FakeSettingsView::CheckEnable(const char* sender) {
  handlers.push_back(std::string("CheckEnable <- ") + sender);
  // Writes the state directly instead of through SetChecked, so a box that follows adds no handler
  // entry of its own.
  for (const FollowingBox& rule : kFollowingBoxes)
    state.Checked(rule.box) = state.Checked(rule.follows);
}

std::vector<RawValue> ValuesOf(const WindowState& state) {
  auto memory = MakeMemoryKeyStore();
  FakeSettingsView view(state);
  SaveSettings(*memory, view);
  return StoredValues(*memory);
}

}  // namespace tessellog::testing
