// What only Windows has: share modes, other spellings of one file, wide
// file names, named pipes and devices.
#include <gtest/gtest.h>

#include "common/windows_api.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "common/error.h"
#include "engine/convert.h"
#include "engine/log_reader.h"
#include "engine/output_file.h"
#include "engine/row_formatter.h"
#include "platform/file.h"
#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/recording_reporter.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using testing::Bytes;
using testing::DefaultSettings;
using testing::kLogFailure;
using testing::kOutputFailure;
using testing::OpenDescriptorCount;
using testing::ReadFile;
using testing::Record4;
using testing::RecordingReporter;
using testing::RunConvert;
using testing::RunResult;
using testing::ScratchFolder;
using testing::WriteFile;

std::wstring Wide(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

// Opens `name` as another program would; INVALID_HANDLE_VALUE on failure,
// with the reason in *error.
HANDLE OpenAsOther(const std::string& name, DWORD access, DWORD share, DWORD* error) {
  const HANDLE h =
      CreateFileW(Wide(name).c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  return h;
}

Bytes SomeRecords(int count) {
  Bytes log;
  for (int i = 0; i < count; ++i) {
    const Bytes r = Record4(i % 64, i % 1024, i % 200, i % 250);
    log.insert(log.end(), r.begin(), r.end());
  }
  return log;
}

TEST(Win32Files, OutputThatIsTheLogByAnyWindowsSpellingIsRefused) {
  ScratchFolder dir;
  const Bytes log = SomeRecords(50);
  const std::string log_path = dir.Path("log.bin");
  WriteFile(log_path, log);
  std::filesystem::create_directory(dir.Path("sub"));
  ASSERT_TRUE(
      CreateHardLinkW(Wide(dir.Path("sub/hard.txt")).c_str(), Wide(log_path).c_str(), nullptr));
  std::string backslashed = log_path;
  for (char& c : backslashed) {
    if (c == '/') c = '\\';
  }
  const std::string outs[] = {
      dir.Path("LOG.BIN"),
      dir.Path("sub\\..\\Log.Bin"),
      backslashed,
      "\\\\?\\" + std::filesystem::absolute(backslashed).string(),
      dir.Path("sub/hard.txt"),
  };
  for (const std::string& out : outs) {
    const int handles = OpenDescriptorCount();
    const RunResult r = RunConvert(DefaultSettings(log_path, out));
    EXPECT_EQ(r.events, kOutputFailure) << out;
    EXPECT_EQ(r.error, "") << out;
    EXPECT_EQ(OpenDescriptorCount(), handles) << out;
    EXPECT_EQ(ReadFile(log_path), std::string(log.begin(), log.end())) << out;
  }
}

// Share modes already keep a run's output off its log; the file layer
// also compares volume and file index, which holds for a log handle that
// shares writing too.
TEST(Win32Files, SameFileIsFoundByVolumeAndIndexBeforeAnythingIsEmptied) {
  ScratchFolder dir;
  const Bytes log = SomeRecords(50);
  const std::string log_path = dir.Path("log.bin");
  WriteFile(log_path, log);
  ASSERT_TRUE(CreateHardLinkW(Wide(dir.Path("hard.txt")).c_str(), Wide(log_path).c_str(), nullptr));
  DWORD error = 0;
  const HANDLE held =
      OpenAsOther(log_path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &error);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << error;
  const auto must_differ = reinterpret_cast<platform::FileHandle>(held);
  for (const std::string& out : {log_path, dir.Path("LOG.bin"), dir.Path("hard.txt")}) {
    const int handles = OpenDescriptorCount();
    platform::FileHandle handle = platform::kNoFile;
    EXPECT_EQ(platform::SystemFiles().CreateForWriting(out, must_differ, handle), ERROR_BUSY)
        << out;
    EXPECT_EQ(handle, platform::kNoFile) << out;
    EXPECT_EQ(OpenDescriptorCount(), handles) << out;
    EXPECT_EQ(ReadFile(log_path), std::string(log.begin(), log.end())) << out;
  }
  // Another file is created and emptied as usual.
  WriteFile(dir.Path("other.txt"), Bytes(10, 'x'));
  platform::FileHandle handle = platform::kNoFile;
  ASSERT_EQ(platform::SystemFiles().CreateForWriting(dir.Path("other.txt"), must_differ, handle),
            0);
  EXPECT_EQ(platform::SystemFiles().Close(handle), 0);
  EXPECT_EQ(ReadFile(dir.Path("other.txt")), "");
  CloseHandle(held);
}

TEST(Win32Files, LogHeldByAWriterCannotBeOpenedOneHeldByAReaderCan) {
  ScratchFolder dir;
  const std::string log_path = dir.Path("log.bin");
  WriteFile(log_path, SomeRecords(3));
  struct Case {
    const char* holder;
    DWORD access;
    DWORD share;
    bool opens;
  };
  const Case cases[] = {
      {"writer sharing all", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {"reader sharing nothing", GENERIC_READ, 0, false},
      {"reader sharing reading", GENERIC_READ, FILE_SHARE_READ, true},
      {"reader sharing all", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    const HANDLE held = OpenAsOther(log_path, c.access, c.share, &error);
    ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.holder << ": " << error;
    std::filesystem::remove(dir.Path("out.txt"));
    const RunResult r = RunConvert(DefaultSettings(log_path, dir.Path("out.txt")));
    CloseHandle(held);
    if (c.opens) {
      EXPECT_EQ(r.error, "") << c.holder;
      EXPECT_TRUE(r.events.empty()) << c.holder;
    } else {
      EXPECT_EQ(r.events, kLogFailure) << c.holder;
      EXPECT_FALSE(std::filesystem::exists(dir.Path("out.txt"))) << c.holder;
    }
  }
}

// While a run goes on, others may read both files but write neither.
TEST(Win32Files, DuringARunOthersMayReadBothFilesButWriteNeither) {
  ScratchFolder dir;
  const std::string log_path = dir.Path("log.bin"), out_path = dir.Path("out.txt");
  WriteFile(log_path, SomeRecords(250));
  class ProbingReporter : public RecordingReporter {
   public:
    std::string log_path, out_path;
    std::vector<std::string> findings;
    void ShowStatus(const std::string& text) override {
      RecordingReporter::ShowStatus(text);
      for (const std::string& name : {log_path, out_path}) {
        DWORD error = 0;
        HANDLE h = OpenAsOther(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &error);
        findings.push_back("read " + std::to_string(error));
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = OpenAsOther(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &error);
        findings.push_back("write " + std::to_string(error));
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      }
    }
  } reporter;
  reporter.log_path = log_path;
  reporter.out_path = out_path;
  Convert(DefaultSettings(log_path, out_path), reporter);
  const std::string read_ok = "read 0", write_refused = "write " + std::to_string(32);
  EXPECT_EQ(reporter.findings,
            (std::vector<std::string>{read_ok, write_refused, read_ok, write_refused,  // row 100
                                      read_ok, write_refused, read_ok, write_refused}));
  EXPECT_EQ(ReadFile(out_path).substr(0, 5), "Datum");
}

// Names as the engine takes them, UTF-8, put together without the
// narrow-text conversions of std::filesystem.
TEST(Win32Files, NamesAreUtf8AndReachTheWideCalls) {
  ScratchFolder dir;
  const std::string stem = dir.Path("") +
                           "Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x98\x83";
  const std::wstring wide_stem = Wide(dir.Path("")) + L"Gr\u00FC\u00DFe \u2603";
  const Bytes log = SomeRecords(3);
  {
    // Made through the wide name, so that only a right conversion finds it.
    const HANDLE h = CreateFileW((wide_stem + L".bin").c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(h, log.data(), static_cast<DWORD>(log.size()), &written, nullptr));
    CloseHandle(h);
  }
  RecordingReporter reporter;
  Convert(DefaultSettings(stem + ".bin", stem + ".txt"), reporter);
  EXPECT_TRUE(reporter.events.empty());
  std::ifstream table(std::filesystem::path(wide_stem + L".txt"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
}

TEST(Win32Files, NameThatIsNotUtf8OpensNothing) {
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), SomeRecords(3));
  for (const std::string& bad : {std::string("\xFF.bin"), std::string("\xC3"),
                                 std::string("a\0b", 3), std::string("\xED\xA0\x80")}) {
    const std::string name = dir.Path("") + bad;
    EXPECT_EQ(RunConvert(DefaultSettings(name, dir.Path("out.txt"))).events, kLogFailure) << name;
    EXPECT_EQ(RunConvert(DefaultSettings(dir.Path("log.bin"), name)).events, kOutputFailure)
        << name;
    LogReader reader;
    EXPECT_EQ(reader.Open(name, 4), ERROR_INVALID_NAME) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")),
                          std::filesystem::directory_iterator()),
            1);
}

// A named pipe has no size: it is read until its writer closes it.
TEST(Win32Files, NamedPipeIsReadToItsEnd) {
  const std::string name = "\\\\.\\pipe\\tessellog-test-" + std::to_string(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(Wide(name).c_str(), PIPE_ACCESS_OUTBOUND,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
  const Bytes records = SomeRecords(1000);  // more than the pipe's buffer
  std::thread writer([&] {
    ConnectNamedPipe(pipe, nullptr);
    DWORD written = 0;
    ::WriteFile(pipe, records.data(), static_cast<DWORD>(records.size()), &written, nullptr);
    FlushFileBuffers(pipe);
    CloseHandle(pipe);
  });
  LogReader reader;
  ASSERT_EQ(reader.Open(name, 4), 0);
  int count = 0;
  do {
    EXPECT_EQ(DecodeRecord(reader.TakeRecord(), 4), DecodeRecord(&records[count * 4], 4)) << count;
    ++count;
  } while (!reader.AtEnd());
  reader.Close();
  writer.join();
  EXPECT_EQ(count, 1000);
}

TEST(Win32Files, TableIntoTheNullDevice) {
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), SomeRecords(2000));
  RecordingReporter reporter;
  EXPECT_NO_THROW(Convert(DefaultSettings(dir.Path("log.bin"), "NUL"), reporter));
  EXPECT_EQ(reporter.events.size(), 20u);
}

// What a write reached and where the next one lands, for a handle that
// writes in place, one that may only append (FILE_APPEND_DATA, as some
// shells hand over standard output for >>) and a device.
TEST(Win32Files, WritePositionAndTruncateFollowTheHandle) {
  ScratchFolder dir;
  const std::string name = dir.Path("table.txt");
  const std::string before = "earlier table\r\n";
  WriteFile(name, Bytes(before.begin(), before.end()));
  const std::string row = "row\r\n";
  std::size_t written = 0;
  std::uint64_t position = 0;

  platform::FileHandle in_place = platform::kNoFile;
  ASSERT_EQ(platform::SystemFiles().CreateForWriting(name, platform::kNoFile, in_place), 0);
  ASSERT_EQ(platform::SystemFiles().Write(in_place, row.data(), row.size(), written), 0);
  EXPECT_EQ(written, row.size());
  ASSERT_EQ(platform::SystemFiles().WritePosition(in_place, position), 0);
  EXPECT_EQ(position, row.size());
  ASSERT_EQ(platform::SystemFiles().Truncate(in_place, 3), 0);
  ASSERT_EQ(platform::SystemFiles().Close(in_place), 0);
  EXPECT_EQ(ReadFile(name), "row");

  WriteFile(name, Bytes(before.begin(), before.end()));
  const HANDLE appending =
      CreateFileW(Wide(name).c_str(), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(appending, INVALID_HANDLE_VALUE);
  const auto handle = reinterpret_cast<platform::FileHandle>(appending);
  ASSERT_EQ(platform::SystemFiles().WritePosition(handle, position), 0);
  EXPECT_EQ(position, before.size()) << "the file's end, not the handle's pointer";
  ASSERT_EQ(platform::SystemFiles().Write(handle, row.data(), row.size(), written), 0);
  ASSERT_EQ(platform::SystemFiles().WritePosition(handle, position), 0);
  EXPECT_EQ(position, before.size() + row.size());
  ASSERT_EQ(platform::SystemFiles().Close(handle), 0);
  EXPECT_EQ(ReadFile(name), before + row);

  platform::FileHandle device = platform::kNoFile;
  ASSERT_EQ(platform::SystemFiles().CreateForWriting("NUL", platform::kNoFile, device), 0);
  EXPECT_NE(platform::SystemFiles().WritePosition(device, position), 0);
  EXPECT_NE(platform::SystemFiles().Truncate(device, 0), 0);
  EXPECT_EQ(platform::SystemFiles().Close(device), 0);
}

// The name of a folder where a file is wanted gives its own number, so
// that the converter can say what is wrong.
TEST(Win32Files, FolderIsNoFile) {
  ScratchFolder dir;
  std::filesystem::create_directory(dir.Path("folder"));
  platform::FileHandle handle = platform::kNoFile;
  EXPECT_EQ(platform::SystemFiles().OpenForReading(dir.Path("folder"), handle),
            336);  // not for a directory
  EXPECT_EQ(platform::SystemFiles().CreateForWriting(dir.Path("folder"), platform::kNoFile, handle),
            336);
  EXPECT_EQ(handle, platform::kNoFile);
}

// A disk that fills up in the middle of a row keeps every whole row that
// fitted, and no part of the next. Needs a small file system
// (scripts/test-windows.sh mounts one where it can) in TESSELLOG_SMALL_DISK,
// with room for a few output buffers.
TEST(Win32Files, FullDiskKeepsEveryWholeRowThatFitted) {
  const char* small = std::getenv("TESSELLOG_SMALL_DISK");
  if (small == nullptr || *small == '\0') GTEST_SKIP() << "TESSELLOG_SMALL_DISK not set";
  ULARGE_INTEGER room{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(Wide(small).c_str(), &room, nullptr, nullptr));
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), SomeRecords(20000));  // about 900 KB of rows
  const std::string out = std::string(small) + "\\out-" + std::to_string(GetCurrentProcessId());
  ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), out);
  const int handles = OpenDescriptorCount();
  const RunResult r = RunConvert(settings);
  std::filesystem::remove(out);
  EXPECT_EQ(r.error, "I/O-Fehler " + std::to_string(ERROR_DISK_FULL));
  EXPECT_EQ(OpenDescriptorCount(), handles);
  settings.Outfile = dir.Path("full.txt");
  const std::string full = RunConvert(settings).output;
  ASSERT_LT(room.QuadPart, full.size());
  // The file system's last block and the row cut off in it may stay empty.
  ASSERT_GE(r.output.size(), room.QuadPart - 4096 - RowFormatter::kMaxRowSize);
  EXPECT_LE(r.output.size(), room.QuadPart);
  EXPECT_TRUE(full.compare(0, r.output.size(), r.output) == 0) << "not the table's start";
  EXPECT_EQ(r.output.substr(r.output.size() - 2), "\r\n") << "the last row is torn";
}

// A table handed over open at the end of a file (a shell's >>) on a disk
// that fills up: what the file held stays, followed by whole rows only.
TEST(Win32Files, AppendedTableOnAFullDiskKeepsWhatTheFileHeld) {
  const char* small = std::getenv("TESSELLOG_SMALL_DISK");
  if (small == nullptr || *small == '\0') GTEST_SKIP() << "TESSELLOG_SMALL_DISK not set";
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), SomeRecords(20000));
  ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("full.txt"));
  const std::string full = RunConvert(settings).output;
  const std::string out =
      std::string(small) + "\\appended-" + std::to_string(GetCurrentProcessId());
  const std::string before = "earlier table\r\n";
  WriteFile(out, Bytes(before.begin(), before.end()));
  const HANDLE table = CreateFileW(Wide(out).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(table, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFilePointerEx(table, {}, nullptr, FILE_END));
  RecordingReporter reporter;
  std::string error;
  try {
    Convert(settings, reporter, platform::SystemFiles(), platform::File(),
            platform::File(reinterpret_cast<platform::FileHandle>(table)));
  } catch (const Error& e) {
    error = e.what();
  }
  const std::string result = ReadFile(out);
  std::filesystem::remove(out);
  EXPECT_EQ(error, "I/O-Fehler " + std::to_string(ERROR_DISK_FULL));
  // The disk is smaller than a buffer: rows of the first one got through.
  ASSERT_GT(result.size(), before.size() + RowFormatter::kMaxRowSize);
  EXPECT_EQ(result.substr(0, before.size()), before);
  const std::string rows = result.substr(before.size());
  EXPECT_TRUE(rows == full.substr(0, rows.size())) << "not the table's start";
  EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n") << "the last row is torn";
}

}  // namespace
}  // namespace tessellog
