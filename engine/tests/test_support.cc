/*
 * Gives the engine's tests their scratch folders, byte files, record bytes and a way to run a
 * conversion and collect all it did. A typical test makes a TempDir, writes a log built from
 * Record4 and Concat, and hands DefaultSettings with both paths to RunConvert. OpenDescriptorCount
 * lets a test compare the open handles before and after a run. The Windows and POSIX branches
 * differ in how folders are made, how handles are counted and which error numbers are listed.
 */
#include "test_support.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "error.h"
#include "platform_file.h"

namespace tessellog::testing {

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a name that is taken is tried again with the next one.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // The tick count is only a starting number. create_directory returns false for a folder that
  // exists, which leads to the next number, but throws on other errors, so an unusable temp folder
  // ends the loop.
  for (unsigned long attempt = GetTickCount();; ++attempt) {
    root_ = base / ("tessellog-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(attempt));
    if (std::filesystem::create_directory(root_)) break;
  }
#else
  // mkdtemp writes the chosen name over the X characters in place, so it needs a string that may
  // be changed, and the result is read back from it.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessellog-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
#endif
}

TempDir::~TempDir() {
  // The overload with an error code reports failure without throwing, so a file that cannot be
  // removed does not end the test program from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // Keeps a missing file apart from an empty one, which gives an empty string.
  if (!std::filesystem::is_regular_file(path)) return "<none>";
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int OpenDescriptorCount() {
#ifdef _WIN32
  // The system and the runtime open a few handles of their own on the first
  // use of the file calls and on the first exception, and keep them; a
  // conversion that fails before the first count keeps them out of every
  // comparison. Not while a fault is armed, which it would take.
  static bool warmed_up = false;
  if (!warmed_up && !platform::FaultPending()) {
    // Set before the run, so the warm-up happens once. If a fault is armed, the flag stays false
    // and a later call does it.
    warmed_up = true;
    TempDir dir;
    // One whole four-byte record and a single stray byte: the second read meets the end of the
    // file, which makes the conversion fail.
    WriteFile(dir.Path("log.bin"), {197, 16, 40, 90, 1});
    RunConvert(DefaultSettings(dir.Path("log.bin"), dir.Path("out.txt")));
  }
  // GetProcessHandleCount answers 0 under Wine; the system's handle table
  // (SystemExtendedHandleInformation) is right on both.
  struct Entry {
    // The fields must keep this order and these widths, because the system fills the buffer in its
    // own layout.
    void* object;
    ULONG_PTR process_id;
    ULONG_PTR handle;
    ULONG access;
    USHORT back_trace_index, type_index;
    ULONG attributes, reserved;
  };
  struct Table {
    ULONG_PTR count;
    ULONG_PTR reserved;
    // Stands for the first of count entries; the others follow it in the buffer.
    Entry entries[1];
  };
  using Query = LONG(WINAPI*)(int, void*, ULONG, ULONG*);
  static const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  constexpr int kExtendedHandleInformation = 64;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  // Elements of pointer size give the buffer the alignment that Table needs.
  std::vector<ULONG_PTR> buffer(1 << 14);
  for (;;) {
    ULONG length = 0;
    const LONG status = query(kExtendedHandleInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR)), &length);
    if (status == kLengthMismatch) {
      // The table covers the whole system and its size is not known beforehand, so the buffer
      // doubles until the query fits.
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) throw std::runtime_error("cannot list the open handles");
    break;
  }
  const Table* table = reinterpret_cast<const Table*>(buffer.data());
  const ULONG_PTR self = GetCurrentProcessId();
  int count = 0;
  for (ULONG_PTR i = 0; i < table->count; ++i) {
    if (table->entries[i].process_id == self) ++count;
  }
  return count;
#else
  int count = 0;
  // The listed folder is itself open during the loop, so its descriptor is counted too. That adds
  // the same to each count and cancels out when two are compared.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
#endif
}

#ifdef _WIN32
// Several numbers share a message. Those without a message of their own show the number itself.
const std::vector<SystemError> kSystemErrors = {
    {ERROR_FILE_NOT_FOUND, "Datei nicht gefunden"},
    {ERROR_PATH_NOT_FOUND, "Ungültiger Dateiname"},
    {ERROR_INVALID_NAME, "Ungültiger Dateiname"},
    {ERROR_BAD_PATHNAME, "Ungültiger Dateiname"},
    {ERROR_FILENAME_EXCED_RANGE, "Ungültiger Dateiname"},
    {ERROR_DIRECTORY, "Ungültiger Dateiname"},
    {ERROR_TOO_MANY_OPEN_FILES, "Zu viele Dateien geöffnet"},
    {ERROR_ACCESS_DENIED, "Dateizugriff verweigert"},
    {ERROR_SHARING_VIOLATION, "Dateizugriff verweigert"},
    {ERROR_LOCK_VIOLATION, "Dateizugriff verweigert"},
    {ERROR_CRC, "I/O-Fehler 23"},
    {ERROR_DISK_FULL, "I/O-Fehler 112"},
    {100, "I/O-Fehler 100"},
};
const int kDiskError = ERROR_CRC;
#else
const std::vector<SystemError> kSystemErrors = {
    {ENOENT, "Datei nicht gefunden"},
    {ENOTDIR, "Ungültiger Dateiname"},
    {ENAMETOOLONG, "Ungültiger Dateiname"},
    {EMFILE, "Zu viele Dateien geöffnet"},
    {ENFILE, "Zu viele Dateien geöffnet"},
    {EACCES, "Dateizugriff verweigert"},
    {EPERM, "Dateizugriff verweigert"},
    {EIO, "I/O-Fehler 5"},
    {ENOSPC, "I/O-Fehler 28"},
    {100, "I/O-Fehler 100"},  // a real errno, not end of file
};
const int kDiskError = EIO;
#endif
// Built from the number, so the text fits the platform's value of kDiskError.
const std::string kDiskErrorMessage = "I/O-Fehler " + std::to_string(kDiskError);

ConvertSettings DefaultSettings(const std::string& in, const std::string& out) {
  ConvertSettings settings;
  settings.InFile = in;
  settings.Outfile = out;
  // The start is set here so that expected rows do not depend on the defaults of ConvertSettings.
  settings.StartMonth = 1;
  settings.StartDay = 1;
  settings.StartHour = 0;
  settings.StartMinute = 0;
  settings.StartSecond = 0;
  return settings;
}

RunResult RunConvert(const ConvertSettings& settings) {
  RunResult result;
  RecordingReporter reporter;
  try {
    Convert(settings, reporter);
  } catch (const Error& e) {
    result.error = e.what();
  }
  // Collected after the try block, so a failed run also yields its events and whatever output file
  // it left.
  result.events = reporter.events;
  result.output = ReadFile(settings.Outfile);
  return result;
}

Bytes Record4(unsigned pos, unsigned shock, unsigned temp, unsigned lum) {
  // The first byte holds the two high bits of the shock above the six bits of the position. Shock
  // 784 is 3 x 256 + 16, so with position 5 the bytes begin 197, 16. Shock bits above 1023 are
  // lost.
  return {static_cast<std::uint8_t>(((shock >> 8) << 6) | (pos & 63)),
          static_cast<std::uint8_t>(shock & 255), static_cast<std::uint8_t>(temp),
          static_cast<std::uint8_t>(lum)};
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace tessellog::testing
