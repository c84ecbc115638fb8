// Every failure point of a conversion, one after another: each open, read,
// size query, write and close of a run fails in turn, and the run must give
// its message, close both files, keep the rows written before the failure
// and leave the log alone. Then the faults a real system produces.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "test_support/as_nobody.h"
#endif
#include "common/error.h"
#include "engine/convert.h"
#include "engine/log_reader.h"
#include "engine/log_record.h"
#include "engine/output_file.h"
#include "engine/row_formatter.h"
#include "platform/file.h"
#include "test_support/faulty_files.h"
#include "test_support/file_contents.h"
#include "test_support/recording_reporter.h"
#include "test_support/same_table.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using FileOp = testing::FaultyFiles::Op;
using testing::Bytes;
using testing::DefaultSettings;
using testing::kLogFailure;
using testing::kOutputFailure;
using testing::kSystemErrors;
using testing::OpenDescriptorCount;
using testing::ReadFile;
using testing::RecordingReporter;
using testing::RunConvert;
using testing::RunResult;
using testing::ScratchFolder;
using testing::SystemError;
using testing::WriteFile;

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kOpen:
      return "open";
    case FileOp::kRead:
      return "read";
    case FileOp::kSize:
      return "size";
    case FileOp::kWrite:
      return "write";
    case FileOp::kClose:
      return "close";
    case FileOp::kReserve:
      return "reserve";
  }
  return "?";
}

// Lines (CR LF included) at the start of `text`.
std::size_t LineCount(const std::string& text) {
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

// The first `lines` lines of `text`.
std::string FirstLines(const std::string& text, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < lines; ++i) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// A log of `records` records of `size` bytes without an end marker.
Bytes MakeLog(std::size_t records, std::size_t size) {
  Bytes log(records * size);
  for (std::size_t i = 0; i < records; ++i) {
    const std::size_t temp_high = size == kRecordSize16BitTemp ? i % 13 : 0;
    const LogRecord record = {static_cast<std::uint8_t>(i % 64),
                              static_cast<std::uint16_t>((i % 4) << 8 | (i * 7 & 0xFF)),
                              static_cast<std::uint16_t>(temp_high << 8 | i % 251),
                              static_cast<std::uint8_t>(i % 200)};
    EncodeRecord(record, size, log.data() + i * size);
  }
  return log;
}

class FaultWalk : public ::testing::TestWithParam<std::size_t> {
 protected:
  ScratchFolder dir_;
  testing::FaultyFiles files_;
};

// Rows of MakeLog's logs with the default settings are 39 to 45 bytes long;
// sizes of logs made from this one hold a few more rows than needed.
constexpr std::size_t kRowSize = 35;

// A log that fills the read buffer twice and a bit, and the table's buffer
// four times and a half, so that there are several reads, size queries and
// writes to fail.
TEST_P(FaultWalk, EveryFailurePointGivesItsMessageAndKeepsTheRowsBeforeIt) {
  const std::size_t record_size = GetParam();
  const std::size_t records = std::max((2 * LogReader::kBufferSize + 1000) / record_size,
                                       9 * OutputFile::kBufferSize / 2 / kRowSize);
  const Bytes log = MakeLog(records, record_size);
  const std::string log_path = dir_.Path("log.bin");
  WriteFile(log_path, log);
  const std::string log_text(log.begin(), log.end());
  ConvertSettings settings = DefaultSettings(log_path, dir_.Path("full.txt"));
  settings.Use16BitTemp = record_size == 5;
  const RunResult clean = RunConvert(settings);
  ASSERT_EQ(clean.error, "");
  const std::string& full = clean.output;
  ASSERT_EQ(LineCount(full), records + 1);
  ASSERT_GT(full.size(), 4 * OutputFile::kBufferSize);
  settings.Outfile = dir_.Path("out.txt");

  int points = 0;
  for (FileOp op : {FileOp::kOpen, FileOp::kRead, FileOp::kSize, FileOp::kWrite, FileOp::kClose}) {
    for (int nth = 1;; ++nth) {
      const SystemError& e = kSystemErrors[(points + nth) % std::size(kSystemErrors)];
      const std::string where = std::string(OpName(op)) + " #" + std::to_string(nth) +
                                " fails with " + std::to_string(e.error_number);
      std::filesystem::remove(settings.Outfile);
      const int descriptors = OpenDescriptorCount();
      files_.Inject(op, nth, e.error_number);
      const RunResult r = RunConvert(settings, files_);
      const bool reached = !files_.Pending();
      files_.Clear();
      EXPECT_EQ(OpenDescriptorCount(), descriptors) << where;
      EXPECT_EQ(ReadFile(log_path), log_text) << where;
      if (!reached) {
        EXPECT_EQ(r.error, "") << where;
        EXPECT_SAME_TABLE(full, r.output) << where;
        break;
      }
      ++points;

      if (op == FileOp::kOpen) {
        // The log is opened first, then the output is created.
        ASSERT_LE(nth, 2) << where;
        EXPECT_EQ(r.events, nth == 1 ? kLogFailure : kOutputFailure) << where;
        EXPECT_EQ(r.error, "") << where;
        EXPECT_EQ(r.output, "<none>") << where;
        continue;
      }
      EXPECT_EQ(r.error, e.message) << where;
      EXPECT_SAME_TABLE(full.substr(0, r.output.size()), r.output) << where << ": not a prefix";
      EXPECT_SAME_TABLE(FirstLines(full, LineCount(r.output)), r.output) << where << ": torn line";
      const std::size_t rows = LineCount(r.output) - (r.output.empty() ? 0 : 1);
      switch (op) {
        case FileOp::kRead:
          // Every record whose bytes came with the reads before gets its
          // row; a record cut by a buffer's end waits for the read that
          // failed. Each read asks for a buffer's worth, less such a part.
          EXPECT_LE(rows, (nth - 1) * LogReader::kBufferSize / record_size) << where;
          EXPECT_GE(rows, (nth - 1) * (LogReader::kBufferSize / record_size - 1)) << where;
          if (record_size == 4) {
            EXPECT_EQ(rows, (nth - 1) * LogReader::kBufferSize / 4) << where;
          }
          break;
        case FileOp::kSize:
          // The size is asked for when the bytes read so far are used up.
          EXPECT_GE(rows, std::size_t{1}) << where;
          if (record_size == 4) {
            EXPECT_EQ(rows, std::min(nth * LogReader::kBufferSize / 4, records)) << where;
          }
          break;
        case FileOp::kWrite: {
          // The buffer of the failed write is lost; the ones before are in
          // the file, each at least a buffer less one row's room.
          const std::size_t before = static_cast<std::size_t>(nth - 1);
          EXPECT_GE(r.output.size(), before * (OutputFile::kBufferSize - RowFormatter::kMaxRowSize))
              << where;
          EXPECT_LE(r.output.size(), before * OutputFile::kBufferSize) << where;
          EXPECT_LT(r.output.size(), full.size()) << where;
          break;
        }
        case FileOp::kClose:
          // The table was complete: log closed first, then the output.
          ASSERT_LE(nth, 2) << where;
          EXPECT_SAME_TABLE(full, r.output) << where;
          break;
        case FileOp::kOpen:
        case FileOp::kReserve:  // not walked: room refused is no failure
          break;
      }
    }
  }
  // At least: 2 opens, 3 reads, 1 size query, 4 writes, 2 closes.
  EXPECT_GE(points, 2 + 3 + 1 + 4 + 2);
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, FaultWalk, ::testing::Values(4u, 5u),
                         [](const auto& test) { return std::to_string(test.param) + "Bytes"; });

// A log that ends inside a record, or inside the records dropped for a row,
// reads past its end: every row before is kept.
TEST(TruncatedLog, EndsWithTheEndOfFileMessageAndEveryRowBefore) {
  ScratchFolder dir;
  struct Case {
    std::size_t bytes;
    std::uint16_t reduce;
    std::size_t rows;
  };
  const std::size_t buffer_records = LogReader::kBufferSize / 4;
  const Case cases[] = {
      {0, 1, 0},
      {3, 1, 0},
      {4 * 10 + 1, 1, 10},
      {4 * 10 + 3, 1, 10},
      {LogReader::kBufferSize + 2, 1, buffer_records},
      {4 * 10, 3, 3},  // the 4th row's dropped records are cut off
      {4 * 11, 3, 3},
      {4 * 12 + 2, 3, 4},
  };
  const Bytes whole = MakeLog(LogReader::kBufferSize / 4 + 10, 4);
  for (const Case& c : cases) {
    const std::string where =
        std::to_string(c.bytes) + " bytes, ReduceData " + std::to_string(c.reduce);
    WriteFile(dir.Path("log.bin"), Bytes(whole.begin(), whole.begin() + c.bytes));
    ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("out.txt"));
    settings.ReduceData = c.reduce;
    const int descriptors = OpenDescriptorCount();
    const RunResult r = RunConvert(settings);
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << where;
    EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)") << where;
    EXPECT_EQ(LineCount(r.output), c.rows + 1) << where;
    EXPECT_EQ(r.output.substr(r.output.size() - 2), "\r\n") << where;
  }
}

#ifndef _WIN32  // faults of POSIX systems: /dev/full, tmpfs, links, other accounts
using testing::ReportAsNobody;

// A device that refuses every write: the header's write fails at the end.
TEST(RealFaults, OutputOnAFullDeviceGivesTheSystemsMessage) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScratchFolder dir;
  const Bytes log = MakeLog(1000, 4);
  WriteFile(dir.Path("log.bin"), log);
  const int descriptors = OpenDescriptorCount();
  const RunResult r = RunConvert(DefaultSettings(dir.Path("log.bin"), "/dev/full"));
  EXPECT_EQ(r.error, "I/O-Fehler " + std::to_string(ENOSPC));
  for (const std::string& event : r.events) EXPECT_EQ(event.rfind("error:", 0), std::string::npos);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFile(dir.Path("log.bin")), std::string(log.begin(), log.end()));
}

// A file system that fills up in the middle of a row: the output keeps
// every row that reached it whole, up to the last one that fitted, and ends
// with a whole row, not with the part of one that still fitted.
TEST(RealFaults, FullFileSystemKeepsEveryWholeRowThatFitted) {
  ScratchFolder dir;
  const std::string mount_point = dir.Path("small");
  std::filesystem::create_directory(mount_point);
  // Room for two and a half buffers of rows.
  const std::size_t room = 5 * OutputFile::kBufferSize / 2;
  const std::string options = "size=" + std::to_string(room);
  if (::mount("tessellog-test", mount_point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  }
  const Bytes log = MakeLog(2 * room / kRowSize, 4);  // twice the room in rows
  WriteFile(dir.Path("log.bin"), log);
  const std::string out = mount_point + "/out.txt";
  ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), out);
  const int descriptors = OpenDescriptorCount();
  const RunResult r = RunConvert(settings);
  EXPECT_EQ(r.error, "I/O-Fehler " + std::to_string(ENOSPC));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFile(dir.Path("log.bin")), std::string(log.begin(), log.end()));
  settings.Outfile = dir.Path("full.txt");
  const std::string full = RunConvert(settings).output;
  // The file system's last block and the row cut off in it may stay empty.
  EXPECT_GE(r.output.size(), room - 4096 - RowFormatter::kMaxRowSize);
  EXPECT_LE(r.output.size(), room);
  EXPECT_SAME_TABLE(full.substr(0, r.output.size()), r.output) << "not the table's start";
  EXPECT_SAME_TABLE(FirstLines(full, LineCount(r.output)), r.output)
      << "the last row is torn: " << r.output.substr(r.output.rfind('\n') + 1);
  ::umount2(mount_point.c_str(), MNT_DETACH);
}

// A limit on the size of the files the process writes (ulimit -f): the run
// is not ended by the system's signal but fails like any other write, with
// every whole row that fits under the limit, wherever the limit falls.
TEST(RealFaults, FileSizeLimitKeepsEveryWholeRowUnderIt) {
  platform::PrepareProcess();  // as each program's entry does
  ScratchFolder dir;
  // Rows for four buffers and more.
  const Bytes log = MakeLog(5 * OutputFile::kBufferSize / kRowSize, 4);
  WriteFile(dir.Path("log.bin"), log);
  ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("full.txt"));
  const std::string full = RunConvert(settings).output;
  const std::size_t header = full.find('\n') + 1;
  const std::size_t second_row_end = full.find('\n', full.find('\n', header) + 1) + 1;
  const std::size_t buffer = OutputFile::kBufferSize;
  const std::size_t limits[] = {
      1,                   // inside the header: nothing is left
      header - 1,          // the header's CR reached the file, not its LF
      header,              // the header alone
      second_row_end - 1,  // one row, the next torn
      second_row_end,      // exactly two rows
      buffer - 1,          // within the first buffer
      buffer,              // the first buffer, to its end
      buffer + 1,          // one byte of the second buffer
      3 * buffer + 777,    // deep into the fourth
  };
  settings.Outfile = dir.Path("out.txt");
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  for (const std::size_t limit : limits) {
    ASSERT_LT(limit, full.size());
    std::filesystem::remove(settings.Outfile);
    const int descriptors = OpenDescriptorCount();
    rlimit limited = previous;
    limited.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const RunResult r = RunConvert(settings);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
    EXPECT_EQ(r.error, "I/O-Fehler " + std::to_string(EFBIG)) << limit;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << limit;
    // The most lines that fit under the limit, and not one byte more.
    const std::size_t last_line_end = full.rfind('\n', limit - 1);
    const std::string expected =
        last_line_end == std::string::npos ? "" : full.substr(0, last_line_end + 1);
    EXPECT_SAME_TABLE(expected, r.output)
        << "limit " << limit << ": " << r.output.size() << " bytes, expected " << expected.size();
  }
}

// A table handed over as an appending handle (a shell's >> on standard
// output) keeps what its file held before: a failed write cuts the torn row
// only, never into the earlier content.
TEST(RealFaults, FailedWriteToAnAppendingHandleKeepsWhatTheFileHeld) {
  platform::PrepareProcess();
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), MakeLog(30000, 4));
  ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("full.txt"));
  const std::string full = RunConvert(settings).output;
  const std::string before = "earlier table\r\n";
  const std::string out = dir.Path("out.txt");
  WriteFile(out, Bytes(before.begin(), before.end()));
  const int table = ::open(out.c_str(), O_WRONLY | O_APPEND);
  ASSERT_NE(table, -1);
  const std::size_t limit = before.size() + OutputFile::kBufferSize + 1;
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = limit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  RecordingReporter reporter;
  std::string error;
  try {
    Convert(settings, reporter, platform::SystemFiles(), platform::File(), platform::File(table));
  } catch (const Error& e) {
    error = e.what();
  }
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &previous), 0);
  EXPECT_EQ(error, "I/O-Fehler " + std::to_string(EFBIG));
  const std::size_t rows_end = full.rfind('\n', limit - before.size() - 1) + 1;
  EXPECT_SAME_TABLE(before + full.substr(0, rows_end), ReadFile(out))
      << ReadFile(out).size() << " bytes, expected " << before.size() + rows_end;
}

// Room set aside for the table ahead of its writes is given back when the
// file is released, whether the run ends well or fails: nothing stays
// allocated past the table's end. A handed-over file is never given room,
// as what lies past its end may be another writer's. Room refused (a full
// disk) is no failure: the writes go on as they would have.
TEST(RealFaults, RoomSetAsideForTheTableIsGivenBack) {
  ScratchFolder dir;
  struct statfs volume {};
  ASSERT_EQ(::statfs(dir.Path("").c_str(), &volume), 0);
  if (volume.f_type != EXT4_SUPER_MAGIC) GTEST_SKIP() << "room is set aside on ext4 only";
  // Rows for more than one step of room.
  WriteFile(dir.Path("log.bin"), MakeLog(12 * OutputFile::kBufferSize / kRowSize, 4));
  const ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("out.txt"));
  // A read after more than 10 MiB of rows, more than one step of room: with
  // the log's buffer at 64 KiB the 20th, at 256 KiB the 6th.
  const int late_read =
      static_cast<int>(10 * OutputFile::kBufferSize / (LogReader::kBufferSize / 4 * kRowSize)) + 2;
  const struct {
    const char* name;
    FileOp failing;
    int nth;  // 0: none fails
    bool handed_over;
    int reservations;  // at least
  } cases[] = {
      {"complete", FileOp::kRead, 0, false, 2},
      {"a late read fails", FileOp::kRead, late_read, false, 2},
      {"room refused", FileOp::kReserve, 1, false, 0},
      {"handed over", FileOp::kRead, 0, true, 0},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(settings.Outfile);
    testing::FaultyFiles files;
    files.Inject(c.failing, c.nth, c.failing == FileOp::kRead ? testing::kDiskError : ENOSPC);
    RecordingReporter reporter;
    std::string error;
    try {
      if (c.handed_over) {
        const int table = ::open(settings.Outfile.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_NE(table, -1);
        Convert(settings, reporter, files, platform::File(), platform::File(table, files));
      } else {
        Convert(settings, reporter, files);
      }
    } catch (const Error& e) {
      error = e.what();
    }
    const bool read_failed = c.failing == FileOp::kRead && c.nth != 0;
    EXPECT_EQ(error, read_failed ? testing::kDiskErrorMessage : "") << c.name;
    if (c.reservations == 0) {
      EXPECT_EQ(files.Reservations(), 0) << c.name;
    } else {
      EXPECT_GE(files.Reservations(), c.reservations) << c.name;
    }
    struct stat table {};
    ASSERT_EQ(::stat(settings.Outfile.c_str(), &table), 0);
    const auto size = static_cast<std::uint64_t>(table.st_size);
    ASSERT_GT(size, 9 * OutputFile::kBufferSize) << c.name;
    // Whole blocks of the file system, and a few for its own bookkeeping.
    const auto block = static_cast<std::uint64_t>(table.st_blksize);
    EXPECT_LE(static_cast<std::uint64_t>(table.st_blocks) * 512, (size / block + 17) * block)
        << c.name;
  }
}

// Room that an earlier run set aside and never gave back (it was killed
// before its first write, or after a write, with room past the end) is
// given back by the next run that writes the table, also by a short one
// that sets nothing aside itself, and also when that run fails.
TEST(RealFaults, RoomLeftPastTheEndByAnEarlierRunIsGivenBack) {
  ScratchFolder dir;
  constexpr std::uint64_t kLeftRoom = 8 * OutputFile::kBufferSize;
  WriteFile(dir.Path("log.bin"), MakeLog(100, 4));
  const ConvertSettings settings = DefaultSettings(dir.Path("log.bin"), dir.Path("out.txt"));
  const struct {
    const char* name;
    std::size_t left_size;  // of the table that the earlier run left
    int failing_read;       // 0: the run ends well
  } cases[] = {
      {"an empty table", 0, 0},
      {"a table with rows", 3000, 0},
      {"an empty table, a run that fails", 0, 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(settings.Outfile);
    WriteFile(settings.Outfile, std::string(c.left_size, 'x'));
    {
      const int left = ::open(settings.Outfile.c_str(), O_WRONLY);
      ASSERT_NE(left, -1);
      const int reserved = ::fallocate(left, FALLOC_FL_KEEP_SIZE, 0, kLeftRoom);
      ::close(left);
      if (reserved != 0) GTEST_SKIP() << "no room can be set aside here: " << std::strerror(errno);
    }
    testing::FaultyFiles files;
    files.Inject(FileOp::kRead, c.failing_read, testing::kDiskError);
    RecordingReporter reporter;
    try {
      Convert(settings, reporter, files);
    } catch (const Error&) {
      EXPECT_NE(c.failing_read, 0) << c.name;
    }
    struct stat table {};
    ASSERT_EQ(::stat(settings.Outfile.c_str(), &table), 0);
    const auto size = static_cast<std::uint64_t>(table.st_size);
    ASSERT_LT(size, OutputFile::kBufferSize) << c.name;
    const auto block = static_cast<std::uint64_t>(table.st_blksize);
    EXPECT_LE(static_cast<std::uint64_t>(table.st_blocks) * 512, (size / block + 17) * block)
        << c.name << ": " << size << " bytes";
  }
}

// The output names the log itself by another spelling or link: refused
// before anything is emptied, the log unchanged.
TEST(RealFaults, OutputThatIsTheLogByAnyNameIsRefused) {
  ScratchFolder dir;
  const Bytes log = MakeLog(50, 4);
  const std::string log_path = dir.Path("log.bin");
  WriteFile(log_path, log);
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_symlink(log_path, dir.Path("link.txt"));
  std::filesystem::create_symlink(dir.Path("link.txt"), dir.Path("link-to-link.txt"));
  std::filesystem::create_directory_symlink(dir.Path("."), dir.Path("sub/up"));
  std::filesystem::create_hard_link(log_path, dir.Path("sub/hard.txt"));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path("sub"));
  const std::string outs[] = {"../log.bin", "up/log.bin", "hard.txt",
                              "./../sub/../link-to-link.txt", dir.Path("link.txt")};
  for (const std::string& out : outs) {
    const int descriptors = OpenDescriptorCount();
    const RunResult r = RunConvert(DefaultSettings("../log.bin", out));
    EXPECT_EQ(r.events, kOutputFailure) << out;
    EXPECT_EQ(r.error, "") << out;
    EXPECT_EQ(OpenDescriptorCount(), descriptors) << out;
    EXPECT_EQ(ReadFile(log_path), std::string(log.begin(), log.end())) << out;
  }
  // The same names the other way round: the log through a link, the
  // output by its plain name.
  const RunResult r = RunConvert(DefaultSettings("hard.txt", "../log.bin"));
  EXPECT_EQ(r.events, kOutputFailure);
  EXPECT_EQ(ReadFile(log_path), std::string(log.begin(), log.end()));
  std::filesystem::current_path(previous);
}

// What an account without rights meets. Root may read and write anything,
// so as root each case runs in a child process that has become "nobody".
class WithoutRights : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir_.Path(""), std::filesystem::perms::all);
    log_ = MakeLog(30, 4);
    WriteFile(dir_.Path("log.bin"), log_);
    ::chmod(dir_.Path("log.bin").c_str(), 0644);
  }

  void TearDown() override {
    // Give everything back to the owner, so that the folder can go.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path(""))) {
      ::chmod(entry.path().c_str(), 0700);
    }
  }

  // Runs the conversion as an account without special rights and returns
  // its events and error, one per line. "<skip>" when root cannot become
  // such an account here.
  std::string RunUnprivileged(const ConvertSettings& settings) {
    const auto run = [&] { return Describe(RunConvert(settings)); };
    if (::geteuid() != 0) return run();
    return ReportAsNobody(run).value_or("<skip>");
  }

  static std::string Describe(const RunResult& r) {
    std::string text;
    for (const std::string& event : r.events) text += event + "\n";
    return text + "error: " + r.error + "\n";
  }

  ScratchFolder dir_;
  Bytes log_;
};

TEST_F(WithoutRights, OutputFolderWithoutWritePermissionIsTheOutputFailure) {
  std::filesystem::create_directory(dir_.Path("locked"));
  ::chmod(dir_.Path("locked").c_str(), 0555);
  WriteFile(dir_.Path("read-only.txt"), {'x'});
  ::chmod(dir_.Path("read-only.txt").c_str(), 0444);
  const std::string expected =
      "status: Ein Fehler ist aufgetreten.\n"
      "error: Ausgabedatei kann nicht erstellt werden!\nerror: \n";
  for (const std::string& out : {dir_.Path("locked/out.txt"), dir_.Path("read-only.txt")}) {
    const std::string result = RunUnprivileged(DefaultSettings(dir_.Path("log.bin"), out));
    if (result == "<skip>") GTEST_SKIP() << "cannot run as an account without rights";
    EXPECT_EQ(result, expected) << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("locked/out.txt")));
  EXPECT_EQ(ReadFile(dir_.Path("read-only.txt")), "x");
  EXPECT_EQ(ReadFile(dir_.Path("log.bin")), std::string(log_.begin(), log_.end()));
}

TEST_F(WithoutRights, UnreadableLogIsTheLogFailure) {
  ::chmod(dir_.Path("log.bin").c_str(), 0200);
  std::filesystem::create_directory(dir_.Path("closed"));
  WriteFile(dir_.Path("closed/log.bin"), log_);
  ::chmod(dir_.Path("closed").c_str(), 0);  // no one but root may enter
  const std::string expected =
      "status: Ein Fehler ist aufgetreten.\n"
      "error: Logdatei kann nicht geöffnet werden!\nerror: \n";
  for (const std::string& in : {dir_.Path("log.bin"), dir_.Path("closed/log.bin")}) {
    const std::string result = RunUnprivileged(DefaultSettings(in, dir_.Path("out.txt")));
    if (result == "<skip>") GTEST_SKIP() << "cannot run as an account without rights";
    EXPECT_EQ(result, expected) << in;
    EXPECT_FALSE(std::filesystem::exists(dir_.Path("out.txt"))) << in;
  }
}

#endif

}  // namespace
}  // namespace tessellog
