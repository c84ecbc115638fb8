// What every key backend promises: the registry's rules for creating,
// writing and querying values, each value kept byte for byte.
#include "settings/key_store.h"
#include "test_support/file_contents.h"
#include "test_support/key_values.h"
#include "test_support/scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
// After key_store.h: <windows.h> defines REG_SZ and its kin as macros.
#include "common/windows_api.h"
#endif

namespace tessellog::testing {
namespace {

// A parameter of the suites below: a test calls `make` and then works through the KeyStore
// interface alone, so the same checks run for each backend. An empty `file` tells a test to skip
// its look at the file's text.
struct Backend {
  const char* label;
  // GoogleTest finds this by argument lookup when it prints a parameter; without it a failure
  // would show the struct's raw bytes.
  friend void PrintTo(const Backend& c, std::ostream* out) { *out << c.label; }
  // Makes a store over a fresh key; `folder` is scratch space for it.
  std::function<std::unique_ptr<KeyStore>(const std::string& folder)> make;
  // The key's file, for backends that have one.
  std::function<std::string(const std::string& folder)> file;
};

std::vector<Backend> Backends() {
  std::vector<Backend> backends = {
      {"Memory", [](const std::string&) { return MakeMemoryKeyStore(); }, nullptr}};
#ifndef _WIN32
  backends.push_back(
      {"File",
       [](const std::string& folder) {
         // Nothing here makes config/brindlework, so creating the key has to cope with missing
         // folders. The path must stay equal to the one `file` returns below.
         return MakeFileKeyStore(folder + "/config/brindlework/tessellog.reg");
       },
       [](const std::string& folder) { return folder + "/config/brindlework/tessellog.reg"; }});
#else
  // KeyValueTest compares this label with "Registry" to pick the expected bytes, so the two
  // strings have to change together.
  backends.push_back(
      {"Registry",
       [](const std::string&) { return MakeScratchRegistryStore(RegistryRoot::kCurrentUser); },
       nullptr});
#endif
  return backends;
}

class KeyStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  // Declared ahead of store_ because members are initialized in that order and store_ needs the
  // path; destruction runs the other way, so the store goes before its folder.
  ScratchFolder folder_;
  std::unique_ptr<KeyStore> store_ = GetParam().make(folder_.path());

  // ASSERT_ macros need a void function, so a failure is only recorded here and the key is
  // returned as the store left it.
  std::unique_ptr<OpenKey> Create() {
    std::unique_ptr<OpenKey> key;
    EXPECT_EQ(store_->CreateKey(&key), kKeyOk);
    return key;
  }
  std::unique_ptr<OpenKey> Open() {
    std::unique_ptr<OpenKey> key;
    EXPECT_EQ(store_->OpenExistingKey(&key), kKeyOk);
    return key;
  }
};

TEST_P(KeyStoreTest, KeyIsAbsentUntilCreated) {
  std::unique_ptr<OpenKey> key;
  EXPECT_EQ(store_->OpenExistingKey(&key), kKeyFileNotFound);
  EXPECT_EQ(key, nullptr);
  // Creating and closing is enough to make the key exist, even with no value in it.
  Create()->Close();
  key = Open();
  std::uint32_t type = 0, size = 0;
  // A missing value gives the same code as a missing key; which call returned it tells them apart.
  EXPECT_EQ(key->QueryValue("TopPos", &type, nullptr, &size), kKeyFileNotFound);
}

TEST_P(KeyStoreTest, QueryReportsTypeAndSizeAndRefusesASmallBuffer) {
  // The size leaves out the terminating zero. The key is a temporary that dies with this
  // statement, so the value must be visible to the next open without a Close call.
  Create()->SetValue("InFile", REG_SZ, "trip.bin", 8);
  auto key = Open();
  std::uint32_t type = 0, size = 0;
  // A null buffer asks for type and size alone.
  ASSERT_EQ(key->QueryValue("InFile", &type, nullptr, &size), kKeyOk);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(key->QueryValue("InFile", nullptr, nullptr, &size), kKeyOk);

  char buffer[8] = {};
  // The size goes in as the buffer's capacity and comes out as the value's length: 7 is one short
  // of the 8 bytes, so the call is refused and size becomes 8, enough for a second try.
  size = 7;
  EXPECT_EQ(key->QueryValue("InFile", &type, buffer, &size), kKeyMoreData);
  EXPECT_EQ(size, 8u);
  size = 8;
  ASSERT_EQ(key->QueryValue("InFile", &type, buffer, &size), kKeyOk);
  // No zero byte is added to the buffer, so the length has to come from size.
  EXPECT_EQ(std::string(buffer, size), "trip.bin");
  EXPECT_EQ(key->QueryValue("Outfile", &type, buffer, &size), kKeyFileNotFound);
}

TEST_P(KeyStoreTest, NamesIgnoreCaseAndAWriteReplacesTheValue) {
  auto key = Create();
  ASSERT_EQ(key->SetValue("Wide", REG_DWORD, Dword(1).data(), 4), kKeyOk);
  ASSERT_EQ(key->SetValue("WIDE", REG_DWORD, Dword(0).data(), 4), kKeyOk);
  key->Close();
  // The value is still found as "Wide" after the write as "WIDE", and its data is the second
  // write's 0, not the first one's 1.
  EXPECT_EQ(StoredValues(*store_).back(), (RawValue{"Wide", REG_DWORD, Dword(0)}));
  if (GetParam().file) {
    const std::string text = ReadFile(GetParam().file(folder_.path()));
    // This search minds case: the line with the older spelling must be gone, not merely followed
    // by a newer one.
    EXPECT_EQ(text.find("\"Wide\""), std::string::npos) << text;
    EXPECT_NE(text.find("\n\"WIDE\"=dword:00000000\n"), std::string::npos) << text;
  }
}

TEST_P(KeyStoreTest, ClosedKeyRefusesEveryCall) {
  auto key = Create();
  EXPECT_EQ(key->Close(), kKeyOk);
  // Closing twice is allowed and succeeds both times.
  EXPECT_EQ(key->Close(), kKeyOk);
  std::uint32_t size = 0;
  // Just a refusal is asked for here; the exact code is left to the backend.
  EXPECT_NE(key->SetValue("Wide", REG_DWORD, Dword(1).data(), 4), kKeyOk);
  EXPECT_NE(key->QueryValue("Wide", nullptr, nullptr, &size), kKeyOk);
}

struct ValueCase {
  const char* label;
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.label; }
  std::string name;
  std::uint32_t type;
  // A std::string, so that zero bytes can be part of the data; literals holding them need an
  // explicit length.
  std::string data;
  std::string line;  // the file backend's line for it
  // What the registry gives back where it differs: it holds texts as
  // Unicode, so bytes that are not UTF-8 come back as the UTF-8 of their
  // characters in the ANSI code page (1252 in the tests' Wine).
  std::optional<std::string> registry_reads = std::nullopt;
};

class KeyValueTest : public ::testing::TestWithParam<std::tuple<Backend, ValueCase>> {};

TEST_P(KeyValueTest, ValueReadsBackByteForByte) {
  const auto& [backend, c] = GetParam();
  ScratchFolder folder;
  auto store = backend.make(folder.path());
  {
    // The block ends this key's life before the value is read through a second one, so what comes
    // back was kept by the store and not by the open key.
    std::unique_ptr<OpenKey> key;
    ASSERT_EQ(store->CreateKey(&key), kKeyOk);
    ASSERT_EQ(
        key->SetValue(c.name, c.type, c.data.data(), static_cast<std::uint32_t>(c.data.size())),
        kKeyOk);
  }
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store->OpenExistingKey(&key), kKeyOk);
  std::uint32_t type = 0, size = 0;
  // Reading takes two calls: the first gets the size, the second fills a buffer of exactly that
  // size, which may be 0.
  ASSERT_EQ(key->QueryValue(c.name, &type, nullptr, &size), kKeyOk);
  std::string data(size, '\0');
  ASSERT_EQ(key->QueryValue(c.name, &type, data.data(), &size), kKeyOk);
  EXPECT_EQ(type, c.type);
  EXPECT_EQ(data, c.registry_reads && std::string(backend.label) == "Registry" ? *c.registry_reads
                                                                               : c.data);
  if (backend.file) {
    const std::string text = ReadFile(backend.file(folder.path()));
    // The bracket and line break in front pin the line directly below the key's header, where the
    // sole value belongs.
    EXPECT_NE(text.find("]\n" + c.line + "\n"), std::string::npos) << text;
  }
}

// Text is quoted while it is valid UTF-8 without zero bytes or line breaks, otherwise written as
// hex with the type number in brackets. A REG_DWORD gets the dword form at exactly four bytes: 334
// is 0x14e and gives dword:0000014e, while two bytes give hex(4):01,02. Some literals are split
// because a following letter such as e would be read as part of the hex escape.
const ValueCase kValueCases[] = {
    {"Text", "V", REG_SZ, "c:\\logs\\trip.bin", R"("V"="c:\\logs\\trip.bin")"},
    {"EmptyText", "V", REG_SZ, "", R"("V"="")"},
    {"TextWithQuotes", "V", REG_SZ, "say \"hi\"", R"("V"="say \"hi\"")"},
    {"Utf8TextAndTab", "V", REG_SZ,
     "Gr\xC3\xBC\xC3\x9F"
     "e\t\xE2\x82\xAC",
     "\"V\"=\"Gr\xC3\xBC\xC3\x9F"
     "e\t\xE2\x82\xAC\""},
    {"TextWithZeroByte", "V", REG_SZ, std::string("a\0b", 3), "\"V\"=hex(1):61,00,62"},
    {"TextWithLineBreak", "V", REG_SZ, "a\r\nb", "\"V\"=hex(1):61,0d,0a,62"},
    {"EightBitText", "V", REG_SZ, "\xE9t\xE9", "\"V\"=hex(1):e9,74,e9", "\xC3\xA9t\xC3\xA9"},
    {"OverlongUtf8", "V", REG_SZ, "\xC0\xAF", "\"V\"=hex(1):c0,af", "\xC3\x80\xC2\xAF"},
    {"ExpandableText", "V", REG_EXPAND_SZ, "%TEMP%", "\"V\"=hex(2):25,54,45,4d,50,25"},
    {"Dword", "V", REG_DWORD, Dword(334), "\"V\"=dword:0000014e"},
    {"NegativeDword", "V", REG_DWORD, Dword(0xFFFFFF9C), "\"V\"=dword:ffffff9c"},
    {"ShortDword", "V", REG_DWORD, "\x01\x02", "\"V\"=hex(4):01,02"},
    {"LongDword", "V", REG_DWORD, Dword(1) + Dword(2), "\"V\"=hex(4):01,00,00,00,02,00,00,00"},
    {"Binary", "V", 3, std::string("\0\xFF", 2), "\"V\"=hex(3):00,ff"},
    {"NoneWithoutData", "V", 0, "", "\"V\"=hex(0):"},
    {"UnknownType", "V", 0x12345678, "x", "\"V\"=hex(12345678):78"},
    {"NameWithQuoteAndBackslash", "a\"b\\c", REG_SZ, "x", R"("a\"b\\c"="x")"},
    {"NameStartingWithDigit", "16BitTemp", REG_DWORD, Dword(0), "\"16BitTemp\"=dword:00000000"},
};

#ifdef _WIN32
// The values go where the store was told: the named key below the named
// root, as regedit and other programs see it.
TEST(RegistryKeyStore, WritesTheNamedKeyBelowTheNamedRoot) {
  for (RegistryRoot root : {RegistryRoot::kCurrentUser, RegistryRoot::kLocalMachine}) {
    const HKEY root_key =
        root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // The opposite root, checked at the end to show that nothing was written there.
    const HKEY other_key =
        root == RegistryRoot::kCurrentUser ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    std::string path;
    auto store = MakeScratchRegistryStore(root, &path);
    std::unique_ptr<OpenKey> key;
    const long created = store->CreateKey(&key);
    // The skip leaves the whole test, not just this round; the current user's root comes first, so
    // it has been checked by then.
    if (created == ERROR_ACCESS_DENIED) GTEST_SKIP() << "no right to write below this root";
    ASSERT_EQ(created, kKeyOk);
    ASSERT_EQ(key->SetValue("InFile", REG_SZ, "c:\\logs\\trip.bin", 16), kKeyOk);
    ASSERT_EQ(key->SetValue("TopPos", REG_DWORD, Dword(0xFFFFFF9C).data(), 4), kKeyOk);
    key->Close();

    HKEY direct = nullptr;
    ASSERT_EQ(RegOpenKeyExA(root_key, path.c_str(), 0, KEY_READ, &direct), ERROR_SUCCESS) << path;
    char text[32] = {};
    // The size is overwritten by each query with the length found, so it is set again before the
    // next one.
    DWORD type = 0, size = sizeof text;
    EXPECT_EQ(
        RegQueryValueExA(direct, "InFile", nullptr, &type, reinterpret_cast<BYTE*>(text), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Sixteen bytes went in without a terminating zero, and the same sixteen have to come out.
    EXPECT_EQ(std::string(text, size), "c:\\logs\\trip.bin");
    DWORD number = 0;
    size = sizeof number;
    EXPECT_EQ(
        RegQueryValueExA(direct, "TopPos", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(number, 0xFFFFFF9Cu);
    RegCloseKey(direct);
    EXPECT_EQ(RegOpenKeyExA(other_key, path.c_str(), 0, KEY_READ, &direct), ERROR_FILE_NOT_FOUND);
  }
}

// A text given as UTF-8 is the registry's text: a program reading it with
// the ANSI calls gets it in the ANSI code page (1252 here), one with the
// Unicode calls gets its characters, not the UTF-8 bytes.
TEST(RegistryKeyStore, StoresTextsAsTextNotAsUtf8Bytes) {
  std::string path;
  auto store = MakeScratchRegistryStore(RegistryRoot::kCurrentUser, &path);
  std::unique_ptr<OpenKey> key;
  ASSERT_EQ(store->CreateKey(&key), kKeyOk);
  // The o with umlaut takes two bytes in UTF-8, so this name is 23 bytes long but has 22
  // characters.
  const std::string name = "c:\\logs\\Fahrt-K\xC3\xB6ln.bin";
  ASSERT_EQ(key->SetValue("InFile", REG_SZ, name.data(), static_cast<std::uint32_t>(name.size())),
            kKeyOk);
  key->Close();

  HKEY direct = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &direct), ERROR_SUCCESS);
  char ansi[64] = {};
  DWORD type = 0, size = sizeof ansi;
  EXPECT_EQ(
      RegQueryValueExA(direct, "InFile", nullptr, &type, reinterpret_cast<BYTE*>(ansi), &size),
      ERROR_SUCCESS);
  // In code page 1252 that character is the single byte F6, which makes the text 22 bytes.
  EXPECT_EQ(std::string(ansi, size), "c:\\logs\\Fahrt-K\xF6ln.bin");
  wchar_t wide[64] = {};
  size = sizeof wide;
  EXPECT_EQ(
      RegQueryValueExW(direct, L"InFile", nullptr, &type, reinterpret_cast<BYTE*>(wide), &size),
      ERROR_SUCCESS);
  // The W call also counts in bytes: 22 characters of two bytes give 44, divided back here.
  EXPECT_EQ(std::wstring(wide, size / sizeof(wchar_t)), L"c:\\logs\\Fahrt-K\u00F6ln.bin");
  RegCloseKey(direct);
}
#endif

INSTANTIATE_TEST_SUITE_P(Backends, KeyStoreTest, ::testing::ValuesIn(Backends()),
                         [](const auto& test) { return std::string(test.param.label); });

INSTANTIATE_TEST_SUITE_P(Values, KeyValueTest,
                         ::testing::Combine(::testing::ValuesIn(Backends()),
                                            ::testing::ValuesIn(kValueCases)),
                         [](const auto& test) {
                           // Gives names such as Memory_Text. GoogleTest wants them unique and
                           // made of letters, digits and underscores, which binds the labels as
                           // well.
                           return std::string(std::get<0>(test.param).label) + "_" +
                                  std::get<1>(test.param).label;
                         });

}  // namespace
}  // namespace tessellog::testing
