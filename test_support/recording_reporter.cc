/*
 * Runs one conversion and gathers all that a test can observe of it: events, output text and error
 * message. It also counts the process's open handles, so that a test can compare the count before
 * and after a run and notice a leak. On Windows the count comes from the system's handle table,
 * elsewhere from /proc.
 */
#include "test_support/recording_reporter.h"

#ifdef _WIN32
#include "common/windows_api.h"
#endif

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "common/error.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog::testing {

// Fields not set here keep the defaults of ConvertSettings.
ConvertSettings DefaultSettings(const std::string& in, const std::string& out) {
  ConvertSettings settings;
  settings.InFile = in;
  settings.Outfile = out;
  settings.StartMonth = 1;
  settings.StartDay = 1;
  settings.StartHour = 0;
  settings.StartMinute = 0;
  settings.StartSecond = 0;
  return settings;
}

RunResult RunConvert(const ConvertSettings& settings, platform::FileSystem& files,
                     ConvertBuffers* buffers) {
  RunResult result;
  RecordingReporter reporter;
  try {
    Convert(settings, reporter, files, platform::File(), platform::File(), nullptr, buffers);
  } catch (const Error& e) {
    result.error = e.what();
  }
  result.events = reporter.events;
  // Read whether or not Convert threw, so a failed run shows what it left under that name,
  // including a file that was there before.
  result.output = ReadFile(settings.Outfile);
  return result;
}

#ifdef _WIN32
int OpenDescriptorCount() {
  // The system and the runtime open a few handles of their own on the first
  // use of the file calls and on the first exception, and keep them; a
  // conversion that fails before the first count keeps them out of every
  // comparison.
  static bool warmed_up = false;
  if (!warmed_up) {
    warmed_up = true;
    ScratchFolder folder;
    WriteFile(folder.Path("log.bin"), Bytes{197, 16, 40, 90, 1});
    RunConvert(DefaultSettings(folder.Path("log.bin"), folder.Path("out.txt")));
  }
  // GetProcessHandleCount answers 0 under Wine; the system's handle table
  // (SystemExtendedHandleInformation) is right on both.
  struct Entry {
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
    // Declared with one element but followed by `count` of them in the buffer.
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
      // The table covers all processes and can grow between two calls, so the buffer doubles until
      // a call succeeds instead of relying on the returned length.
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
}
#else
int OpenDescriptorCount() {
  int count = 0;
  // The listing includes the descriptor that the iterator itself holds on the folder. It adds the
  // same one to each count, so differences between counts stay right.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}
#endif

}  // namespace tessellog::testing
