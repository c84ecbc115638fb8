/*
 * Checks that log records decode and encode byte for byte, and that a reader hands them out in
 * order and stops in the expected way at the end of the log, at a cut record or at a failing read.
 * Small helpers take one record per call from an open reader, so the order of the calls decides
 * which record is seen. The lane test reads each log twice, directly and through a lane that reads
 * on another thread, and compares the bytes, the ending and the read sizes. Failed opens and the
 * failure texts come last.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io_failure.h"
#include "engine/log_reader.h"
#include "test_support/faulty_files.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using testing::Bytes;
using testing::ScratchFolder;
using testing::WriteFile;

struct DecodeCase {
  Bytes bytes;
  LogRecord record;
  bool end_marker;
};

TEST(LogRecordDecoding, DecodesBothSizesAndTheEndMarker) {
  // The first byte holds the first field in its low six bits and the top two bits of Shock: 197 is
  // 3 * 64 + 5, so the field is 5 and Shock is 3 * 256 + 16 = 784. Five-byte records have a low
  // byte first 16-bit third field: 64 + 11 * 256 = 2880.
  const DecodeCase cases[] = {
      {{197, 16, 40, 90}, {5, 784, 40, 90}, false},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, false},
      {{0x7F, 0x01, 0x80, 0xFE}, {63, 0x101, 0x80, 254}, false},
      {{255, 255, 255, 255}, {63, 1023, 255, 255}, true},
      {{255, 255, 254, 255}, {63, 1023, 254, 255}, false},
      {{0, 0, 64, 11, 7}, {0, 0, 2880, 7}, false},
      {{255, 255, 255, 0, 255}, {63, 1023, 255, 255}, true},  // high byte not looked at
      {{255, 255, 255, 255, 0}, {63, 1023, 65535, 0}, false},
      {{0xBF, 255, 255, 255, 255}, {63, 767, 65535, 255}, false},
  };
  for (const DecodeCase& c : cases) {
    const LogRecord r = DecodeRecord(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r, c.record) << "size " << c.bytes.size() << " first byte " << int(c.bytes[0]);
    // The record size is a template argument of RecordKey, so the size known only at run time has
    // to pick the instance here.
    const std::uint32_t key =
        c.bytes.size() == 5 ? RecordKey<5>(c.bytes.data()) : RecordKey<4>(c.bytes.data());
    EXPECT_EQ(IsEndMarkerKey(key), c.end_marker) << "first byte " << int(c.bytes[0]);
    EXPECT_EQ(DecodeShock(c.bytes.data()), c.record.Shock);
    // And back to the same bytes.
    Bytes encoded(c.bytes.size());
    // Encoding must keep even the high byte that the end marker test ignores: a third field of 255
    // gives back 255, 0 and not 255, 255.
    EncodeRecord(r, c.bytes.size(), encoded.data());
    EXPECT_EQ(encoded, c.bytes) << "size " << c.bytes.size() << " first byte " << int(c.bytes[0]);
  }
}

LogRecord ReadRecord(LogReader& reader, std::size_t record_size) {
  return DecodeRecord(reader.TakeRecord(), record_size);
}

// Moves on by a whole record but decodes only Shock, which lies in the first two bytes for both
// record sizes, so no size is needed.
std::uint16_t SkipRecord(LogReader& reader) {
  return DecodeShock(reader.TakeRecord());
}

// Tries to take a record: 1 means it met the end of file, 0 another failure, and -1 that a record
// was there and is now consumed.
int EndOfFileAt(LogReader& reader) {
  try {
    reader.TakeRecord();
  } catch (const IoFailure& f) {
    return f.IsEndOfFile() ? 1 : 0;
  }
  return -1;
}

TEST(LogReader, EmptyFileOpensAndFirstReadIsEndOfFile) {
  ScratchFolder dir;
  WriteFile(dir.Path("empty.bin"), "");
  LogReader reader;
  ASSERT_EQ(reader.Open(dir.Path("empty.bin"), 4), 0);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(EndOfFileAt(reader), 1);
  EXPECT_EQ(EndOfFileAt(reader), 1);  // and stays failed
}

TEST(LogReader, RecordCutByTheEndOfFileIsEndOfFile) {
  ScratchFolder dir;
  WriteFile(dir.Path("six.bin"), {197, 16, 40, 90, 1, 2});
  LogReader reader;
  ASSERT_EQ(reader.Open(dir.Path("six.bin"), 4), 0);
  EXPECT_FALSE(reader.AtEnd());
  // Six bytes hold one whole record; the two left over keep AtEnd() false, and only the next take
  // reports the end of file.
  EXPECT_EQ(ReadRecord(reader, 4), (LogRecord{5, 784, 40, 90}));
  EXPECT_FALSE(reader.AtEnd());  // two bytes are left
  EXPECT_EQ(EndOfFileAt(reader), 1);
}

TEST(LogReader, SkipRecordReturnsTheShockAndConsumesEndMarkers) {
  ScratchFolder dir;
  WriteFile(dir.Path("log.bin"), {197, 16, 40, 90, 255, 255, 255, 255, 1, 2, 3, 4});
  LogReader reader;
  ASSERT_EQ(reader.Open(dir.Path("log.bin"), 4), 0);
  EXPECT_EQ(SkipRecord(reader), 784);
  // The reader does not stop at an end marker: its Shock is 3 * 256 + 255 = 1023, and the record
  // behind it is still read.
  EXPECT_EQ(SkipRecord(reader), 1023);
  EXPECT_EQ(ReadRecord(reader, 4), (LogRecord{1, 2, 3, 4}));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_NO_THROW(reader.Close());
  EXPECT_FALSE(reader.IsOpen());
}

TEST(LogReader, RecordsAcrossBufferRefillsDecodeInOrder) {
  // More than one buffer of 5-byte records, whose size does not divide the
  // buffer, so records straddle refills.
  const std::size_t count = LogReader::kBufferSize / 5 * 2 + 7;
  Bytes bytes;
  for (std::size_t i = 0; i < count; ++i) {
    // Each byte grows by 7 from one record to the next, so the pattern repeats only after 256
    // records, and a record lost or read twice at a refill shows up as a mismatch.
    for (std::size_t b = 0; b < 5; ++b) bytes.push_back(static_cast<std::uint8_t>(i * 7 + b * 31));
  }
  ScratchFolder dir;
  WriteFile(dir.Path("big.bin"), bytes);
  LogReader reader;
  ASSERT_EQ(reader.Open(dir.Path("big.bin"), 5), 0);
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_FALSE(reader.AtEnd()) << i;
    // Every third record is decoded in full and the others only for their Shock. Just one of the
    // two helpers runs per pass, so the reader stays in step with i.
    const LogRecord r = i % 3 == 0 ? ReadRecord(reader, 5) : LogRecord{};
    if (i % 3 != 0) {
      ASSERT_EQ(SkipRecord(reader), DecodeShock(&bytes[i * 5])) << i;
    } else {
      ASSERT_EQ(r, DecodeRecord(&bytes[i * 5], 5)) << i;
    }
  }
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(EndOfFileAt(reader), 1);
}

#ifndef _WIN32  // a pipe by its name under /proc
TEST(LogReader, PipeIsReadToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const unsigned char bytes[] = {197, 16, 40, 90, 1, 2, 3, 4, 5, 6, 7, 8};
  // All twelve bytes are in the pipe before it is read, and the write end is closed before the
  // reader opens it, so the reader finds an end instead of waiting for more.
  ASSERT_EQ(::write(fds[1], bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
  ::close(fds[1]);
  LogReader reader;
  // The name under /proc stands for the open descriptor, so fds[0] may be closed only after the
  // reader has opened the pipe for itself.
  ASSERT_EQ(reader.Open("/proc/self/fd/" + std::to_string(fds[0]), 4), 0);
  ::close(fds[0]);
  int records = 0;
  do {
    ReadRecord(reader, 4);
    ++records;
  } while (!reader.AtEnd());
  EXPECT_EQ(records, 3);
}
#endif

// A lane as the table's writer thread is one: each read made on another
// thread.
class ThreadLane final : public ReadLane {
 public:
  bool ReadsNow() const override { return true; }
  void StartRead(platform::File& file, void* buffer, std::size_t size) override {
    // The file and the buffer must stay valid until FinishRead(). Only one read may be under way,
    // because assigning to a std::thread that is not yet joined ends the process.
    thread_ = std::thread([this, &file, buffer, size] { error_ = file.Read(buffer, size, got_); });
  }
  int FinishRead(std::size_t& got) override {
    // The join comes first: got_ and error_ are written by the other thread and may be read only
    // once it has finished.
    thread_.join();
    got = got_;
    return error_;
  }

 private:
  std::thread thread_;
  std::size_t got_ = 0;
  int error_ = 0;
};

// Files with the chosen read failing, whose reads may come from another
// thread (one at a time, as a lane makes them), each read's size recorded.
class RecordedReads final : public platform::ForwardingFileSystem {
 public:
  explicit RecordedReads(int failing_read) : ForwardingFileSystem(faulty_) {
    // Zero means that no read fails; any other number picks the read that fails with EIO.
    if (failing_read > 0) faulty_.Inject(testing::FaultyFiles::Op::kRead, failing_read, EIO);
  }
  bool TakesReadsFromAnotherThread() const override { return true; }
  int Read(platform::FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override {
    std::lock_guard lock(mutex_);
    // Noted before the read is made, so a failing read is counted too, with the size asked for
    // rather than the size got.
    sizes.push_back(size);
    return target().Read(handle, buffer, size, got);
  }
  std::vector<std::size_t> sizes;

 private:
  testing::FaultyFiles faulty_;
  std::mutex mutex_;
};

// Every record's bytes a reader takes, and how it stopped.
std::string TakeAll(LogReader& reader, std::size_t record_size) {
  // The ending is appended to the record bytes, so comparing two results compares the data and the
  // way of stopping at once.
  std::string taken;
  try {
    while (!reader.AtEnd()) {
      taken.append(reinterpret_cast<const char*>(reader.TakeRecord()), record_size);
    }
    taken += "|at end";
  } catch (const IoFailure& failure) {
    taken +=
        failure.IsEndOfFile() ? "|end of file" : "|failed " + std::to_string(failure.ErrorNumber());
  }
  return taken;
}

TEST(LogReader, ReadAheadThroughALaneTakesWhatDirectReadsTake) {
  // The same records, the same end and the same failure, by reads of the
  // same sizes; a log taken to its end without a read that finds it leaves
  // the lane one read more, made ahead and not wanted.
  constexpr std::size_t kBuffer = LogReader::kBufferSize;
  struct Case {
    std::size_t record_size;
    std::size_t size;
    int failing_read;  // 0 for none
  };
  const Case cases[] = {
      {4, 3 * kBuffer, 0},     {5, 3 * kBuffer, 0}, {5, 3 * kBuffer + 3, 0},
      {4, 2 * kBuffer + 2, 0}, {4, 6, 0},           {5, 2 * kBuffer, 2},
      {5, 4 * kBuffer + 1, 4}, {4, 3 * kBuffer, 1}, {4, 3 * kBuffer, 4},
  };
  ScratchFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.record_size) + "-byte records, " + std::to_string(c.size) +
                 " bytes, failing read " + std::to_string(c.failing_read));
    std::string bytes(c.size, '\0');
    // i / 5 breaks the 256-byte period of i * 7: byte 0 is 0, while byte 256 is 1792 + 51, which
    // is 51 modulo 256.
    for (std::size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 5);
    WriteFile(dir.Path("log.bin"), bytes);

    // Each reader gets its own files, so that the failing read is counted from that reader's first
    // one and the sizes are not mixed.
    RecordedReads direct_files(c.failing_read);
    LogReader direct;
    ASSERT_EQ(direct.Open(dir.Path("log.bin"), c.record_size, direct_files), 0);
    const std::string expected = TakeAll(direct, c.record_size);

    RecordedReads lane_files(c.failing_read);
    ThreadLane lane;
    LogReader ahead;
    ahead.SetLane(&lane);
    ASSERT_EQ(ahead.Open(dir.Path("log.bin"), c.record_size, lane_files), 0);
    EXPECT_TRUE(TakeAll(ahead, c.record_size) == expected);
    ahead.CloseQuietly();

    // The sizes are copied without the mutex, so no read may still be running on the lane's
    // thread; the reader is closed before this.
    std::vector<std::size_t> made = lane_files.sizes;
    // Only a log that ended with "|at end" has the unwanted extra read. After an end of file or a
    // failure, the last read is the one that found it, and it must match the direct reader's.
    if (expected.ends_with("|at end") && !made.empty()) made.pop_back();
    EXPECT_EQ(made, direct_files.sizes);
  }
}

TEST(LogReader, OpenFailsForEmptyNameMissingFileAndDirectory) {
  ScratchFolder dir;
  LogReader reader;
  // For the empty name and the folder itself any error will do; only the missing file must give a
  // particular number.
  EXPECT_NE(reader.Open("", 4), 0);
  EXPECT_EQ(reader.Open(dir.Path("missing.bin"), 4), ENOENT);
  EXPECT_NE(reader.Open(dir.Path(""), 4), 0);
  EXPECT_FALSE(reader.IsOpen());
}

TEST(IoMessage, MapsFailuresByMeaning) {
  EXPECT_EQ(IoMessage(IoFailure::EndOfFile()), "Lesen nach Dateiende (EOF)");
  // Each listed error number must give exactly its paired text, while the end of file, which is no
  // system error, has its own text above.
  for (const auto& [error_number, message] : testing::kSystemErrors) {
    EXPECT_EQ(IoMessage(IoFailure::System(error_number)), message) << error_number;
  }
}

}  // namespace
}  // namespace tessellog
