// The Windows twin of system_posix.cc. The standard streams are the
// process's standard handles, which the C runtime's streams write through;
// identities of files are volume serial number and file index, as in the
// file layer.
#include "windows_api.h"
// after <windows.h>, which they need
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "system.h"

namespace tessellog::cli::system {
namespace {

constexpr DWORD kStandardHandle[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

HANDLE StandardHandle(Stream stream) {
  return GetStdHandle(kStandardHandle[static_cast<int>(stream)]);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// A file's identity: the volume and the file's index on it. Only files on
// a disk have one.
struct Identity {
  DWORD volume = 0, high = 0, low = 0;
  bool operator==(const Identity&) const = default;
};

bool IdentityOf(HANDLE handle, Identity& identity, DWORD* attributes = nullptr) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return true;
}

std::wstring Wide(const std::string& utf8) {
  const int size = static_cast<int>(utf8.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.pop_back();  // the terminating zero
  return text;
}

// A handle to the file or folder of that name that asks no access, for
// questions about the file only: a name that another program holds is
// still found. INVALID_HANDLE_VALUE when there is none (or no name).
HANDLE OpenForQuestions(const std::wstring& wide) {
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The console's settings as the program found them, given back at exit.
UINT previous_code_page = 0;
HANDLE console_error = nullptr;
DWORD previous_error_mode = 0;

void RestoreConsole() {
  if (previous_code_page != 0) SetConsoleOutputCP(previous_code_page);
  if (console_error != nullptr) SetConsoleMode(console_error, previous_error_mode);
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return args;
}

void ShowUtf8OnConsole() {
  const HANDLE error = StandardHandle(Stream::kError);
  DWORD mode = 0;
  const bool output_console = IsConsole(StandardHandle(Stream::kOutput));
  const bool error_console = error != nullptr && GetConsoleMode(error, &mode);
  if (!output_console && !error_console) return;
  previous_code_page = GetConsoleOutputCP();
  if (previous_code_page != 0) SetConsoleOutputCP(CP_UTF8);
  // The progress line is redrawn with escape sequences.
  if (error_console && SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    console_error = error;
    previous_error_mode = mode;
  }
  std::atexit(RestoreConsole);
}

ClosedStreams OpenClosedStandardStreams() {
  bool closed[3] = {};
  FILE* const streams[3] = {stdin, stdout, stderr};
  for (int i = 0; i < 3; ++i) {
    const HANDLE handle = GetStdHandle(kStandardHandle[i]);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) continue;
    closed[i] = true;
    const HANDLE null =
        CreateFileW(L"NUL", i == 0 ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null == INVALID_HANDLE_VALUE) std::_Exit(127);
    SetStdHandle(kStandardHandle[i], null);
    // The runtime's stream follows where the runtime lets it. Some runtimes
    // (msvcrt under Wine) refuse to reopen a stream that started without a
    // handle; it then stays without one, and what is written to it goes
    // nowhere, as it would on the null device. No file opened later can
    // take its place: handles, unlike descriptors, are never reused as a
    // standard stream.
    static_cast<void>(std::freopen("NUL", i == 0 ? "rb" : "wb", streams[i]));
  }
  return {closed[0], closed[1], closed[2]};
}

bool IsTerminal(Stream stream) {
  // A console, not any character device: NUL is one too.
  return IsConsole(StandardHandle(stream));
}

bool IsFolder(Stream stream) {
  Identity identity;
  DWORD attributes = 0;
  return IdentityOf(StandardHandle(stream), identity, &attributes) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFile(Stream a, Stream b) {
  const HANDLE ha = StandardHandle(a), hb = StandardHandle(b);
  // A process has one console: its handles all show on the same screen.
  if (IsConsole(ha) && IsConsole(hb)) return true;
  Identity ia, ib;
  if (IdentityOf(ha, ia) && IdentityOf(hb, ib)) return ia == ib;
  // Pipes and devices: the same object behind both handles (Windows 10 and
  // later can tell; before, only the same handle counts).
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  if (compare != nullptr) return compare(ha, hb) != FALSE;
  return ha == hb;
}

bool IsFile(Stream stream, const std::string& name) {
  const std::wstring wide = Wide(name);
  const HANDLE file = OpenForQuestions(wide);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HANDLE standard = StandardHandle(stream);
  Identity by_name, of_stream;
  const bool same =
      (IdentityOf(file, by_name) && IdentityOf(standard, of_stream) && by_name == of_stream) ||
      (GetFileType(file) == FILE_TYPE_CHAR && IsConsole(standard) &&
       (IsConsole(file) || _wcsicmp(wide.c_str(), L"CON") == 0));
  CloseHandle(file);
  return same;
}

std::optional<platform::FileIdentity> IdentityOf(const std::string& name) {
  const HANDLE file = OpenForQuestions(Wide(name));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  platform::FileIdentity identity;
  const bool known =
      platform::IdentityOf(reinterpret_cast<platform::FileHandle>(file), identity) == 0;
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
  std::wstring wide = Wide(name);
  if (wide.empty()) return name;
  // As the file systems compare names: each character by its upper case,
  // the same whatever the user's language.
  const int length = static_cast<int>(wide.size());
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, wide.data(),
                    length, nullptr, nullptr, 0) != length) {
    return name;
  }
  return Utf8(wide.c_str());
}

int MoveOver(const std::string& from, const std::string& to) {
  // The new file has the rights its folder gives, as the old one had unless
  // someone set others.
  if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return static_cast<int>(GetLastError());
  }
  return 0;
}

platform::File DuplicateStream(Stream stream) {
  const HANDLE standard = StandardHandle(stream);
  HANDLE copy = nullptr;
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return platform::File();
  }
  return platform::File(reinterpret_cast<platform::FileHandle>(copy));
}

StartTime LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

ModuleEntry ModuleFunction(const std::string& module, const std::string&, std::string& problem) {
  // This build has no modules: its only one, the PNG painter, needs Qt.
  problem = module + " gibt es in dieser Ausgabe von tessellog-convert nicht";
  return nullptr;
}

platform::File OpenNullDevice() {
  const HANDLE handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE
             ? platform::File()
             : platform::File(reinterpret_cast<platform::FileHandle>(handle));
}

}  // namespace tessellog::cli::system
