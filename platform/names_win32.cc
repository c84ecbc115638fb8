#include <string>

#include "names.h"
#include "wide_names.h"
#include "windows_api.h"

namespace tessellog::platform {
namespace {

DWORD Attributes(const std::string& name) {
  std::wstring wide;
  if (name.empty() || !WideName(name, wide)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(wide.c_str());
}

}  // namespace

std::string AbsoluteName(const std::string& name) {
  std::wstring wide;
  if (name.empty() || !WideName(name, wide)) return name;
  const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return name;
  std::wstring full(length, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return name;
  full.resize(written);
  std::string result;
  return Utf8Name(full, result) ? result : name;
}

bool IsRegularFile(const std::string& name) {
  const DWORD attributes = Attributes(name);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

bool Exists(const std::string& name) {
  return Attributes(name) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& name) {
  const DWORD attributes = Attributes(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace tessellog::platform
