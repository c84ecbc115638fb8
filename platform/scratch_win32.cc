#include "platform/scratch.h"

#include <io.h>

#include <cstdlib>
#include <string>

#include "common/windows_api.h"
#include "platform/system_error.h"

namespace tessellog::platform {
namespace {

// `wide` in the ANSI code page; false where a character has no form there.
bool AnsiName(const std::wstring& wide, std::string& ansi) {
  if (wide.empty() || wide.size() > 0x7FFFFFFF) return false;
  const int size = static_cast<int>(wide.size());
  // A UTF-8 code page takes every name, and no question for lost ones.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr,
                                         utf8 ? nullptr : &lossy);
  if (length <= 0 || lossy) return false;
  ansi.assign(static_cast<std::size_t>(length), '\0');
  return WideCharToMultiByte(CP_ACP, flags, wide.data(), size, ansi.data(), length, nullptr,
                             utf8 ? nullptr : &lossy) == length &&
         !lossy;
}

ScratchPlace TryScratch() {
  ScratchPlace place;
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length > folder.size()) {
    folder.assign(length, L'\0');
    length = GetTempPathW(length, folder.data());
  }
  if (length == 0 || length > folder.size()) return place;
  folder.resize(length);
  // The C library finds no folder whose name ends in a separator (but a
  // drive's root).
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  // A folder with a character beyond the code page (a user's name in
  // another script) by its short name, which has none.
  if (!AnsiName(folder, place.folder)) {
    std::wstring short_name(folder.size() + 1, L'\0');
    const DWORD short_length =
        GetShortPathNameW(folder.c_str(), short_name.data(), static_cast<DWORD>(short_name.size()));
    if (short_length == 0 || short_length >= short_name.size()) return place;
    short_name.resize(short_length);
    if (!AnsiName(short_name, place.folder)) {
      SetLastError(ERROR_INVALID_NAME);
      return place;
    }
  }
  // _mktemp_s wants the X at the end.
  std::string name = place.folder + "\\tessellog-XXXXXX";
  if (_mktemp_s(name.data(), name.size() + 1) != 0) return place;
  place.name = name + ".xlsx";
  return place;
}

}  // namespace

ScratchPlace MakeScratch() {
  ScratchPlace place = TryScratch();
  if (place.name.empty()) {
    const DWORD error = GetLastError();
    place.error = error != 0 ? static_cast<int>(error) : IoErrorNumber();
  }
  return place;
}

}  // namespace tessellog::platform
