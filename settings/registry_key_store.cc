// The key in the Windows registry: the five registry calls, nothing more.
//
// Texts (REG_SZ, REG_EXPAND_SZ) are handed over as UTF-8, as the window and
// the converter hold them, and go through the registry's Unicode calls, so
// that the registry holds the text itself: a program that reads it with the
// ANSI calls (as the original program did) gets it in the ANSI code page,
// regedit and reg.exe show it as it is, and no character outside that code
// page is lost. Bytes that are not UTF-8 are a text in the ANSI code page
// and are stored byte for byte through the ANSI call. Reading gives UTF-8.
//
// key_store.h comes before <windows.h>, whose REG_* macros would otherwise
// rewrite the names of its constants; this file uses only the macros.
#include "settings/key_store.h"

#include "common/windows_api.h"

#include <string>
#include <string_view>
#include <utility>

#include "common/utf8.h"

namespace tessellog {
namespace {

bool IsText(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ;
}

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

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
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    if (IsText(type) && size > 0 && IsUtf8(text)) {
      // As many code units as the text has, no terminator counted: the
      // same length rule as below.
      std::wstring wide = Wide(text);
      const auto wide_size = static_cast<DWORD>(wide.size() * sizeof(wchar_t));
      wide.push_back(L'\x01');
      return RegSetValueExW(key_, Wide(name).c_str(), 0, type,
                            reinterpret_cast<const BYTE*>(wide.data()), wide_size);
    }
    if (IsText(type) && size > 0) {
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
    DWORD wide_size = 0;
    const std::wstring wide_name = Wide(name);
    LONG result =
        RegQueryValueExW(key_, wide_name.c_str(), nullptr, &value_type, nullptr, &wide_size);
    if (result == ERROR_SUCCESS && IsText(value_type)) {
      std::wstring wide(wide_size / sizeof(wchar_t), L'\0');
      result = RegQueryValueExW(key_, wide_name.c_str(), nullptr, &value_type,
                                reinterpret_cast<BYTE*>(wide.data()), &wide_size);
      if (result != ERROR_SUCCESS) return result;
      wide.resize(wide_size / sizeof(wchar_t));
      const std::string utf8 = Utf8(wide);
      return ReportText(utf8, value_type, type, data, size);
    }
    DWORD value_size = size != nullptr ? *size : 0;
    result = RegQueryValueExA(key_, name.c_str(), nullptr, &value_type, static_cast<BYTE*>(data),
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
  // A text's UTF-8 as RegQueryValueExA reports data.
  static long ReportText(const std::string& utf8, DWORD value_type, std::uint32_t* type, void* data,
                         std::uint32_t* size) {
    if (type != nullptr) *type = value_type;
    if (size == nullptr) return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    const auto length = static_cast<std::uint32_t>(utf8.size());
    const bool fits = *size >= length;
    if (data != nullptr && fits) utf8.copy(static_cast<char*>(data), length);
    *size = length;
    return data == nullptr || fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
  }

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
  return MakeMachineOrUserKeyStore(
      MakeRegistryKeyStore(RegistryRoot::kLocalMachine, kSettingsKeyPath),
      MakeRegistryKeyStore(RegistryRoot::kCurrentUser, kUserSettingsKeyPath));
}

std::string DefaultKeyStoreName() {
  return std::string("HKEY_LOCAL_MACHINE\\") + kSettingsKeyPath;
}

}  // namespace tessellog
