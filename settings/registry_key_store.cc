// The key in the Windows registry: the five registry calls, nothing more.
//
// key_store.h comes before <windows.h>, whose REG_* macros would otherwise
// rewrite the names of its constants; this file uses only the macros.
#include "key_store.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tessellog {
namespace {

constexpr char kKeyPath[] = "Software\\Brindlework\\Tessellog";

class RegistryOpenKey final : public OpenKey {
 public:
  explicit RegistryOpenKey(HKEY key) : key_(key) {}
  ~RegistryOpenKey() override { Close(); }

  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    static const BYTE kNoData = 0;
    const BYTE* bytes = data != nullptr ? static_cast<const BYTE*>(data) : &kNoData;
    return RegSetValueExA(key_, name.c_str(), 0, type, bytes, size);
  }

  long QueryValue(const std::string& name, std::uint32_t* type, void* data,
                  std::uint32_t* size) override {
    DWORD value_type = 0;
    DWORD value_size = size != nullptr ? *size : 0;
    const LONG result =
        RegQueryValueExA(key_, name.c_str(), nullptr, &value_type, static_cast<BYTE*>(data),
                         size != nullptr ? &value_size : nullptr);
    if (type != nullptr) *type = value_type;
    if (size != nullptr) *size = value_size;
    return result;
  }

  long Close() override {
    if (key_ != nullptr) {
      RegCloseKey(key_);
      key_ = nullptr;
    }
    return ERROR_SUCCESS;
  }

 private:
  HKEY key_;
};

class RegistryKeyStore final : public KeyStore {
 public:
  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    HKEY opened = nullptr;
    const LONG result =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &opened, nullptr);
    if (result == ERROR_SUCCESS) *key = std::make_unique<RegistryOpenKey>(opened);
    return result;
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_ALL_ACCESS, &opened);
    if (result == ERROR_SUCCESS) *key = std::make_unique<RegistryOpenKey>(opened);
    return result;
  }
};

}  // namespace

std::unique_ptr<KeyStore> MakeDefaultKeyStore() {
  return std::make_unique<RegistryKeyStore>();
}

std::string DefaultKeyStoreName() {
  return std::string("HKEY_LOCAL_MACHINE\\") + kKeyPath;
}

}  // namespace tessellog
