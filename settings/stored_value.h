// One stored value as the key backends keep it, and the registry's rules
// for handing it out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/key_store.h"

namespace tessellog {

struct StoredValue {
  std::uint32_t type = 0;
  std::string data;  // the bytes exactly as set
};

// Answers a QueryValue for `value` (nullptr: the value is missing) with the
// registry's rules: type and size only when data is nullptr, otherwise the
// buffer's size on entry and the data's length on return.
inline long ReportStoredValue(const StoredValue* value, std::uint32_t* type, void* data,
                              std::uint32_t* size) {
  if (value == nullptr) return kKeyFileNotFound;
  const auto length = static_cast<std::uint32_t>(value->data.size());
  if (data != nullptr && size == nullptr) return kKeyInvalidParameter;
  if (type != nullptr) *type = value->type;
  if (data == nullptr) {
    if (size != nullptr) *size = length;
    return kKeyOk;
  }
  const std::uint32_t room = *size;
  *size = length;
  if (room < length) return kKeyMoreData;
  if (length > 0) std::memcpy(data, value->data.data(), length);
  return kKeyOk;
}

// The data of a SetValue call as bytes; false when they cannot be taken.
inline bool TakeData(const void* data, std::uint32_t size, std::string* bytes) {
  if (size == 0) {
    bytes->clear();
    return true;
  }
  if (data == nullptr) return false;
  bytes->assign(static_cast<const char*>(data), size);
  return true;
}

// Value names compare as in the registry: ASCII letters without regard to
// case, every other byte exactly.
inline bool SameValueName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tessellog
