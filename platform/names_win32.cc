/*
 * Each question about a UTF-8 name is answered by converting the name to UTF-16 and calling the
 * wide Windows functions. AbsoluteName and the attribute tests convert through WideName, which can
 * refuse a name; IdentityOfName, CaseFolded and MoveOver use WideText, which reports failure as an
 * empty string. Results that are names go back to UTF-8. No state is kept between calls.
 */
#include <string>

#include "common/windows_api.h"
#include "platform/names.h"
#include "platform/wide_names.h"

namespace tessellog::platform {

// Text that is not valid UTF-8 gives an empty string, just as empty text does, so callers treat
// empty as failure. The first call only measures; as the size is passed, no terminating zero is
// counted.
std::wstring WideText(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

// With -1 as the input length the count includes the terminating zero: "abc" measures 4, empty
// text 1 and a failure 0.
std::string Utf8Text(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

// Asking for no access rights is enough to query metadata, and FILE_FLAG_BACKUP_SEMANTICS is what
// lets a folder be opened. The caller closes the handle.
HANDLE OpenForQuestions(const std::wstring& wide) {
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

namespace {

// INVALID_FILE_ATTRIBUTES has every bit set, so callers must rule it out before testing single
// bits.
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
  // The measuring call counts the terminating zero, this one does not: "C:\a" gives 5, then 4. A
  // result of 5 or more means the path no longer fitted.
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

std::optional<FileIdentity> IdentityOfName(const std::string& name) {
  const HANDLE file = OpenForQuestions(WideText(name));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  FileIdentity identity;
  const bool known = IdentityOf(reinterpret_cast<FileHandle>(file), identity) == 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return identity;
}

bool FoldsCase(const std::string&) {
  // Windows' file systems ignore case (a folder made case-sensitive for
  // Linux programs aside, which this program does not ask about).
  return true;
}

std::string CaseFolded(const std::string& name) {
  std::wstring wide = WideText(name);
  if (wide.empty()) return name;
  // As the file systems compare names: each character by its upper case,
  // the same whatever the user's language.
  const int length = static_cast<int>(wide.size());
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, wide.data(),
                    length, nullptr, nullptr, 0) != length) {
    return name;
  }
  return Utf8Text(wide.c_str());
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy and
// a delete.
int MoveOver(const std::string& from, const std::string& to) {
  // The new file has the rights its folder gives, as the old one had unless
  // someone set others.
  if (!MoveFileExW(WideText(from).c_str(), WideText(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

}  // namespace tessellog::platform
