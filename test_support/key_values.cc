/*
 * Fills a settings key for a test and reads it back as raw name, type and data. The Put functions
 * all end in PutValues, which creates the key if need be; the Stored functions open an existing
 * key and go through Query, so that reading never creates one. DefaultKeyValues is both what
 * PutDefaultKey writes and the list of names StoredValues asks for. On Windows the store can be a
 * registry key that is deleted together with the store object.
 */
#include "test_support/key_values.h"

#ifdef _WIN32
// After key_store.h (through key_values.h): <windows.h> defines REG_SZ and
// its kin as macros.
#include "common/windows_api.h"
#endif

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace tessellog::testing {

// GoogleTest finds this function by its argument type and uses it to show a value in a failure
// message.
void PrintTo(const RawValue& v, std::ostream* out) {
  *out << v.name << " type " << v.type << " data";
  for (char c : v.data) {
    static const char kDigits[] = "0123456789abcdef";
    // A plain char may be signed; without the cast a byte such as 0xE4 could be negative and give
    // an index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    *out << ' ' << kDigits[byte >> 4] << kDigits[byte & 15];
  }
}

// Lowest byte first whatever the machine's own order: 334 is 0x14E and gives 4E 01 00 00.
std::string Dword(std::uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
          static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

// The order matters to callers that compare this list with StoredValues, which returns its entries
// in the same order.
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

// An empty list still creates the key. When a value fails, those set before it stay written.
void PutValues(KeyStore& store, const std::vector<RawValue>& values) {
  std::unique_ptr<OpenKey> key;
  if (store.CreateKey(&key) != kKeyOk) throw std::runtime_error("CreateKey failed");
  for (const RawValue& v : values) {
    // The size is that of the string alone; no terminating zero is counted in.
    if (key->SetValue(v.name, v.type, v.data.data(), static_cast<std::uint32_t>(v.data.size())) !=
        kKeyOk) {
      throw std::runtime_error("SetValue failed for " + v.name);
    }
  }
}

void PutDefaultKey(KeyStore& store, const std::vector<std::string>& skip) {
  std::vector<RawValue> values = DefaultKeyValues();
  // Skipped names are just not written: a value already in the store stays, and an unknown name in
  // `skip` has no effect.
  std::erase_if(values, [&skip](const RawValue& v) {
    return std::find(skip.begin(), skip.end(), v.name) != skip.end();
  });
  PutValues(store, values);
}

void PutText(KeyStore& store, const std::string& name, const std::string& text) {
  PutValues(store, {{name, REG_SZ, text}});
}

void PutDword(KeyStore& store, const std::string& name, std::uint32_t number) {
  PutValues(store, {{name, REG_DWORD, Dword(number)}});
}

namespace {

// Asks twice: without a buffer for the size, then with a buffer of that size for the data. The
// last resize keeps the length that the second call reported.
std::optional<RawValue> Query(OpenKey& key, const std::string& name) {
  RawValue v{name, 0, {}};
  std::uint32_t size = 0;
  if (key.QueryValue(name, &v.type, nullptr, &size) != kKeyOk) return std::nullopt;
  v.data.resize(size);
  if (key.QueryValue(name, &v.type, v.data.data(), &size) != kKeyOk) return std::nullopt;
  v.data.resize(size);
  return v;
}

}  // namespace

// A missing key and a missing value both give nullopt.
std::optional<RawValue> StoredValue(KeyStore& store, const std::string& name) {
  std::unique_ptr<OpenKey> key;
  if (store.OpenExistingKey(&key) != kKeyOk) return std::nullopt;
  return Query(*key, name);
}

// Without a key the result is empty rather than 28 entries marked missing. Values under other
// names are not reported.
std::vector<RawValue> StoredValues(KeyStore& store) {
  std::vector<RawValue> values;
  std::unique_ptr<OpenKey> key;
  if (store.OpenExistingKey(&key) != kKeyOk) return values;
  for (const RawValue& expected : DefaultKeyValues()) {
    values.push_back(Query(*key, expected.name).value_or(RawValue{expected.name, 0xFFFFFFFF, {}}));
  }
  return values;
}

std::optional<std::string> StoredText(KeyStore& store, const std::string& name) {
  const std::optional<RawValue> v = StoredValue(store, name);
  // A value of another type counts as absent here, so a text stored under the wrong type does not
  // pass for a right one.
  if (!v || v->type != REG_SZ) return std::nullopt;
  return v->data;
}

std::optional<std::uint32_t> StoredDword(KeyStore& store, const std::string& name) {
  const std::optional<RawValue> v = StoredValue(store, name);
  if (!v || v->type != REG_DWORD || v->data.size() != 4) return std::nullopt;
  // Going through unsigned char prevents sign extension, which would set all higher bits for bytes
  // from 0x80 up.
  const auto byte = [&v](int i) { return std::uint32_t{static_cast<unsigned char>(v->data[i])}; };
  // The reverse of Dword: C8 01 00 00 gives 200 + 256 = 456.
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

#ifdef _WIN32
namespace {

// Passes everything on to the registry store of a key that it deletes at
// the end, with everything below it.
class ScratchRegistryStore final : public KeyStore {
 public:
  // Members are initialized in the order of their declaration, so parent_ must stay declared
  // before inner_, whose path is built from it after `parent` has been moved away.
  ScratchRegistryStore(RegistryRoot root, std::string parent)
      : root_(root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE),
        parent_(std::move(parent)),
        inner_(MakeRegistryKeyStore(root, parent_ + "\\Tessellog")) {}
  // Deletes from the parent down, not just the inner key; a failure is ignored.
  ~ScratchRegistryStore() override { RegDeleteTreeA(root_, parent_.c_str()); }
  long CreateKey(std::unique_ptr<OpenKey>* key) override { return inner_->CreateKey(key); }
  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    return inner_->OpenExistingKey(key);
  }

 private:
  HKEY root_;
  std::string parent_;
  std::unique_ptr<KeyStore> inner_;
};

}  // namespace

std::unique_ptr<KeyStore> MakeScratchRegistryStore(RegistryRoot root, std::string* path) {
  // Together with the process id this keeps apart the stores of one run and of runs side by side:
  // process 1234 ends its second parent in "-1234-2".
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

}  // namespace tessellog::testing
