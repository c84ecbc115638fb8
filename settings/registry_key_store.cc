// The key in the Windows registry: the five registry calls, nothing more.
//
// key_store.h comes before <windows.h>, whose REG_* macros would otherwise
// rewrite the names of its constants; this file uses only the macros.
#include "key_store.h"

#include "windows_api.h"

#include <string>
#include <utility>

namespace tessellog {
namespace {

HKEY RootKey(RegistryRoot root) {
  return root == RegistryRoot::kCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

class RegistryOpenKey final : public OpenKey {
 public:
  explicit RegistryOpenKey(HKEY key) : key_(key) {}
  ~RegistryOpenKey() override { Close(); }

  long SetValue(const std::string& name, std::uint32_t type, const void* data,
                std::uint32_t size) override {
    static const BYTE kNoData = 0;
    const BYTE* bytes = data != nullptr ? static_cast<const BYTE*>(data) : &kNoData;
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
      // Windows counts one byte more for a text whose last byte is not zero
      // but whose next byte is: it takes that for a forgotten terminator.
      // A copy followed by a byte that is not zero stores exactly the bytes
      // given, as every key backend does.
      std::string copy(reinterpret_cast<const char*>(bytes), size);
      copy.push_back('\x01');
      return RegSetValueExA(key_, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(copy.data()),
                            size);
    }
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
  RegistryKeyStore(HKEY root, std::string path) : root_(root), path_(std::move(path)) {}

  long CreateKey(std::unique_ptr<OpenKey>* key) override {
    HKEY opened = nullptr;
    const LONG result = RegCreateKeyExA(root_, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                        KEY_ALL_ACCESS, nullptr, &opened, nullptr);
    if (result == ERROR_SUCCESS) *key = std::make_unique<RegistryOpenKey>(opened);
    return result;
  }

  long OpenExistingKey(std::unique_ptr<OpenKey>* key) override {
    HKEY opened = nullptr;
    const LONG result = RegOpenKeyExA(root_, path_.c_str(), 0, KEY_ALL_ACCESS, &opened);
    if (result == ERROR_SUCCESS) *key = std::make_unique<RegistryOpenKey>(opened);
    return result;
  }

 private:
  HKEY root_;
  std::string path_;
};

}  // namespace

std::unique_ptr<KeyStore> MakeRegistryKeyStore(RegistryRoot root, const std::string& path) {
  return std::make_unique<RegistryKeyStore>(RootKey(root), path);
}

std::unique_ptr<KeyStore> MakeDefaultKeyStore() {
  return MakeRegistryKeyStore(RegistryRoot::kLocalMachine, kSettingsKeyPath);
}

std::string DefaultKeyStoreName() {
  return std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKeyPath;
}

}  // namespace tessellog
