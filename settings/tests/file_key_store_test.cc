// The key as a text file: the exact text it writes, the hand-written files
// it reads, what it keeps, and how it fails.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "common/error.h"
#include "settings/key_store.h"
#include "settings/settings_store.h"
#include "test_support/as_nobody.h"
#include "test_support/file_contents.h"
#include "test_support/key_values.h"
#include "test_support/scratch_folder.h"
#include "test_support/window_stand_in.h"

namespace tessellog::testing {
namespace {

namespace fs = std::filesystem;

// Turns an expected failure into a value that can be compared: the message of a tessellog::Error,
// or the empty string when the call returns normally. An exception of another type is not caught
// here and fails the test by itself.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// A string literal with the zero bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  // N counts the terminating zero the compiler adds, so N - 1 drops just that one. Giving the
  // length keeps zeros inside the literal, where building from a plain pointer would stop at the
  // first: "a\0b" has N = 4 and gives three bytes.
  return std::string(literal, N - 1);
}

// What saving the default window into a new file must produce byte for byte, with the values in
// the order of the settings table. The numbers are hex: 0000014e is 334 and 000001c8 is 456.
// Several tests use more than the text: the torn-file tests need a number as the last value, the
// size tests take sizeof of this array, and some edits search for "0000014e", which occurs once,
// in TopPos. A change to a default or to the table has to be made here too.
const char kDefaultText[] =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n"
    "\"TopPos\"=dword:0000014e\n"
    "\"LeftPos\"=dword:000001c8\n"
    "\"InFile\"=\"\"\n"
    "\"Outfile\"=\"\"\n"
    "\"StartMonth\"=\"3\"\n"
    "\"StartDay\"=\"5\"\n"
    "\"StartHour\"=\"9\"\n"
    "\"StartMinute\"=\"7\"\n"
    "\"StartSecond\"=\"3\"\n"
    "\"ReduceData\"=\"1\"\n"
    "\"MaxShocks\"=\"1023\"\n"
    "\"TransportDelay\"=\"60\"\n"
    "\"TransportThreshold\"=\"1\"\n"
    "\"TransportMax\"=\"255\"\n"
    "\"StretchLum\"=\"1\"\n"
    "\"StretchTemp\"=\"1\"\n"
    "\"DecimalSeparator\"=\",\"\n"
    "\"IncludeDate\"=dword:00000001\n"
    "\"IncludeTime\"=dword:00000001\n"
    "\"IncludeSeconds\"=dword:00000001\n"
    "\"IncludePos\"=dword:00000001\n"
    "\"IncludeTemp\"=dword:00000001\n"
    "\"IncludeShocks\"=dword:00000001\n"
    "\"IncludeLum\"=dword:00000001\n"
    "\"IncludeTrans\"=dword:00000001\n"
    "\"CorrectLum\"=dword:00000001\n"
    "\"16BitTemp\"=dword:00000000\n"
    "\"Wide\"=dword:00000000\n";

// A window that differs from the default in values that are hard to store, so that a load which
// leaves something out or alters it shows up when the states are compared.
WindowState OtherWindow() {
  WindowState s = DefaultWindow();
  // A negative coordinate is stored as its 32-bit pattern, here fffffffb, and must come back as -5
  // through the signed cast in loading.
  s.top = -5;
  // 70000 is 0x11170 and needs more than 16 bits; kept in 16 bits it would come back as 4464.
  s.left = 70000;
  // The quotes here and the backslashes in Outfile are the characters that have a meaning of their
  // own inside a quoted value, so both names have to survive quoting on save and unquoting on
  // load.
  s.Text(TextField::InFile) = "/home/anna/logs/fahrt \"1\".bin";
  s.Text(TextField::Outfile) = "c:\\out\\fahrt.txt";
  // The default is "1", so an empty text shows that loading really clears a field and does not
  // leave it alone.
  s.Text(TextField::StretchTempEdit) = "";
  s.separator = ".";
  // useSeconds follows useTime, as every run of the enabling rules leaves
  // it; CorrectLum and Use16BitTemp differ from the boxes they follow.
  s.checks = {false, true, true, false, false, true, false, true, true, true};
  s.wide = true;
  return s;
}

// The members are initialised in the order they are declared, and each needs the one before it:
// the path lies in the scratch folder, and the store is made for that path. Nothing here creates
// the brindlework folder, so a test that saves first relies on the store to make it.
class SettingsFileTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
  std::string path_ = folder_.path() + "/brindlework/tessellog.reg";
  std::unique_ptr<KeyStore> store_ = MakeFileKeyStore(path_);

  // Lists the folder of the settings file, hidden names included, so that a temporary file left
  // behind by a save is seen. The names are sorted because directory iteration has no defined
  // order and the callers compare the list in sequence.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The load starts from a different window, so equality with the default can only come from the
// file. Saving the loaded state again must give the same bytes, which shows that a load followed
// by a save changes nothing. The lock file is expected to stay beside the settings file after the
// save.
TEST_F(SettingsFileTest, DefaultWindowSavesThisTextAndLoadsBack) {
  FakeSettingsView view;
  SaveSettings(*store_, view);
  EXPECT_EQ(ReadFile(path_), kDefaultText);
  EXPECT_THAT(FolderEntries(), ::testing::ElementsAre("tessellog.reg", "tessellog.reg.lock"));

  FakeSettingsView other(OtherWindow());
  LoadSettings(*store_, other);
  EXPECT_EQ(other.state, DefaultWindow());
  SaveSettings(*store_, other);
  EXPECT_EQ(ReadFile(path_), kDefaultText);
}

// The opposite direction to the test above: the unusual values are saved and loaded into a window
// that starts with the defaults.
TEST_F(SettingsFileTest, EveryValueRoundTrips) {
  FakeSettingsView view(OtherWindow());
  SaveSettings(*store_, view);
  FakeSettingsView loaded;
  LoadSettings(*store_, loaded);
  EXPECT_EQ(loaded.state, OtherWindow());
}

// One file text and what the key must answer for the names of interest. Names left out of the map
// are not checked.
struct ReadCase {
  const char* label;
  // GoogleTest finds this by argument-dependent lookup and prints the label when a case fails;
  // without it the parameter would be shown as raw bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.label; }
  std::string text;
  std::map<std::string, std::optional<RawValue>> expect;  // by name; nullopt: missing
};

class HandWrittenFileTest : public ::testing::TestWithParam<ReadCase> {};

// The key has to open for every case, however broken its lines are, because a malformed line costs
// only its own value. Type and data are compared but not the name inside RawValue, which is why
// many cases leave that name empty.
TEST_P(HandWrittenFileTest, ReadsWhatItCanAndCountsTheRestAsMissing) {
  const ReadCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.path() + "/tessellog.reg";
  WriteFile(path, c.text);
  auto store = MakeFileKeyStore(path);
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store->OpenExistingKey(&key), kKeyOk);
  for (const auto& [name, expected] : c.expect) {
    SCOPED_TRACE(name);
    std::uint32_t type = 0, size = 0;
    // Values are fetched in two steps, as the settings store fetches texts: a query without a
    // buffer gives the type and length, then a second one fills a buffer of exactly that length.
    // For a value without data the buffer is empty and the second query must still succeed.
    const long found = key->QueryValue(name, &type, nullptr, &size);
    if (!expected) {
      EXPECT_EQ(found, kKeyFileNotFound);
      continue;
    }
    ASSERT_EQ(found, kKeyOk);
    std::string data(size, '\0');
    ASSERT_EQ(key->QueryValue(name, &type, data.data(), &size), kKeyOk);
    EXPECT_EQ(type, expected->type);
    EXPECT_EQ(data, expected->data);
  }
}

// A complete header and section line, so that a case built on it tests only its value lines. Cases
// about line ends, byte-order marks or sections spell out their own beginning.
const std::string kHead =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n";
// A good line placed after broken ones. Finding it shows that reading recovers at the next line
// and that the damage does not spread.
const std::string kOk = "\"Ok\"=\"fine\"\n";
const std::optional<RawValue> kFine = RawValue{"Ok", REG_SZ, "fine"};
// Holds no value, which the test reads as "the query must answer kKeyFileNotFound".
const std::optional<RawValue> kMissing;

// The less obvious rules among these cases: names and roots match in any case; a hex byte needs
// two digits, so hex:1,2 is malformed; a dword takes up to eight digits, so 0000014e0 with nine is
// malformed, while 14E is 334. A backslash at the end of a hex line joins the next line to it.
// When a name occurs twice the last line decides even if it is malformed: "B" with a good line
// followed by a broken one is missing and does not fall back to "good".
INSTANTIATE_TEST_SUITE_P(
    Cases, HandWrittenFileTest,
    ::testing::Values(
        ReadCase{"CrLfLineEnds",
                 "Windows Registry Editor Version 5.00\r\n\r\n"
                 "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\r\n"
                 "\"A\"=\"x\"\r\n\"B\"=dword:0000014E\r\n",
                 {{"A", RawValue{"A", REG_SZ, "x"}}, {"B", RawValue{"B", REG_DWORD, Dword(334)}}}},
        ReadCase{"CurrentUserRootInAnyCase",
                 "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
                 "[hkey_current_user\\SOFTWARE\\brindlework\\tessellog]\n\"a\"=\"x\"\n",
                 {{"A", RawValue{"A", REG_SZ, "x"}}}},
        ReadCase{"HexForms",
                 kHead + "\"Bin\"=hex:00,FF\n\"Multi\"=hex(7):61,00,00\n\"Q\"=hex(b):01,02,03,04,"
                         "05,06,07,08\n"
                         "\"Empty\"=hex(2):\n",
                 {{"Bin", RawValue{"", 3, std::string("\0\xFF", 2)}},
                  {"Multi", RawValue{"", 7, std::string("a\0\0", 3)}},
                  {"Q", RawValue{"", 11, "\x01\x02\x03\x04\x05\x06\x07\x08"}},
                  {"Empty", RawValue{"", 2, ""}}}},
        ReadCase{"ContinuedHexLines",
                 kHead + "\"Long\"=hex(1):61,62,\\\n  63,64,\\\n  65\n" + kOk,
                 {{"Long", RawValue{"", REG_SZ, "abcde"}}, {"Ok", kFine}}},
        ReadCase{"HandWrittenBackslashesStayAsTheyAre",
                 kHead + "\"A\"=\"c:\\logs\\trip.bin\"\n\"B\"=\"two \\\\ and \\\"\"  \n",
                 {{"A", RawValue{"", REG_SZ, "c:\\logs\\trip.bin"}},
                  {"B", RawValue{"", REG_SZ, "two \\ and \""}}}},
        ReadCase{"BrokenQuoting",
                 kHead + "\"A\"=\"no end\n\"B=\"x\"\n\"C\"=\"x\" trailing\n" + kOk,
                 {{"A", kMissing}, {"B", kMissing}, {"C", kMissing}, {"Ok", kFine}}},
        ReadCase{"BadHex",
                 kHead +
                     "\"A\"=hex:0g\n\"B\"=hex:1,2\n\"C\"=hex:01,,02\n\"D\"=hex(zz):01\n"
                     "\"E\"=dword:\n\"F\"=dword:0000014e0\n\"G\"=dword:-1\n" +
                     kOk,
                 {{"A", kMissing},
                  {"B", kMissing},
                  {"C", kMissing},
                  {"D", kMissing},
                  {"E", kMissing},
                  {"F", kMissing},
                  {"G", kMissing},
                  {"Ok", kFine}}},
        ReadCase{"NumbersTypedWithFewerDigits",
                 kHead + "\"Wide\"=dword:1\n\"A\"=DWORD:14E  \r\n\"B\"=dword:0\n\"Last\"=dword:1\n",
                 {{"Wide", RawValue{"", REG_DWORD, Dword(1)}},
                  {"A", RawValue{"", REG_DWORD, Dword(334)}},
                  {"B", RawValue{"", REG_DWORD, Dword(0)}},
                  {"Last", RawValue{"", REG_DWORD, Dword(1)}}}},
        // Without a line end the last line may have been cut short: there a
        // number counts only with all eight digits.
        ReadCase{"ShortNumberOnAnUnendedLastLine",
                 kHead + "\"A\"=dword:1\n\"Last\"=dword:1",
                 {{"A", RawValue{"", REG_DWORD, Dword(1)}}, {"Last", kMissing}}},
        ReadCase{"WholeNumberOnAnUnendedLastLine",
                 kHead + "\"Last\"=dword:00000001",
                 {{"Last", RawValue{"", REG_DWORD, Dword(1)}}}},
        ReadCase{
            "UnknownTypeSyntax",
            kHead + "\"A\"=qword:0000000000000001\n\"B\"=-\n\"C\"=\n\"D\"=1\n" + kOk,
            {{"A", kMissing}, {"B", kMissing}, {"C", kMissing}, {"D", kMissing}, {"Ok", kFine}}},
        ReadCase{
            "ValueOutsideTheSection",
            "Windows Registry Editor Version 5.00\n\"A\"=\"x\"\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Other]\n\"B\"=\"x\"\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog\\Sub]\n\"C\"=\"x\"\n"
            "[HKEY_CLASSES_ROOT\\Software\\Brindlework\\Tessellog]\n\"D\"=\"x\"\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n" +
                kOk,
            {{"A", kMissing}, {"B", kMissing}, {"C", kMissing}, {"D", kMissing}, {"Ok", kFine}}},
        ReadCase{"BinaryJunk",
                 kHead + Bytes("\x01\xFF\xFE\0junk\"=\n\x80\x81\x82\n\"\0\"=\"x\n") + kOk +
                     "\"Last\"=\"x",
                 {{"Ok", kFine}, {"Last", kMissing}}},
        ReadCase{"LastLineForANameCounts",
                 kHead + "\"A\"=\"first\"\n\"a\"=\"second\"\n\"B\"=\"good\"\n\"B\"=\"bad\n",
                 {{"A", RawValue{"", REG_SZ, "second"}}, {"B", kMissing}}},
        ReadCase{"DefaultValueIsNotANamedValue",
                 kHead + "@=\"x\"\n\"@\"=\"y\"\n",
                 {{"@", RawValue{"", REG_SZ, "y"}}}}),
    [](const auto& test) { return std::string(test.param.label); });

// The key's section holds two lines for TopPos, in different case. Setting the value rewrites the
// last one in its place and drops the earlier one, so no stale duplicate remains. The TopPos of
// the other section is not touched, the malformed line is kept, and the section under
// HKEY_CURRENT_USER is used as it is, without adding one for HKEY_LOCAL_MACHINE. Wide is new and
// goes to the end of the section, after the note but before the blank line that separates the next
// section. Line ends become "\n" throughout.
TEST_F(SettingsFileTest, SaveKeepsEverythingElseInItsPlace) {
  WriteFile(path_,
            "Windows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; written by hand\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
            "\"TopPos\"=dword:00000001\r\n"
            "\r\n"
            "[HKEY_CURRENT_USER\\Software\\Brindlework\\Tessellog]\r\n"
            "\"Comment\"=\"keep me\"\r\n"
            "\"topPos\"=dword:00000000\r\n"
            "\"Broken\"=\"no end\r\n"
            "\"TopPos\"=dword:00000002\r\n"
            "; note at the end\r\n"
            "\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Third]\r\n"
            "\"X\"=hex:01,\\\r\n"
            "  02\r\n");
  // The key is used directly because SaveSettings would write all 28 values and hide which lines a
  // single SetValue changes.
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store_->CreateKey(&key), kKeyOk);
  ASSERT_EQ(key->SetValue("TopPos", REG_DWORD, Dword(334).data(), 4), kKeyOk);
  ASSERT_EQ(key->SetValue("Wide", REG_DWORD, Dword(1).data(), 4), kKeyOk);
  key->Close();
  EXPECT_EQ(ReadFile(path_),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "; written by hand\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
            "\"TopPos\"=dword:00000001\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Brindlework\\Tessellog]\n"
            "\"Comment\"=\"keep me\"\n"
            "\"Broken\"=\"no end\n"
            "\"TopPos\"=dword:0000014e\n"
            "; note at the end\n"
            "\"Wide\"=dword:00000001\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Third]\n"
            "\"X\"=hex:01,\\\n"
            "  02\n");
}

// The last line of this file has no line end. It must get one before the blank line and the new
// section follow, or the section line would run on behind the value of "A". The missing header
// goes to the top, above the notes.
TEST_F(SettingsFileTest, FileWithoutTheKeyGetsHeaderAndSectionAppended) {
  WriteFile(path_, "; my notes\n[HKEY_CURRENT_USER\\Software\\Other]\n\"A\"=\"x\"");
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store_->CreateKey(&key), kKeyOk);
  ASSERT_EQ(key->SetValue("Wide", REG_DWORD, Dword(0).data(), 4), kKeyOk);
  // The key is still open at this point, so the expected text also shows that SetValue itself
  // writes the file and does not wait for Close.
  EXPECT_EQ(ReadFile(path_),
            "Windows Registry Editor Version 5.00\n\n; my notes\n"
            "[HKEY_CURRENT_USER\\Software\\Other]\n\"A\"=\"x\"\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n\"Wide\"=dword:00000000\n");
}

// A file cut anywhere loads the values it still holds whole: a text cut
// short reads as missing (empty), a number cut short as missing (an error
// naming it), never as another value. Cut before the key's section line is
// whole, it holds no key and loads nothing.
TEST_F(SettingsFileTest, TornFileNeverLoadsAPartialValue) {
  const std::string whole = kDefaultText;
  // The offset just behind the closing bracket. A file cut exactly there already holds the key,
  // since the section line counts without its line end.
  const std::size_t section_end = whole.find("Tessellog]") + std::strlen("Tessellog]");
  const WindowState before = OtherWindow();
  const WindowState loaded = DefaultWindow();
  // The upper bound is included, so the uncut file is checked as well.
  for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    WriteFile(path_, whole.substr(0, cut));
    FakeSettingsView view(before);
    const std::string error = ErrorOf([&] { LoadSettings(*store_, view); });
    // Without a whole section line the key does not open, and LoadSettings then returns without an
    // error and without touching the window.
    if (cut < section_end) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(view.state, before);
      continue;
    }
    // Either nothing or only the final line end is missing. The last value, Wide, then still has
    // all eight digits and counts, so the load is complete.
    if (cut + 1 >= whole.size()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(view.state, loaded);
      continue;
    }
    // Every other cut damages or removes at least Wide, the last value, and a missing number is an
    // error. Which name is reported depends on the cut; the next test checks that for chosen
    // places.
    EXPECT_THAT(error, ::testing::MatchesRegex("Konnte Daten für '[A-Za-z0-9]+' nicht holen"));
    // Values before the failing one stay applied, so a field may hold the old or the saved value,
    // but nothing else. Texts may also be empty, because a text whose closing quote was cut off
    // reads as missing and a missing text loads as empty.
    EXPECT_TRUE(view.state.top == before.top || view.state.top == loaded.top);
    EXPECT_TRUE(view.state.left == before.left || view.state.left == loaded.left);
    for (std::size_t i = 0; i < view.state.texts.size(); ++i) {
      const std::string& text = view.state.texts[i];
      EXPECT_TRUE(text == before.texts[i] || text == loaded.texts[i] || text.empty()) << text;
    }
  }
}

// Missing texts load as empty without an error, so the name reported is that of the first missing
// number in table order. A cut inside StartDay therefore names IncludeDate, the first number after
// the texts. In the second case 000001 has six digits on a line without an end, so it counts as
// missing and is not read as 1.
TEST_F(SettingsFileTest, TornFileReportsTheFirstMissingNumber) {
  const std::string whole = kDefaultText;
  struct {
    const char* cut_after;
    const char* error;
  } cases[] = {{"Tessellog]\n", "TopPos"},
               {"\"TopPos\"=dword:000001", "TopPos"},
               {"\"StartDay\"=\"", "IncludeDate"},
               {"\"DecimalSeparator\"=\",\"\n", "IncludeDate"},
               {"\"16BitTemp\"=dword:00000000\n\"Wide\"=dword:0000000", "Wide"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut_after);
    const std::size_t at = whole.find(c.cut_after);
    ASSERT_NE(at, std::string::npos);
    WriteFile(path_, whole.substr(0, at + std::string(c.cut_after).size()));
    FakeSettingsView view(OtherWindow());
    EXPECT_EQ(ErrorOf([&] { LoadSettings(*store_, view); }),
              std::string("Konnte Daten für '") + c.error + "' nicht holen");
  }
}

struct UnreadableCase {
  const char* label;
  friend void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.label; }
  // Receives the path of a good settings file and changes the file or its folder into the state
  // under test.
  std::function<void(const std::string& path)> make;
  bool needs_permissions;  // root reads and writes regardless
  KeyRefusal refusal;      // what the store names as the cause
};

// Words in place of enumerator values, so that a failed comparison can be read. There is no
// default case, so a compiler that warns about unhandled enumerators points here when one is
// added.
const char* RefusalName(KeyRefusal refusal) {
  switch (refusal) {
    case KeyRefusal::kUnknown:
      return "unknown";
    case KeyRefusal::kUnreadable:
      return "unreadable";
    case KeyRefusal::kNotAFile:
      return "not a file";
    case KeyRefusal::kTooLarge:
      return "too large";
    case KeyRefusal::kReadOnlyFile:
      return "read-only file";
    case KeyRefusal::kReadOnlyFolder:
      return "read-only folder";
  }
  return "?";
}

class UnreadableFileTest : public ::testing::TestWithParam<UnreadableCase> {};

// What a store over the file does: whether its key opens, what a load
// reports and whether it touched the window, what a save reports.
std::string UnreadableOutcome(const std::string& path) {
  // Everything is gathered into one string and nothing is checked here, because this may run under
  // another account through ReportAsNobody, whose result the test takes as a single string.
  auto store = MakeFileKeyStore(path);
  std::unique_ptr<OpenKey> key;
  const bool opens = store->OpenExistingKey(&key) == kKeyOk;
  // Taken straight after the attempt to open, before the load and the save below use the same
  // store for attempts of their own.
  const std::string refusal = RefusalName(store->Refusal());
  key.reset();
  FakeSettingsView view(OtherWindow());
  const std::string load = ErrorOf([&] { LoadSettings(*store, view); });
  // The file was written with default values and the view starts with others, so an applied value
  // would change the state. The handler list also catches a handler that ran and left the state as
  // it was.
  const bool untouched = view.state == OtherWindow() && view.handlers.empty();
  const std::string save = ErrorOf([&] { SaveSettings(*store, view); });
  return std::string(opens ? "opens" : "does not open (" + refusal + ")") + "; load: \"" + load +
         "\"" + (untouched ? ", window untouched" : ", window changed") + "; save: \"" + save +
         "\"";
}

// The file starts out valid, so whatever refuses it is the change the case makes. A load treats a
// key that does not open as absent and stays silent, while a save must report it and names TopPos,
// the first entry of the settings table.
TEST_P(UnreadableFileTest, LoadsNothingAndSaveNamesTopPos) {
  const UnreadableCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder.path() + "/brindlework/tessellog.reg";
  WriteFile(path, kDefaultText);
  c.make(path);
  // In the folder case there is no file whose contents could be compared afterwards.
  const bool regular = fs::is_regular_file(path);
  const std::string text = regular ? ReadFile(path) : "";
  std::string outcome;
  // Permission bits do not stop root, so these cases would pass the store's checks when the tests
  // run as root. The scratch folder is handed to an account without rights and the store is used
  // as that account; where this is impossible the case is skipped.
  if (c.needs_permissions && ::geteuid() == 0) {
    if (!GiveToNobody(folder.path())) GTEST_SKIP() << "no account without rights here";
    const auto report = ReportAsNobody([&] { return UnreadableOutcome(path); });
    if (!report) GTEST_SKIP() << "root cannot drop its rights here";
    outcome = *report;
  } else {
    outcome = UnreadableOutcome(path);
  }
  EXPECT_EQ(outcome, std::string("does not open (") + RefusalName(c.refusal) +
                         "); load: \"\", window untouched; "
                         "save: \"Konnte Daten für 'TopPos' nicht setzen\"");
  // A refused save must not have changed a byte.
  if (regular) {
    EXPECT_EQ(ReadFile(path), text);
  }
}

// Mode 0444. The folder case adds the owner's execute bit, giving 0544.
const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableFileTest,
    ::testing::Values(
        UnreadableCase{"FolderInPlaceOfTheFile",
                       [](const std::string& path) {
                         // create_directory does not replace a file, so the file has to go first.
                         fs::remove(path);
                         fs::create_directory(path);
                       },
                       false, KeyRefusal::kNotAFile},
        UnreadableCase{"NoReadPermission",
                       [](const std::string& path) { fs::permissions(path, fs::perms::none); },
                       true, KeyRefusal::kUnreadable},
        // Its values were set by someone
        // who meant them to stay.
        UnreadableCase{"ReadOnlyFile",
                       [](const std::string& path) { fs::permissions(path, kReadOnly); }, true,
                       KeyRefusal::kReadOnlyFile},
        UnreadableCase{"FileInAReadOnlyFolder",
                       [](const std::string& path) {
                         // The execute bit keeps the file reachable by its name. Without the write
                         // bit no entry can be created in the folder, neither a lock file nor a
                         // temporary file.
                         fs::permissions(fs::path(path).parent_path(),
                                         kReadOnly | fs::perms::owner_exec);
                       },
                       true, KeyRefusal::kReadOnlyFolder},
        // 10 MB of blank lines: no settings
        // file, and not read whole.
        UnreadableCase{"FileFarLargerThanAnySettingsFile",
                       [](const std::string& path) {
                         // The text in front is a complete settings file, so the 10 << 20 =
                         // 10485760 added line ends are the only reason to refuse it.
                         WriteFile(path, kDefaultText + std::string(10 << 20, '\n'));
                       },
                       false, KeyRefusal::kTooLarge}),
    [](const auto& test) { return std::string(test.param.label); });

struct UnwritableCase {
  const char* label;
  friend void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.label; }
  // Returns the file name to save to.
  std::function<std::string(const std::string& folder)> make;
  bool needs_permissions;
};

class UnwritableFolderTest : public ::testing::TestWithParam<UnwritableCase> {};

// Here no settings file exists yet and the store cannot create the folder for it. The user sees
// the same message as for a file that cannot be opened.
TEST_P(UnwritableFolderTest, SaveFailsNamingTopPos) {
  const UnwritableCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = c.make(folder.path());
  // The store is made inside the lambda, so under ReportAsNobody every step, from making the store
  // to saving, runs with that account's rights.
  const auto save = [&] {
    auto store = MakeFileKeyStore(path);
    FakeSettingsView view;
    return ErrorOf([&] { SaveSettings(*store, view); });
  };
  std::string error;
  if (c.needs_permissions && ::geteuid() == 0) {
    if (!GiveToNobody(folder.path())) GTEST_SKIP() << "no account without rights here";
    const auto report = ReportAsNobody(save);
    if (!report) GTEST_SKIP() << "root cannot drop its rights here";
    error = *report;
  } else {
    error = save();
  }
  EXPECT_EQ(error, "Konnte Daten für 'TopPos' nicht setzen");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableFolderTest,
    ::testing::Values(UnwritableCase{"FolderUnderARegularFile",
                                     [](const std::string& folder) {
                                       // A folder cannot be created below a regular file whatever
                                       // the account's rights, so this case also holds for root.
                                       WriteFile(folder + "/plain", "x");
                                       return folder + "/plain/brindlework/tessellog.reg";
                                     },
                                     false},
                      UnwritableCase{"ReadOnlyFolder",
                                     [](const std::string& folder) {
                                       fs::create_directory(folder + "/ro");
                                       fs::permissions(folder + "/ro", fs::perms::owner_read |
                                                                           fs::perms::owner_exec);
                                       return folder + "/ro/brindlework/tessellog.reg";
                                     },
                                     true}),
    [](const auto& test) { return std::string(test.param.label); });

// Puts an environment variable back as it was when the scope ends, so that changes to HOME or
// XDG_CONFIG_HOME do not reach tests that run later in the same process.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(const char* name) : name_(name) {
    // The value is copied because the pointer from getenv may become invalid once the variable is
    // changed. When the variable is unset old_ stays empty, which is different from a variable set
    // to an empty text.
    if (const char* value = std::getenv(name)) old_ = value;
  }
  ~EnvironmentGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A null pointer removes the variable, which the table below needs to tell unset from empty.
  void Set(const char* value) {
    if (value) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the guard; the callers pass
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// XDG_CONFIG_HOME counts only when it holds an absolute path. Unset, empty or relative, it is
// passed over in favour of .config below HOME.
TEST(DefaultKeyStoreTest, FileFollowsXdgConfigHomeThenHome) {
  ScratchFolder folder;
  const std::string config = folder.path() + "/config";
  const std::string home = folder.path() + "/home";
  struct {
    const char* label;
    std::optional<std::string> xdg;
    std::string expected;
  } cases[] = {
      {"XdgSet", config, config + "/brindlework/tessellog.reg"},
      {"XdgUnset", std::nullopt, home + "/.config/brindlework/tessellog.reg"},
      {"XdgEmpty", "", home + "/.config/brindlework/tessellog.reg"},
      {"XdgRelative", "relative/config", home + "/.config/brindlework/tessellog.reg"},
  };
  EnvironmentGuard xdg_guard("XDG_CONFIG_HOME");
  EnvironmentGuard home_guard("HOME");
  home_guard.Set(home.c_str());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Three of the cases expect the same path, so without clearing both folders a file left by an
    // earlier case could satisfy a later one.
    fs::remove_all(config);
    fs::remove_all(home);
    xdg_guard.Set(c.xdg ? c.xdg->c_str() : nullptr);
    FakeSettingsView view;
    SaveSettings(*MakeDefaultKeyStore(), view);
    EXPECT_EQ(ReadFile(c.expected), kDefaultText);
  }
  // An absolute path is taken even when it turns out unusable: it names a regular file, so the
  // save fails and does not fall back to HOME.
  xdg_guard.Set((folder.path() + "/plain").c_str());
  WriteFile(folder.path() + "/plain", "x");
  FakeSettingsView view;
  EXPECT_EQ(ErrorOf([&] { SaveSettings(*MakeDefaultKeyStore(), view); }),
            "Konnte Daten für 'TopPos' nicht setzen");
}

// Restores a resource limit at the end of the scope.
class FileSizeLimit {
 public:
  // Lets writes fail in the middle of a save without filling a disk. By default a write beyond the
  // limit raises SIGXFSZ, which ends the process; with the signal ignored the write returns an
  // error instead, so it is ignored before the limit drops.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit stays as it was, so a process without special
    // rights can raise the soft one again at the end.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

// Each value is written to the file as it is set, so a save that fails midway keeps the values
// before the failing one. The new TopPos has the same length as the old and fits under the limit;
// the 200 characters of InFile do not.
TEST_F(SettingsFileTest, FailedWriteKeepsThePreviousFileWhole) {
  FakeSettingsView view;
  SaveSettings(*store_, view);
  WindowState changed = DefaultWindow();
  changed.top = 1;
  changed.Text(TextField::InFile) = std::string(200, 'x');
  FakeSettingsView long_name(changed);
  std::string error;
  {
    // sizeof counts the terminating zero, so the limit lies 51 bytes above the length of the
    // default text. The inner scope lifts it again before the checks run.
    FileSizeLimit limit(sizeof kDefaultText + 50);
    error = ErrorOf([&] { SaveSettings(*store_, long_name); });
  }
  EXPECT_EQ(error, "Konnte Daten für 'InFile' nicht setzen");
  std::string expected = kDefaultText;
  // The file must hold the new TopPos and otherwise the old text, with no partly written InFile
  // line.
  expected.replace(expected.find("0000014e"), 8, "00000001");
  EXPECT_EQ(ReadFile(path_), expected);
  // The failed attempt must not leave its temporary file behind.
  EXPECT_THAT(FolderEntries(), ::testing::ElementsAre("tessellog.reg", "tessellog.reg.lock"));
}

TEST_F(SettingsFileTest, LeftoverTemporaryFileIsIgnoredAndRemovedByTheNextSave) {
  FakeSettingsView view;
  SaveSettings(*store_, view);
  // Stands for a save that was interrupted: a temporary file under a hidden name beside the
  // settings file, with its text cut off inside the section line.
  const std::string leftover = fs::path(path_).parent_path() / ".tessellog.reg.tmp-99999-0";
  WriteFile(leftover, "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Softw");
  FakeSettingsView loaded(OtherWindow());
  LoadSettings(*store_, loaded);
  EXPECT_EQ(loaded.state, DefaultWindow());
  SaveSettings(*store_, view);
  EXPECT_THAT(FolderEntries(), ::testing::ElementsAre("tessellog.reg", "tessellog.reg.lock"));
}

// Replacing the file at path_ itself would put a regular file where the link was and leave the
// target old. The store has to follow the link and update the file it names. The target starts
// empty, so the save also has to add the header and the section.
TEST_F(SettingsFileTest, SaveThroughASymbolicLinkUpdatesItsTarget) {
  const std::string target = folder_.path() + "/dotfiles/tessellog.reg";
  WriteFile(target, "");
  // No save has run yet, so the folder that is to hold the link must be made first.
  fs::create_directories(fs::path(path_).parent_path());
  fs::create_symlink(target, path_);
  FakeSettingsView view;
  SaveSettings(*store_, view);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadFile(target), kDefaultText);
}

// The second copy reads the file only once the first has closed its key,
// so it keeps what the first wrote and then replaces all 28 values.
TEST_F(SettingsFileTest, SaveOfASecondCopyWaitsForTheFirstAndWinsWhole) {
  FakeSettingsView view;
  SaveSettings(*store_, view);
  // The child starts before the key is opened: a forked copy of the lock's
  // descriptor would hold the lock too.
  int go[2];
  // The pipe holds the child back until the parent has opened its key, which fixes the order in
  // which the two copies ask for the lock.
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char byte;
    ::close(go[1]);
    // The child has closed its own writing end, so if the parent ends without writing, read
    // returns 0 and the child leaves with status 2. It always leaves through _exit, so that it
    // does not run the fixture's destructors or the test program's exit handlers a second time.
    if (::read(go[0], &byte, 1) != 1) ::_exit(2);
    FakeSettingsView other(OtherWindow());
    try {
      SaveSettings(*MakeFileKeyStore(path_), other);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  ::close(go[0]);
  std::unique_ptr<OpenKey> first;
  EXPECT_EQ(store_->CreateKey(&first), kKeyOk);
  EXPECT_EQ(::write(go[1], "x", 1), 1);
  ::close(go[1]);
  // Gives the child time to reach the lock. The file must still be unchanged afterwards, since the
  // parent holds the key and has written nothing yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ReadFile(path_), kDefaultText);
  EXPECT_EQ(first->SetValue("Note", REG_SZ, "first", 5), kKeyOk);
  first->Close();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Status 1 means that the child's save threw, 2 that the signal to start did not arrive.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  FakeSettingsView loaded;
  LoadSettings(*store_, loaded);
  EXPECT_EQ(loaded.state, OtherWindow());
  // Had the child read the file before the parent closed its key, its own writes would have
  // dropped this value.
  EXPECT_NE(ReadFile(path_).find("\n\"Note\"=\"first\"\n"), std::string::npos);
}

// The key that loading opens is for reading only. A write through it is refused with
// kKeyAccessDenied and the file stays as it was.
TEST_F(SettingsFileTest, KeyOpenedForLoadingRefusesWrites) {
  FakeSettingsView view;
  SaveSettings(*store_, view);
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store_->OpenExistingKey(&key), kKeyOk);
  EXPECT_EQ(key->SetValue("Wide", REG_DWORD, Dword(1).data(), 4), kKeyAccessDenied);
  EXPECT_EQ(ReadFile(path_), kDefaultText);
}

// A copy that holds the save lock and does not let go (it hangs, or is
// stopped in a debugger): the save gives up after a while, as one that
// cannot open the key, and leaves the file as it was.
TEST_F(SettingsFileTest, SaveGivesUpWhileAnotherCopyHoldsTheLock) {
  // This save also leaves the lock file behind, which the child opens below without asking for it
  // to be created.
  FakeSettingsView view;
  SaveSettings(*store_, view);
  int held[2], release[2];
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // An flock lock belongs to the open file description, so the child's own open makes it a
    // holder separate from the store in the parent.
    const int lock = ::open((path_ + ".lock").c_str(), O_RDWR);
    char byte = 'x';
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::write(held[1], &byte, 1) != 1) ::_exit(1);
    ::read(release[0], &byte, 1);
    ::_exit(0);
  }
  char byte;
  // The child writes its byte only once it has the lock, so after this read the save below is sure
  // to meet a held lock.
  ASSERT_EQ(::read(held[0], &byte, 1), 1);
  FakeSettingsView other(OtherWindow());
  EXPECT_EQ(ErrorOf([&] { SaveSettings(*store_, other); }),
            "Konnte Daten für 'TopPos' nicht setzen");
  EXPECT_EQ(ReadFile(path_), kDefaultText);

  // The child ends after this byte, and its lock goes with its descriptor. Waiting for it makes
  // sure the lock is free before the next save.
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The same store is used again, so giving up once must not keep it from saving later.
  SaveSettings(*store_, other);
  FakeSettingsView loaded;
  LoadSettings(*store_, loaded);
  EXPECT_EQ(loaded.state, OtherWindow());
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// No save makes the file larger than a file that loading still opens: the
// value that would is refused, and the file keeps what was saved before it.
TEST_F(SettingsFileTest, SaveNeverGrowsTheFileBeyondWhatLoads) {
  // One comment line of 2 + 64512 + 1 = 64515 bytes. It holds no value and is kept by every save,
  // so it brings the file close to the size limit while the key still opens.
  const std::string notes = "; " + std::string(63 * 1024, '-') + "\n";
  WriteFile(path_, kDefaultText + notes);
  WindowState long_name = DefaultWindow();
  // TopPos keeps its eight digits, so this change does not make the file longer and is saved. The
  // 2000 characters of InFile would take it past the limit, and the save stops there.
  long_name.top = 1;
  long_name.Text(TextField::InFile) = std::string(2000, 'x');
  FakeSettingsView view(long_name);
  EXPECT_EQ(ErrorOf([&] { SaveSettings(*store_, view); }),
            "Konnte Daten für 'InFile' nicht setzen");
  std::string expected = kDefaultText + notes;
  expected.replace(expected.find("0000014e"), 8, "00000001");
  EXPECT_EQ(ReadFile(path_), expected);
  FakeSettingsView loaded;
  LoadSettings(*store_, loaded);
  // The default is 334, so 1 can only have come from the file, which shows that it still loads
  // after the refused value.
  EXPECT_EQ(loaded.state.top, 1);
}

}  // namespace
}  // namespace tessellog::testing
