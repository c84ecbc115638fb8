// Identities of files are volume serial number and file index, as in the
// file layer.
#include "common/windows_api.h"
// after <windows.h>, which they need
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "platform/process.h"
#include "platform/wide_names.h"

namespace tessellog::platform {
namespace {

constexpr DWORD kStandardHandle[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

HANDLE StandardHandle(StandardStream stream) {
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

bool DiskIdentityOf(HANDLE handle, Identity& identity, DWORD* attributes = nullptr) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (GetFileType(handle) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  if (attributes != nullptr) *attributes = info.dwFileAttributes;
  return true;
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

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8Text(wide[i]));
  LocalFree(wide);
  return args;
}

void ShowUtf8OnConsole() {
  const HANDLE error = StandardHandle(StandardStream::kError);
  DWORD mode = 0;
  const bool output_console = IsConsole(StandardHandle(StandardStream::kOutput));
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

void PrintToParentConsole() {
  const auto unset = [](DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  const bool no_output = unset(STD_OUTPUT_HANDLE);
  const bool no_error = unset(STD_ERROR_HANDLE);
  if (!no_output && !no_error) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (no_output) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
  if (no_error) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
  previous_code_page = GetConsoleOutputCP();
  if (previous_code_page != 0 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsole);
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

bool IsTerminal(StandardStream stream) {
  // A console, not any character device: NUL is one too.
  return IsConsole(StandardHandle(stream));
}

bool IsFolder(StandardStream stream) {
  Identity identity;
  DWORD attributes = 0;
  return DiskIdentityOf(StandardHandle(stream), identity, &attributes) &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFile(StandardStream a, StandardStream b) {
  const HANDLE ha = StandardHandle(a), hb = StandardHandle(b);
  // A process has one console: its handles all show on the same screen.
  if (IsConsole(ha) && IsConsole(hb)) return true;
  Identity ia, ib;
  if (DiskIdentityOf(ha, ia) && DiskIdentityOf(hb, ib)) return ia == ib;
  // Pipes and devices: the same object behind both handles (Windows 10 and
  // later can tell; before, only the same handle counts).
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  if (compare != nullptr) return compare(ha, hb) != FALSE;
  return ha == hb;
}

bool IsFile(StandardStream stream, const std::string& name) {
  const std::wstring wide = WideText(name);
  const HANDLE file = OpenForQuestions(wide);
  if (file == INVALID_HANDLE_VALUE) return false;
  const HANDLE standard = StandardHandle(stream);
  Identity by_name, of_stream;
  const bool same = (DiskIdentityOf(file, by_name) && DiskIdentityOf(standard, of_stream) &&
                     by_name == of_stream) ||
                    (GetFileType(file) == FILE_TYPE_CHAR && IsConsole(standard) &&
                     (IsConsole(file) || _wcsicmp(wide.c_str(), L"CON") == 0));
  CloseHandle(file);
  return same;
}

File DuplicateStream(StandardStream stream) {
  const HANDLE standard = StandardHandle(stream);
  HANDLE copy = nullptr;
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return File();
  }
  return File(reinterpret_cast<FileHandle>(copy));
}

File OpenNullDevice() {
  const HANDLE handle = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  return handle == INVALID_HANDLE_VALUE ? File() : File(reinterpret_cast<FileHandle>(handle));
}

LocalTime LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wYear};
}

bool LoadsModules() {
  return false;
}

std::optional<std::string> ProgramFolder() {
  return std::nullopt;
}

std::string ModuleEnding() {
  return ".dll";
}

ModuleLoad LoadModuleFunction(const std::string&, const std::string&, ModuleEntry&, std::string&) {
  return ModuleLoad::kAbsent;
}

}  // namespace tessellog::platform
