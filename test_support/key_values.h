// The values of a settings key as a test writes and reads them, and the key
// that a save of the window in its initial state writes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "settings/key_store.h"

namespace tessellog::testing {

// One stored value as the key holds it.
struct RawValue {
  std::string name;
  std::uint32_t type = 0;
  std::string data;
  bool operator==(const RawValue&) const = default;
};
void PrintTo(const RawValue& value, std::ostream* out);

// A number's four bytes as REG_DWORD data holds them: little-endian.
std::string Dword(std::uint32_t number);

// The 28 values that a save of the window in its initial state writes, in
// order, with the start fields of 5 March 09:07:03.
std::vector<RawValue> DefaultKeyValues();

// Writes the values into the key (created when absent); throws when one
// cannot be written.
void PutValues(KeyStore& store, const std::vector<RawValue>& values);
// The default values, except those named in `skip`.
void PutDefaultKey(KeyStore& store, const std::vector<std::string>& skip = {});
void PutText(KeyStore& store, const std::string& name, const std::string& text);
void PutDword(KeyStore& store, const std::string& name, std::uint32_t number);

// The 28 values of the key in order; a missing one has type 0xFFFFFFFF.
std::vector<RawValue> StoredValues(KeyStore& store);
// One value, when the key and the value exist.
std::optional<RawValue> StoredValue(KeyStore& store, const std::string& name);
// One value of the type REG_SZ, or of REG_DWORD with four bytes.
std::optional<std::string> StoredText(KeyStore& store, const std::string& name);
std::optional<std::uint32_t> StoredDword(KeyStore& store, const std::string& name);

// The store that the settings-store tests run against: on Windows a
// registry key of its own below HKEY_CURRENT_USER, removed with its values
// when the store goes; elsewhere a key in memory.
std::unique_ptr<KeyStore> MakeStoreUnderTest();
#ifdef _WIN32
// Such a scratch key below `root`, its parent made for it too; `path`
// receives the key's path.
std::unique_ptr<KeyStore> MakeScratchRegistryStore(RegistryRoot root, std::string* path = nullptr);
#endif

}  // namespace tessellog::testing
