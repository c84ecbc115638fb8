/*
 * Builds what the settings tests compare: known window states, the key values expected for the
 * default one, a view that records handler runs, and throwaway stores and folders. A state goes
 * through FakeSettingsView and SaveSettings into a KeyStore, and StoredValues reads it back as raw
 * values. DefaultWindow and DefaultKeyValues describe one state in two forms and must change
 * together.
 */
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "settings_store.h"

#ifdef _WIN32
// After key_store.h (through test_support.h): <windows.h> defines REG_SZ
// and its kin as macros.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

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

// Indexed by the enumerator's value, so the names must stay in the order of CheckBox.
const char* BoxName(CheckBox box) {
  constexpr const char* kNames[] = {"useDate",    "useTime",     "useSeconds", "usePos",
                                    "useTemp",    "useShocks",   "useLum",     "useTrans",
                                    "CorrectLum", "Use16BitTemp"};
  return kNames[static_cast<int>(box)];
}

}  // namespace

void PrintTo(const WindowState& s, std::ostream* out) {
  *out << "{top " << s.top << ", left " << s.left << ", texts";
  for (const std::string& text : s.texts) *out << " \"" << text << "\"";
  *out << ", checks ";
  for (bool checked : s.checks) *out << (checked ? '1' : '0');
  *out << ", separator \"" << s.separator << "\", wide " << s.wide << "}";
}

void PrintTo(const RawValue& v, std::ostream* out) {
  *out << v.name << " type " << v.type << " data";
  for (char c : v.data) {
    static const char kDigits[] = "0123456789abcdef";
    // char may be signed, and a byte such as 0xC8 would then shift to a negative index.
    const auto byte = static_cast<unsigned char>(c);
    *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 15];
  }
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
  // Use16BitTemp is the one box left off, so the fill has to come first.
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
  // Use16BitTemp is on while useTemp is off, a state that CheckEnable never leaves behind. Through
  // the setters, a view starting from DefaultWindow() reaches it only when Use16BitTemp is set
  // after the last change that runs the handler.
  s.checks = {false, false, false, false, false, false, false, false, false, true};
  s.separator = ";";
  s.wide = true;
  return s;
}

std::string FakeSettingsView::Text(TextField field) const {
  return state.texts[static_cast<int>(field)];
}

bool FakeSettingsView::Checked(CheckBox box) const {
  return state.checks[static_cast<int>(box)];
}

void FakeSettingsView::SetText(TextField field, const std::string& text) {
  // An equal value returns before the handler, so setting the same text twice records at most one
  // run.
  if (state.Text(field) == text) return;
  state.Text(field) = text;
  if (field == TextField::InFile || field == TextField::Outfile) CheckEnable(FieldName(field));
}

void FakeSettingsView::SetChecked(CheckBox box, bool checked) {
  if (state.Checked(box) == checked) return;
  // Stored before the switch because CheckEnable reads it: turning useTime off in the default
  // window also turns useSeconds off and records "CheckEnable <- useTime".
  state.Checked(box) = checked;
  switch (box) {
    case CheckBox::useDate:
    case CheckBox::useTime:
    case CheckBox::useTemp:
    case CheckBox::useShocks:
    case CheckBox::useLum:
    case CheckBox::useTrans:
      CheckEnable(BoxName(box));
      break;
    default:  // no click handler
      break;
  }
}

// Applies all three rules whoever the sender is, so a change of useDate also overwrites a
// useSeconds that was set on its own.
void FakeSettingsView::CheckEnable(const char* sender) {
  handlers.push_back(std::string("CheckEnable <- ") + sender);
  state.Checked(CheckBox::useSeconds) = state.Checked(CheckBox::useTime);
  state.Checked(CheckBox::CorrectLum) = state.Checked(CheckBox::useLum);
  state.Checked(CheckBox::Use16BitTemp) = state.Checked(CheckBox::useTemp);
}

// Lowest byte first: 334 is 0x14E and gives 4E 01 00 00. The braces build a string of exactly four
// chars, so zero bytes count as data.
std::string Dword(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
          static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

// Written out by hand, not taken from a save; StoredValues walks it for its names and order. Text
// data has no terminating zero here, so "3" is one byte.
std::vector<RawValue> DefaultKeyValues() {
  return {
      {"TopPos", REG_DWORD, Dword(334)},
      {"LeftPos", REG_DWORD, Dword(456)},
      {"InFile", REG_SZ, ""},
      {"Outfile", REG_SZ, ""},
      {"StartMonth", REG_SZ, "3"},
      {"StartDay", REG_SZ, "5"},
      {"StartHour", REG_SZ, "9"},
      {"StartMinute", REG_SZ, "7"},
      {"StartSecond", REG_SZ, "3"},
      {"ReduceData", REG_SZ, "1"},
      {"MaxShocks", REG_SZ, "1023"},
      {"TransportDelay", REG_SZ, "60"},
      {"TransportThreshold", REG_SZ, "1"},
      {"TransportMax", REG_SZ, "255"},
      {"StretchLum", REG_SZ, "1"},
      {"StretchTemp", REG_SZ, "1"},
      {"DecimalSeparator", REG_SZ, ","},
      {"IncludeDate", REG_DWORD, Dword(1)},
      {"IncludeTime", REG_DWORD, Dword(1)},
      {"IncludeSeconds", REG_DWORD, Dword(1)},
      {"IncludePos", REG_DWORD, Dword(1)},
      {"IncludeTemp", REG_DWORD, Dword(1)},
      {"IncludeShocks", REG_DWORD, Dword(1)},
      {"IncludeLum", REG_DWORD, Dword(1)},
      {"IncludeTrans", REG_DWORD, Dword(1)},
      {"CorrectLum", REG_DWORD, Dword(1)},
      {"16BitTemp", REG_DWORD, Dword(0)},
      {"Wide", REG_DWORD, Dword(0)},
  };
}

void PutValues(KeyStore& store, const std::vector<RawValue>& values) {
  std::unique_ptr<OpenKey> key;
  if (store.CreateKey(&key) != kKeyOk) throw std::runtime_error("CreateKey failed");
  for (const RawValue& v : values) {
    // The size is passed along because a Dword contains zero bytes, which would end a C string.
    if (key->SetValue(v.name, v.type, v.data.data(), static_cast<std::uint32_t>(v.data.size())) !=
        kKeyOk) {
      throw std::runtime_error("SetValue failed for " + v.name);
    }
  }
}

std::vector<RawValue> StoredValues(KeyStore& store) {
  std::vector<RawValue> values;
  std::unique_ptr<OpenKey> key;
  // A key that cannot be opened gives an empty list, not entries marked as missing.
  if (store.OpenExistingKey(&key) != kKeyOk) return values;
  for (const RawValue& expected : DefaultKeyValues()) {
    RawValue v{expected.name, 0xFFFFFFFF, {}};
    std::uint32_t type = 0, size = 0;
    // The first query has no buffer and asks for the size alone; the second fills a buffer of that
    // size. The marker type is replaced only after both succeed.
    if (key->QueryValue(v.name, &type, nullptr, &size) == kKeyOk) {
      v.data.resize(size);
      if (key->QueryValue(v.name, &type, v.data.data(), &size) == kKeyOk) v.type = type;
    }
    values.push_back(v);
  }
  return values;
}

std::vector<RawValue> ValuesOf(const WindowState& state) {
  auto memory = MakeMemoryKeyStore();
  FakeSettingsView view(state);
  // The real save code fills a key in memory, so the result follows a change to SaveSettings,
  // unlike DefaultKeyValues.
  SaveSettings(*memory, view);
  return StoredValues(*memory);
}

#ifdef _WIN32
namespace {

// Passes everything on to the registry store of a key that it deletes at
// the end, with everything below it.
class ScratchRegistryStore final : public KeyStore {
 public:
  ScratchRegistryStore(RegistryRoot root, std::string parent)
      : root_(root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE),
        parent_(std::move(parent)),
        inner_(MakeRegistryKeyStore(root, parent_ + "\\Tessellog")) {}
  ~ScratchRegistryStore() override { RegDeleteTreeA(root_, parent_.c_str()); }
  long CreateKey(std::unique_ptr<OpenKey>* key) override { return inner_->CreateKey(key); }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    return inner_->OpenExistingKey(key);
  }

 private:
  HKEY root_;
  // Must stay declared before inner_, whose initializer reads it; the constructor's parameter has
  // been moved from by then.
  std::string parent_;
  std::unique_ptr<KeyStore> inner_;
};

}  // namespace

std::unique_ptr<KeyStore> MakeScratchRegistryStore(RegistryRoot root, std::string* path) {
  // Together with the process id this keeps parents apart, both between test processes running at
  // once and between stores of one process: the first two in process 4120 end in 4120-1 and
  // 4120-2.
  static int made = 0;
  // A parent of its own, which the store must create along with the key,
  // and which goes with everything below it.
  const std::string parent = "Software\\Brindlework-test-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(++made);
  // A key left by an earlier run that was killed must not count.
  RegDeleteTreeA(root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE,
                 parent.c_str());
  if (path != nullptr) *path = parent + "\\Tessellog";
  return std::make_unique<ScratchRegistryStore>(root, parent);
}

std::unique_ptr<KeyStore> MakeStoreUnderTest() {
  return MakeScratchRegistryStore(RegistryRoot::kCurrentUser);
}
#else
std::unique_ptr<KeyStore> MakeStoreUnderTest() {
  return MakeMemoryKeyStore();
}
#endif

TempFolder::TempFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto path =
        std::filesystem::temp_directory_path() / ("tessellog-" + std::to_string(random()));
    // create_directory returns false for a folder that already exists, and the loop then draws
    // another number. So path_ names a folder made here, which the destructor may delete whole.
    if (std::filesystem::create_directory(path)) {
      path_ = path.string();
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempFolder::~TempFolder() {
  // The error_code overloads report failures without throwing, since an exception leaving a
  // destructor ends the program.
  std::error_code error;
  // Tests take permissions away; give them back so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path_, std::filesystem::directory_options::skip_permission_denied, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Done before the iterator moves on, as that step is what enters a folder.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
  }
  // The walk yields only what lies inside path_, so the folder itself needs a call of its own.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::string ReadFileText(const std::string& path) {
  // Binary mode keeps line ends unchanged on Windows. A file that cannot be opened reads as an
  // empty string, just like an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // An existing file is replaced, not appended to. The stream closes when the function returns, so
  // a test can read the file right after.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace tessellog::testing
