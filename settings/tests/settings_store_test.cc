// Saving and loading the 28 values against a key (the registry on Windows,
// memory elsewhere) and a window stand-in that runs the enabling rules as
// the real window does.
#include "settings/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "test_support/key_values.h"
#include "test_support/window_stand_in.h"

namespace tessellog::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Passes everything on to another store; counts the keys it hands out and
// those released again, records each successful write, and fails where told.
class ProbeStore : public KeyStore {
 public:
  // The inner store is borrowed and must outlive the probe. Keys from it are wrapped in a
  // ProbeKey, which reports back to the fields below.
  explicit ProbeStore(KeyStore& inner) : inner_(inner) {}

  // Refuses CreateKey alone; opening an existing key still works, which imitates a key the user
  // may read but not write.
  bool fail_create = false;
  std::string fail_write;  // SetValue of this name fails
  std::string fail_read;   // a QueryValue with a buffer for this name fails
  // Counts successful calls of either kind, so a refused CreateKey leaves it unchanged.
  int opened = 0;
  int released = 0;
  // Grows in call order over several saves until a test clears it.
  std::vector<RawValue> writes;

  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    // Returns before the inner store is asked, so a refused creation leaves no key behind there.
    if (fail_create) return kKeyAccessDenied;
    // The inner call runs first and fills *key; Wrap then replaces that key with the probe around
    // it.
    return Wrap(inner_.CreateKey(key), key);
  }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    return Wrap(inner_.OpenExistingKey(key), key);
  }

 private:
  // Holds a reference to the probe store for its faults and counters, so a key must not outlive
  // the store that handed it out.
  class ProbeKey : public OpenKey {
   public:
    ProbeKey(ProbeStore& store, std::unique_ptr<OpenKey> inner)
        : store_(store), inner_(std::move(inner)) {}
    // A key dropped while an exception unwinds is counted as released too, even if nobody called
    // Close.
    ~ProbeKey() override { Close(); }
    long SetValue(const std::string& name, std::uint32_t type, const void* data,
                  std::uint32_t size) override {
      // Fails ahead of the inner write, so the stored value stays as it was and nothing is
      // recorded.
      if (name == store_.fail_write) return kKeyWriteFault;
      const long result = inner_->SetValue(name, type, data, size);
      if (result == kKeyOk) {
        // The bytes are copied, since the caller's buffer need not last beyond this call.
        store_.writes.push_back({name, type, std::string(static_cast<const char*>(data), size)});
      }
      return result;
    }
    long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                    std::uint32_t* size) override {
      // The size query with a null buffer still succeeds; the read that follows it fails, as if
      // the value had grown between the two calls.
      if (data != nullptr && name == store_.fail_read) return kKeyMoreData;
      return inner_->QueryValue(name, type, data, size);
    }
    long Close() override {
      // An empty inner_ marks a closed key, so Close followed by the destructor counts one
      // release, not two.
      if (inner_) {
        inner_->Close();
        inner_.reset();
        ++store_.released;
      }
      return kKeyOk;
    }

   private:
    ProbeStore& store_;
    std::unique_ptr<OpenKey> inner_;
  };

  long Wrap(long result, std::unique_ptr<OpenKey>* key) {
    if (result == kKeyOk) {
      // On failure this is skipped and *key stays as the inner store left it.
      ++opened;
      *key = std::make_unique<ProbeKey>(*this, std::move(*key));
    }
    return result;
  }

  KeyStore& inner_;
};

// These three texts must match the thrown messages byte for byte, umlauts included; this one is
// for a value that could not be written.
std::string SetFailed(const std::string& name) {
  return "Konnte Daten für '" + name + "' nicht setzen";
}
// For a value that is missing, does not fit or cannot be read.
std::string GetFailed(const std::string& name) {
  return "Konnte Daten für '" + name + "' nicht holen";
}
// For a value that could be read but has a type its setting does not accept.
std::string WrongType(const std::string& name) {
  return "Ungültiger Datentyp für '" + name + "'";
}

// The message of the settings error the call throws, or "" when it returns.
std::string ErrorOf(const std::function<void()>& call) {
  // Other exceptions pass through and make GoogleTest fail the test, so they cannot be taken for a
  // settings error.
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// The reference points into the vector and is void once elements are removed or added. A misspelt
// name throws instead of silently changing nothing.
RawValue& Find(std::vector<RawValue>& values, const std::string& name) {
  for (RawValue& v : values) {
    if (v.name == name) return v;
  }
  throw std::runtime_error("no value " + name);
}

// Unlike Find, this accepts a name that is not there and then changes nothing.
void Remove(std::vector<RawValue>& values, const std::string& name) {
  std::erase_if(values, [&](const RawValue& v) { return v.name == name; });
}

TEST(SaveSettingsTest, WritesTheTwentyEightValuesInOrderWithTheirEncodings) {
  auto key_store = MakeStoreUnderTest();
  ProbeStore store(*key_store);
  FakeSettingsView view;
  SaveSettings(store, view);
  EXPECT_THAT(store.writes, ElementsAreArray(DefaultKeyValues()));

  // Stored as the unsigned two's complement: 2^32 - 100 is 0xFFFFFF9C, expected below.
  view.state.left = -100;
  view.state.Text(TextField::InFile) = "c:\\logs\\trip.bin";
  view.state.separator = ";";
  view.state.Checked(CheckBox::usePos) = false;
  view.state.Checked(CheckBox::Use16BitTemp) = true;
  view.state.wide = true;
  // Without this the second comparison would also see the 28 writes of the first save.
  store.writes.clear();
  SaveSettings(store, view);
  std::vector<RawValue> expected = DefaultKeyValues();
  Find(expected, "LeftPos").data = Dword(0xFFFFFF9C);
  Find(expected, "InFile").data = "c:\\logs\\trip.bin";
  Find(expected, "DecimalSeparator").data = ";";
  Find(expected, "IncludePos").data = Dword(0);
  Find(expected, "16BitTemp").data = Dword(1);
  Find(expected, "Wide").data = Dword(1);
  EXPECT_THAT(store.writes, ElementsAreArray(expected));
  // Covers both saves: each key that was handed out has been given back.
  EXPECT_EQ(store.released, store.opened);
}

TEST(SaveSettingsTest, KeyThatCannotBeCreatedFailsNamingTopPosAndWritesNothing) {
  auto key_store = MakeStoreUnderTest();
  ProbeStore store(*key_store);
  store.fail_create = true;
  FakeSettingsView view;
  // The failed creation has no message of its own; it is reported as a failure of the first value,
  // TopPos.
  EXPECT_EQ(ErrorOf([&] { SaveSettings(store, view); }), SetFailed("TopPos"));
  EXPECT_THAT(store.writes, IsEmpty());
  std::unique_ptr<OpenKey> key;
  // Asks the store beneath the probe, which must not have gained a key.
  EXPECT_NE(key_store->OpenExistingKey(&key), kKeyOk);
}

TEST(SaveSettingsTest, FailedWriteEndsTheSaveAtThatValueAndReleasesTheKey) {
  auto key_store = MakeStoreUnderTest();
  std::vector<RawValue> old = DefaultKeyValues();
  // Data that differs from the defaults, so that each entry shows whether the save reached it.
  for (RawValue& v : old) v.data = v.type == REG_SZ ? "old" : Dword(7);
  PutValues(*key_store, old);

  ProbeStore store(*key_store);
  store.fail_write = "StartHour";
  FakeSettingsView view;
  EXPECT_EQ(ErrorOf([&] { SaveSettings(store, view); }), SetFailed("StartHour"));
  EXPECT_EQ(store.opened, 1);
  // The save threw, yet its key was still released.
  EXPECT_EQ(store.released, 1);

  // Written before the failure: the new values; from it on: the old ones.
  std::vector<RawValue> expected = DefaultKeyValues();
  // StartHour is the seventh entry, index 6: entries 0 to 5 carry the new data, and the 22 from
  // index 6 on keep the old.
  std::copy(old.begin() + 6, old.end(), expected.begin() + 6);
  EXPECT_THAT(StoredValues(*key_store), ElementsAreArray(expected));
}

// The window before loading: every stored value differs from it.
WindowState MovedWindow() {
  WindowState s = DefaultWindow();
  s.top = 10;
  s.left = 20;
  s.Text(TextField::InFile) = "old.bin";
  s.Text(TextField::Outfile) = "old.txt";
  s.Text(TextField::MonthEdit) = "12";
  s.separator = ".";
  // These three are the reverse of the default window, so a load that skipped one of them shows in
  // the comparison.
  s.Checked(CheckBox::usePos) = false;
  s.Checked(CheckBox::useTrans) = false;
  s.Checked(CheckBox::Use16BitTemp) = true;
  return s;
}

// One change to an otherwise valid key, with the error it should cause. What `expect` starts from
// depends on `error`: an empty one means the load ran to its end.
struct LoadCase {
  const char* label;
  friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.label; }
  std::function<void(std::vector<RawValue>&)> change;  // to the stored default window
  std::string error;                                   // "" when loading succeeds
  std::function<void(WindowState&)> expect;            // from the default window (success) or
                                                       // the moved one (failure)
  std::string fail_read = "";
};

class LoadSettingsRulesTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsRulesTest, AppliesValuesUntilTheFirstFailure) {
  const LoadCase& c = GetParam();
  std::vector<RawValue> values = DefaultKeyValues();
  c.change(values);
  auto key_store = MakeStoreUnderTest();
  PutValues(*key_store, values);
  ProbeStore store(*key_store);
  store.fail_read = c.fail_read;
  // Starting away from the defaults makes visible which values the load really applied.
  FakeSettingsView view(MovedWindow());

  EXPECT_EQ(ErrorOf([&] { LoadSettings(store, view); }), c.error);

  // A complete load leaves the stored default window. A failed one leaves the moved window, to
  // which the case adds the values read before the failure; nothing is rolled back.
  WindowState expected = c.error.empty() ? DefaultWindow() : MovedWindow();
  c.expect(expected);
  EXPECT_EQ(view.state, expected);
  EXPECT_EQ(store.opened, 1);
  // Holds for the failing cases as well, where the key has to be released while the error is
  // thrown.
  EXPECT_EQ(store.released, 1);
}

// After a failure at value n the window holds the values before n; these
// put those values into the moved window.
void PositionLoaded(WindowState& s) {
  // The positions in the stored default window, which come before any text.
  s.top = 334;
  s.left = 456;
}
void TextsLoaded(WindowState& s) {
  PositionLoaded(s);
  // The texts and the separator come ahead of the switches, so a load that fails at a switch has
  // already taken them over from the stored defaults.
  WindowState d = DefaultWindow();
  s.texts = d.texts;
  s.separator = d.separator;
}

// Numbers may be shorter than four bytes but not longer: the bytes 10 02 fill the low end and give
// 0x210, or 528, while eight bytes fail as unreadable rather than as a wrong type. A missing
// number or switch is an error; a missing text or separator loads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadSettingsRulesTest,
    ::testing::Values(
        LoadCase{"AllValuesPresent", [](auto&) {}, "", [](auto&) {}},
        LoadCase{"TopPosMissing", [](auto& v) { Remove(v, "TopPos"); }, GetFailed("TopPos"),
                 [](auto&) {}},
        LoadCase{"TopPosLongerThanFourBytes",
                 [](auto& v) { Find(v, "TopPos").data = Dword(1) + Dword(0); }, GetFailed("TopPos"),
                 [](auto&) {}},
        LoadCase{"TopPosOfAnotherType", [](auto& v) { Find(v, "TopPos").type = 3; },
                 WrongType("TopPos"), [](auto&) {}},
        LoadCase{"TopPosOfTwoBytesFillsTheLowBytes",
                 [](auto& v) { Find(v, "TopPos").data = "\x10\x02"; }, "",
                 [](auto& s) { s.top = 0x210; }},
        LoadCase{"NegativeLeftPos", [](auto& v) { Find(v, "LeftPos").data = Dword(0xFFFFFF9C); },
                 "", [](auto& s) { s.left = -100; }},
        LoadCase{"InFileStoredAsNumber",
                 [](auto& v) {
                   // The whole entry is replaced because type and data change together. Both
                   // positions precede InFile, so they are already in the window when its type is
                   // refused.
                   Find(v, "InFile") = {"InFile", REG_DWORD, Dword(5)};
                 },
                 WrongType("InFile"), PositionLoaded},
        LoadCase{"InFileMissingIsEmpty", [](auto& v) { Remove(v, "InFile"); }, "", [](auto&) {}},
        LoadCase{"TextOfAnotherTypeWithoutDataIsEmpty",
                 [](auto& v) {
                   // With no data the type does not matter and the text is empty; the same type
                   // with four bytes is refused in the InFile case above.
                   Find(v, "Outfile") = {"Outfile", REG_DWORD, ""};
                 },
                 "", [](auto&) {}},
        LoadCase{"ExpandableTextIsNotExpanded",
                 [](auto& v) {
                   // This type is accepted as text, but the variable's name between the percent
                   // signs stays as written.
                   Find(v, "InFile") = {"InFile", REG_EXPAND_SZ, "%TEMP%\\a.bin"};
                 },
                 "", [](auto& s) { s.Text(TextField::InFile) = "%TEMP%\\a.bin"; }},
        LoadCase{"TextEndsAtTheFirstZeroByte",
                 [](auto& v) { Find(v, "StartMonth").data = std::string("13\0x", 4); }, "",
                 [](auto& s) { s.Text(TextField::MonthEdit) = "13"; }},
        LoadCase{"TextReadFailingAfterItsSize", [](auto&) {}, GetFailed("StartHour"),
                 [](auto& s) {
                   // The probe lets StartHour's size query pass and fails the read after it, so
                   // the values ahead of StartHour are in the window.
                   PositionLoaded(s);
                   s.Text(TextField::InFile) = s.Text(TextField::Outfile) = "";
                   // The default month replaces the moved window's 12.
                   s.Text(TextField::MonthEdit) = "3";
                 },
                 "StartHour"},
        LoadCase{"SeparatorOfTwoSemicolonsIsOne",
                 [](auto& v) { Find(v, "DecimalSeparator").data = ";;"; }, "",
                 [](auto& s) { s.separator = ";"; }},
        LoadCase{"EmptySeparatorStaysEmpty", [](auto& v) { Find(v, "DecimalSeparator").data = ""; },
                 "", [](auto& s) { s.separator = ""; }},
        LoadCase{"MissingSeparatorIsEmpty", [](auto& v) { Remove(v, "DecimalSeparator"); }, "",
                 [](auto& s) { s.separator = ""; }},
        LoadCase{"SeparatorIsTheFirstUtf8Character",
                 [](auto& v) { Find(v, "DecimalSeparator").data = "\xE2\x82\xAC;"; }, "",
                 [](auto& s) { s.separator = "\xE2\x82\xAC"; }},
        LoadCase{"SeparatorOfAnEightBitByteIsItsWindows1252Character",
                 [](auto& v) { Find(v, "DecimalSeparator").data = "\x80;"; }, "",
                 [](auto& s) { s.separator = "\xE2\x82\xAC"; }},
        // Texts that are not UTF-8 are the original program's Windows-1252;
        // the bytes that code page leaves unassigned keep their C1 control.
        LoadCase{"EightBitTextIsWindows1252",
                 [](auto& v) {
                   // FC cannot begin a UTF-8 character, so the text as a whole is taken as
                   // Windows-1252. The literal is split because the b after it would be read as a
                   // hex digit.
                   Find(v, "Outfile").data =
                       "\xFC"
                       "ber \x80\x81\xFF";
                 },
                 "",
                 [](auto& s) {
                   // Byte by byte: FC becomes C3 BC, 80 the euro sign E2 82 AC, 81 the control
                   // character C2 81, and FF becomes C3 BF.
                   s.Text(TextField::Outfile) =
                       "\xC3\xBC"
                       "ber \xE2\x82\xAC\xC2\x81\xC3\xBF";
                 }},
        LoadCase{"SwitchStoredAsTwoIsOn", [](auto& v) { Find(v, "IncludePos").data = Dword(2); },
                 "", [](auto&) {}},
        LoadCase{"IncludeTempMissing", [](auto& v) { Remove(v, "IncludeTemp"); },
                 GetFailed("IncludeTemp"),
                 [](auto& s) {
                   // The load stops at the missing switch, so useTrans and Use16BitTemp keep the
                   // moved window's state.
                   TextsLoaded(s);
                   s.Checked(CheckBox::usePos) = true;  // IncludePos came before
                 }},
        LoadCase{"SwitchOfOneByteText",
                 [](auto& v) {
                   // One byte would fit into a number's four, so it is the type that gets this
                   // value refused, not its length.
                   Find(v, "IncludeShocks") = {"IncludeShocks", REG_SZ, "1"};
                 },
                 WrongType("IncludeShocks"),
                 [](auto& s) {
                   TextsLoaded(s);
                   // Of the three switches MovedWindow turns round, IncludePos is the one loaded
                   // before IncludeShocks.
                   s.Checked(CheckBox::usePos) = true;
                 }},
        LoadCase{"WideOn", [](auto& v) { Find(v, "Wide").data = Dword(1); }, "",
                 [](auto& s) { s.wide = true; }}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(LoadSettingsTest, AbsentKeyLoadsNothingAndReportsNothing) {
  auto key_store = MakeStoreUnderTest();
  FakeSettingsView view(MovedWindow());
  // A key that does not exist is no error, unlike an existing key that lacks a value; an exception
  // here would fail the test.
  LoadSettings(*key_store, view);
  EXPECT_EQ(view.state, MovedWindow());
  EXPECT_THAT(view.handlers, IsEmpty());
}

// `before` shapes the window that the load starts from and `after` the expected result; both begin
// with the default window, not with each other's outcome.
struct OrderCase {
  const char* label;
  friend void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.label; }
  std::function<void(std::vector<RawValue>&)> change;  // to the stored default window
  std::function<void(WindowState&)> before;            // to the default window
  std::function<void(WindowState&)> after;             // to the default window
  // Handler and triggering control, in the order they ran; the list must match exactly, so an
  // extra run fails the case too.
  std::vector<std::string> handlers;
};

class LoadOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Each dependent box is loaded after the box it follows, so only handlers
// run by later values can overwrite its stored state.
TEST_P(LoadOrderTest, DependentBoxesEndAsTheHandlersLeaveThem) {
  const OrderCase& c = GetParam();
  std::vector<RawValue> values = DefaultKeyValues();
  c.change(values);
  auto store = MakeStoreUnderTest();
  PutValues(*store, values);
  WindowState before = DefaultWindow();
  c.before(before);
  FakeSettingsView view(before);

  LoadSettings(*store, view);

  WindowState expected = DefaultWindow();
  c.after(expected);
  EXPECT_EQ(view.state, expected);
  EXPECT_EQ(view.handlers, c.handlers);
}

// A handler runs when a load changes a control it belongs to, not when the stored value equals the
// current one; hence the empty list of the first case. In the last case the changed log name runs
// the handler, and the 16BitTemp stored as off still ends off.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOrderTest,
    ::testing::Values(
        OrderCase{"KeyEqualToTheWindowRunsNoHandler", [](auto&) {}, [](auto&) {}, [](auto&) {}, {}},
        OrderCase{"SecondsOffAndTemperatureOffEndsWithSecondsOn",
                  [](auto& v) {
                    // Stored as off, yet useSeconds ends on: the change of useTemp runs the
                    // handler that switches it back. The next case leaves useTemp alone, and there
                    // the stored 0 stays.
                    Find(v, "IncludeSeconds").data = Dword(0);
                    Find(v, "IncludeTemp").data = Dword(0);
                  },
                  [](auto&) {},
                  [](auto& s) { s.Checked(CheckBox::useTemp) = false; },
                  {"CheckEnable <- useTemp"}},
        OrderCase{"OnlySecondsOffStaysOff",
                  [](auto& v) { Find(v, "IncludeSeconds").data = Dword(0); },
                  [](auto&) {},
                  [](auto& s) { s.Checked(CheckBox::useSeconds) = false; },
                  {}},
        OrderCase{"LuminanceOnCorrectionOffEndsWithCorrectionOff",
                  [](auto& v) { Find(v, "CorrectLum").data = Dword(0); },
                  [](auto& s) {
                    // With both boxes off at the start, loading useLum as on is a change and runs
                    // its handler. CorrectLum must still end with its stored 0.
                    s.Checked(CheckBox::useLum) = false;
                    s.Checked(CheckBox::CorrectLum) = false;
                  },
                  [](auto& s) { s.Checked(CheckBox::CorrectLum) = false; },
                  {"CheckEnable <- useLum"}},
        OrderCase{"ChangedLogNameKeepsStored16BitTempOff",
                  [](auto& v) { Find(v, "InFile").data = "trip.bin"; },
                  [](auto&) {},
                  [](auto& s) { s.Text(TextField::InFile) = "trip.bin"; },
                  {"CheckEnable <- InFile"}}),
    [](const auto& test) { return std::string(test.param.label); });

// Shows how a value is normalized by one load and one save; `stored` replaces the default entry of
// the same name.
struct ResaveCase {
  const char* label;
  friend void PrintTo(const ResaveCase& c, std::ostream* out) { *out << c.label; }
  RawValue stored;
  std::string saved_data;
};

class LoadThenSaveTest : public ::testing::TestWithParam<ResaveCase> {};

TEST_P(LoadThenSaveTest, SavesTheLoadedValueInItsNormalForm) {
  const ResaveCase& c = GetParam();
  std::vector<RawValue> values = DefaultKeyValues();
  Find(values, c.stored.name) = c.stored;
  auto store = MakeStoreUnderTest();
  PutValues(*store, values);
  // The moved window keeps a value that was never loaded from passing as a default one.
  FakeSettingsView view(MovedWindow());
  LoadSettings(*store, view);
  SaveSettings(*store, view);

  std::vector<RawValue> saved = StoredValues(*store);
  EXPECT_EQ(Find(saved, c.stored.name).data, c.saved_data);
  // The cases store each value with the type a save writes, so the type must come back unchanged
  // while the data may differ.
  EXPECT_EQ(Find(saved, c.stored.name).type, c.stored.type);
}

// A switch stored as 2 is on and is saved as 1; two semicolons shrink to one; the lone byte FC
// comes back as the UTF-8 pair C3 BC. The month 13 passes unchanged because loading does not check
// its range.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadThenSaveTest,
    ::testing::Values(
        ResaveCase{"TwoSemicolons", {"DecimalSeparator", REG_SZ, ";;"}, ";"},
        ResaveCase{"SwitchStoredAsTwo", {"IncludePos", REG_DWORD, Dword(2)}, Dword(1)},
        ResaveCase{"NegativeLeftPos", {"LeftPos", REG_DWORD, Dword(0xFFFFFF9C)}, Dword(0xFFFFFF9C)},
        ResaveCase{"UnvalidatedMonth", {"StartMonth", REG_SZ, "13"}, "13"},
        ResaveCase{"EightBitText",
                   {"InFile", REG_SZ,
                    "\xFC"
                    "ber"},
                   "\xC3\xBC"
                   "ber"}),
    [](const auto& test) { return std::string(test.param.label); });

TEST(LoadSettingsTest, KeyThatFailedToLoadLoadsAfterTheNextSave) {
  std::vector<RawValue> values = DefaultKeyValues();
  Remove(values, "IncludeTemp");
  auto store = MakeStoreUnderTest();
  PutValues(*store, values);
  FakeSettingsView view;
  EXPECT_EQ(ErrorOf([&] { LoadSettings(*store, view); }), GetFailed("IncludeTemp"));
  // The failed load leaves a window that can still be saved. The save writes the full set of
  // values, so the missing IncludeTemp is in the key again.
  SaveSettings(*store, view);
  FakeSettingsView next(MovedWindow());
  EXPECT_EQ(ErrorOf([&] { LoadSettings(*store, next); }), "");
  EXPECT_EQ(next.state, DefaultWindow());
}

// A store that another one owns, handed over as if owned.
class BorrowedStore : public KeyStore {
 public:
  // The wrapper can be given away in a unique_ptr and destroyed while the store inside lives on;
  // that store must outlive the wrapper.
  explicit BorrowedStore(KeyStore& inner) : inner_(inner) {}
  long CreateKey(std::unique_ptr<OpenKey>* key) override { return inner_.CreateKey(key); }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    return inner_.OpenExistingKey(key);
  }

 private:
  KeyStore& inner_;
};

// Which key a save writes and the next start loads: the machine's key, or
// the user's copy when that exists or the machine's key refuses this user.
struct MachineOrUserCase {
  const char* label;
  friend void PrintTo(const MachineOrUserCase& c, std::ostream* out) { *out << c.label; }
  bool machine_key_exists;
  bool user_copy_exists;
  // Refusal concerns CreateKey, through the probe's fail_create; the key can still be opened and
  // loaded from.
  bool machine_refused;
  bool user_refused;
  const char* loaded_from;  // "machine", "user" or "" (nothing loaded)
  const char* saved_to;     // "machine", "user" or "" (the save fails)
};

class MachineOrUserTest : public ::testing::TestWithParam<MachineOrUserCase> {};

TEST_P(MachineOrUserTest, LoadsAndSavesTheKeyThisUserMayWrite) {
  const MachineOrUserCase& c = GetParam();
  // The plain stores are filled directly, before the probes exist, so this preparation is neither
  // refused nor counted.
  auto machine_key = MakeMemoryKeyStore();
  auto user_key = MakeMemoryKeyStore();
  // Machine, user and default windows all differ, so the window after loading tells which key it
  // came from.
  WindowState machine_state = ChangedWindow();
  WindowState user_state = MovedWindow();
  if (c.machine_key_exists) {
    FakeSettingsView old(machine_state);
    SaveSettings(*machine_key, old);
  }
  if (c.user_copy_exists) {
    FakeSettingsView old(user_state);
    SaveSettings(*user_key, old);
  }
  ProbeStore machine(*machine_key);
  ProbeStore user(*user_key);
  machine.fail_create = c.machine_refused;
  user.fail_create = c.user_refused;
  // The combined store owns just the two wrappers; the probes stay in this function's hands so
  // that their counters can be read afterwards.
  auto store = MakeMachineOrUserKeyStore(std::make_unique<BorrowedStore>(machine),
                                         std::make_unique<BorrowedStore>(user));

  // Begins as the default window, which is also what must remain when neither key exists.
  FakeSettingsView view;
  LoadSettings(*store, view);
  const std::string loaded = c.loaded_from;
  EXPECT_EQ(view.state, loaded == "machine" ? machine_state
                        : loaded == "user"  ? user_state
                                            : DefaultWindow());

  FakeSettingsView saved(DefaultWindow());
  const std::string error = ErrorOf([&] { SaveSettings(*store, saved); });
  const std::string target = c.saved_to;
  EXPECT_EQ(error, target.empty() ? SetFailed("TopPos") : "");
  // Both lists are checked in each case, so a save that also touched the other key would fail. The
  // empty vector gives both branches of the conditional the same type.
  EXPECT_THAT(machine.writes, target == "machine" ? ElementsAreArray(DefaultKeyValues())
                                                  : ElementsAreArray(std::vector<RawValue>{}));
  EXPECT_THAT(user.writes, target == "user" ? ElementsAreArray(DefaultKeyValues())
                                            : ElementsAreArray(std::vector<RawValue>{}));
  // Includes cases where one key was tried and refused before the other was used.
  EXPECT_EQ(machine.released, machine.opened);
  EXPECT_EQ(user.released, user.opened);

  // The next start loads what was saved.
  if (!target.empty()) {
    // When the save has just made the first user copy, the machine's key still holds its old
    // values, so this passes only if the user copy now takes precedence.
    FakeSettingsView next(MovedWindow());
    LoadSettings(*store, next);
    EXPECT_EQ(next.state, DefaultWindow());
  }
}

// The flags stand in the order of the fields: machine key exists, user copy exists, machine
// refused, user refused. An existing user copy wins even where the machine's key could be written.
// In the last case the load still succeeds because refusal does not hinder reading, and the save
// then fails with the name of the first value.
const MachineOrUserCase kMachineOrUserCases[] = {
    {"FirstStartAsAdministrator", false, false, false, false, "", "machine"},
    {"MachineKeyWritable", true, false, false, false, "machine", "machine"},
    {"MachineKeyRefusedFirstSaveMakesTheUserCopy", true, false, true, false, "machine", "user"},
    {"FirstStartAsUser", false, false, true, false, "", "user"},
    {"UserCopyLeftByAnEarlierCopyWins", true, true, true, false, "user", "user"},
    {"UserCopyWinsForAnAdministratorToo", true, true, false, false, "user", "user"},
    {"BothRefusedSaveFailsNamingTopPos", true, false, true, true, "machine", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, MachineOrUserTest, ::testing::ValuesIn(kMachineOrUserCases),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace tessellog::testing
