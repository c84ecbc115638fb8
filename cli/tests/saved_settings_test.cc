/*
 * Puts the values a window would have stored into a key store in memory, loads them as conversion
 * settings and checks the outcome. Each case starts from the default values, changes a few of them
 * through the With helpers and states only how the result differs from StoredDefaults(). The order
 * in which values are loaded and the window's rules run decides several results, so a case may
 * expect a switch other than the stored one. The second test covers the ways to get no settings at
 * all, where the error text has to name the key and, if one is to blame, the value.
 */
#include "cli/saved_settings.h"
#include "test_support/key_values.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessellog::cli {
namespace {

using testing::DefaultKeyValues;
using testing::Dword;
using testing::RawValue;

// Differs from the stored start of 5 March 09:07:03 in each field, so a start taken from the clock
// would fail the comparison.
const StartTime kNow{7, 8, 11, 12, 13};

using Values = std::vector<RawValue>;

// Works on its own copy, so the defaults can be used again for the next case. It replaces and
// never adds: a name that is not in the list leaves the values as they were, and the case would
// then test the plain defaults.
Values With(Values values, const std::string& name, std::uint32_t type, const std::string& data) {
  for (RawValue& v : values) {
    if (v.name == name) v = {name, type, data};
  }
  return values;
}
Values WithText(const Values& values, const std::string& name, const std::string& text) {
  return With(values, name, REG_SZ, text);
}
// Switches are stored as numbers, 1 for on and 0 for off, unlike the field texts, which stay
// strings.
Values WithSwitch(const Values& values, const std::string& name, bool on) {
  return With(values, name, REG_DWORD, Dword(on ? 1 : 0));
}
// Takes the value out altogether, which is not the same as storing an empty text: an empty
// separator is accepted, a missing value is an error.
Values Without(Values values, const std::string& name) {
  std::erase_if(values, [&](const RawValue& v) { return v.name == name; });
  return values;
}

// Each call fills a new store, so nothing is left over from the case before. The values come from
// memory; the path is there for the error texts to quote.
SavedSettings Load(const Values& values) {
  auto store = MakeMemoryKeyStore();
  testing::PutValues(*store, values);
  return LoadSavedSettings(*store, "/home/x/tessellog.reg", kNow);
}

// The settings of the stored default window: the start of 5 March 09:07:03
// from the key, not the clock, and the 16-bit box as stored (off).
ConvertSettings StoredDefaults() {
  // What is not set here keeps the default of ConvertSettings, so those defaults have to agree
  // with the stored ones for the first case to pass.
  ConvertSettings s;
  s.Use16BitTemp = false;
  s.StartMonth = 3;
  s.StartDay = 5;
  s.StartHour = 9;
  s.StartMinute = 7;
  s.StartSecond = 3;
  return s;
}

// `expected_change` is applied to StoredDefaults(), not to the loaded settings; an empty function
// means that the stored change has no effect on the result.
struct Case {
  const char* what;
  Values stored;
  std::function<void(ConvertSettings&)> expected_change;
};

TEST(SavedSettings, EndAsTheWindowStartedWithoutALog) {
  const Values defaults = DefaultKeyValues();
  const Case cases[] = {
      {"stored defaults", defaults, [](ConvertSettings&) {}},
      {"a stored log runs the rules before the 16-bit box is loaded, so it stays off",
       WithText(defaults, "InFile", "c:\\logs\\trip.bin"), [](ConvertSettings&) {}},
      {"the 16-bit box as the user left it",
       WithSwitch(WithText(defaults, "InFile", "trip.bin"), "16BitTemp", true),
       [](ConvertSettings& s) { s.Use16BitTemp = true; }},
      {"seconds off, then temperature off: the rules tick seconds again",
       WithSwitch(WithSwitch(defaults, "IncludeSeconds", false), "IncludeTemp", false),
       [](ConvertSettings& s) { s.IncludeTemp = false; }},
      {"seconds off alone stays off", WithSwitch(defaults, "IncludeSeconds", false),
       [](ConvertSettings& s) { s.IncludeSeconds = false; }},
      {"time off clears the seconds, whose stored state is loaded after it",
       WithSwitch(defaults, "IncludeTime", false),
       [](ConvertSettings& s) { s.IncludeTime = false; }},
      {"luminance on with its correction off", WithSwitch(defaults, "CorrectLum", false),
       [](ConvertSettings& s) { s.CorrectLum = false; }},
      {"temperature off, 16-bit stored on: loaded after the rules ran, it stands",
       WithSwitch(WithSwitch(defaults, "IncludeTemp", false), "16BitTemp", true),
       [](ConvertSettings& s) {
         // Both differences are expected together: the rules that follow from temperature off do
         // not reach a 16-bit box that is loaded later.
         s.IncludeTemp = false;
         s.Use16BitTemp = true;
       }},
      {"an empty separator becomes \",\"", WithText(defaults, "DecimalSeparator", ""),
       [](ConvertSettings&) {}},
      {"the first character of the separator", WithText(defaults, "DecimalSeparator", ";;"),
       [](ConvertSettings& s) { s.DecimalSeparator = ";"; }},
      {"field texts read by the window's number rule",
       WithText(WithText(WithText(WithText(defaults, "ReduceData", "$10"), "MaxShocks", "12ab"),
                         "StretchTemp", "-1"),
                "StartMonth", "13"),
       [](ConvertSettings& s) {
         // "$10" is read as hexadecimal, 16; "12ab" counts up to its first letter, 12; "-1" wraps
         // round in 16 bits to 65535.
         s.ReduceData = 16;
         s.MaxShocks = 12;
         s.StretchTemp = 65535;
         s.StartMonth = 13;  // shown unclamped until the field is left
       }},
  };
  for (const Case& c : cases) {
    const SavedSettings saved = Load(c.stored);
    // Stops the test here, because the settings are dereferenced below and there are none after an
    // error.
    ASSERT_TRUE(saved.settings.has_value()) << c.what << ": " << saved.error;
    ConvertSettings expected = StoredDefaults();
    c.expected_change(expected);
    const ConvertSettings& s = *saved.settings;
    // Compared field by field, so that a failure names the setting as well as the case. A field
    // added to the settings needs its own line here, or a wrong value in it goes unnoticed.
    EXPECT_EQ(s.IncludeDate, expected.IncludeDate) << c.what;
    EXPECT_EQ(s.IncludeTime, expected.IncludeTime) << c.what;
    EXPECT_EQ(s.IncludeSeconds, expected.IncludeSeconds) << c.what;
    EXPECT_EQ(s.IncludePos, expected.IncludePos) << c.what;
    EXPECT_EQ(s.IncludeTemp, expected.IncludeTemp) << c.what;
    EXPECT_EQ(s.IncludeShocks, expected.IncludeShocks) << c.what;
    EXPECT_EQ(s.IncludeLum, expected.IncludeLum) << c.what;
    EXPECT_EQ(s.IncludeTrans, expected.IncludeTrans) << c.what;
    EXPECT_EQ(s.CorrectLum, expected.CorrectLum) << c.what;
    EXPECT_EQ(s.Use16BitTemp, expected.Use16BitTemp) << c.what;
    EXPECT_EQ(s.TransportDelay, expected.TransportDelay) << c.what;
    EXPECT_EQ(s.ReduceData, expected.ReduceData) << c.what;
    EXPECT_EQ(s.TransportThreshold, expected.TransportThreshold) << c.what;
    EXPECT_EQ(s.TransportMax, expected.TransportMax) << c.what;
    EXPECT_EQ(s.StretchTemp, expected.StretchTemp) << c.what;
    EXPECT_EQ(s.StretchLum, expected.StretchLum) << c.what;
    EXPECT_EQ(s.MaxShocks, expected.MaxShocks) << c.what;
    EXPECT_EQ(s.StartMonth, expected.StartMonth) << c.what;
    EXPECT_EQ(s.StartDay, expected.StartDay) << c.what;
    EXPECT_EQ(s.StartHour, expected.StartHour) << c.what;
    EXPECT_EQ(s.StartMinute, expected.StartMinute) << c.what;
    EXPECT_EQ(s.StartSecond, expected.StartSecond) << c.what;
    // Covers both separator rules: ";;" must have shrunk to ";", and an empty text must have
    // become the default.
    EXPECT_EQ(s.DecimalSeparator, expected.DecimalSeparator) << c.what;
  }
}

// A key that exists but cannot be opened, for the reason given.
class RefusingStore final : public KeyStore {
 public:
  explicit RefusingStore(KeyRefusal refusal = KeyRefusal::kUnknown) : refusal_(refusal) {}
  // Both ways to the key fail with the same code and leave the caller's pointer untouched.
  long CreateKey(std::unique_ptr<OpenKey>*) override { return kKeyAccessDenied; }
  long OpenExistingKey(std::unique_ptr<OpenKey>*) override { return kKeyAccessDenied; }
  // The one thing that differs between these stores: the code is the same for all causes, so the
  // error text can get its reason only from here.
  KeyRefusal Refusal() const override { return refusal_; }

 private:
  KeyRefusal refusal_;
};

TEST(SavedSettings, NoneToBeHadIsAnErrorNamingTheKeyAndTheValue) {
  auto absent = MakeMemoryKeyStore();
  // A new memory store holds no key yet. That is told apart from a key that refuses to open, and
  // the message says how settings come to be stored.
  const SavedSettings none = LoadSavedSettings(*absent, "/home/x/tessellog.reg", kNow);
  EXPECT_FALSE(none.settings);
  EXPECT_EQ(none.error,
            "keine gespeicherten Einstellungen in „/home/x/tessellog.reg“; das Fenster speichert "
            "sie, wenn es geschlossen wird");

  // Each cause named: a file that can be read but not written is not "not
  // readable"; the window does not load it either.
  const struct {
    // One expected text for each cause; the loop below builds a new store for each of them.
    KeyRefusal refusal;
    const char* error;
  } refusals[] = {
      {KeyRefusal::kUnknown,
       "die gespeicherten Einstellungen in „/home/x/tessellog.reg“ lassen sich nicht öffnen"},
      {KeyRefusal::kUnreadable,
       "die gespeicherten Einstellungen in „/home/x/tessellog.reg“ sind nicht lesbar"},
      {KeyRefusal::kNotAFile,
       "die gespeicherten Einstellungen in „/home/x/tessellog.reg“ sind keine gewöhnliche Datei"},
      {KeyRefusal::kTooLarge,
       "die gespeicherten Einstellungen in „/home/x/tessellog.reg“ sind viel größer als jede "
       "Einstellungsdatei"},
      {KeyRefusal::kReadOnlyFile,
       "die gespeicherten Einstellungen in „/home/x/tessellog.reg“ sind schreibgeschützt; das "
       "Fenster lädt sie so nicht, denn es öffnet sie auch zum Speichern"},
      {KeyRefusal::kReadOnlyFolder,
       "der Ordner der gespeicherten Einstellungen in „/home/x/tessellog.reg“ ist "
       "schreibgeschützt; das Fenster lädt sie so nicht, denn es öffnet sie auch zum Speichern"},
  };
  for (const auto& r : refusals) {
    RefusingStore refusing(r.refusal);
    const SavedSettings refused = LoadSavedSettings(refusing, "/home/x/tessellog.reg", kNow);
    EXPECT_FALSE(refused.settings);
    EXPECT_EQ(refused.error, r.error);
  }

  // The window would open with the values loaded so far; a batch must not.
  const SavedSettings missing = Load(Without(DefaultKeyValues(), "IncludeTemp"));
  // One missing value discards the whole result, including the values that could be read.
  EXPECT_FALSE(missing.settings);
  EXPECT_EQ(missing.error, "Konnte Daten für 'IncludeTemp' nicht holen in „/home/x/tessellog.reg“");

  // The name is there but holds a number where a text belongs; the type is checked, and nothing is
  // converted.
  const SavedSettings wrong = Load(With(DefaultKeyValues(), "InFile", REG_DWORD, Dword(1)));
  EXPECT_FALSE(wrong.settings);
  EXPECT_EQ(wrong.error, "Ungültiger Datentyp für 'InFile' in „/home/x/tessellog.reg“");
}

}  // namespace
}  // namespace tessellog::cli
