// The table's file written with and without the writer thread: the same
// bytes by the same writes, and the same end after a failed write.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "engine/io_failure.h"
#include "engine/output_file.h"
#include "test_support/file_contents.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using testing::ReadFile;
using testing::ScratchFolder;

// The system's files, as the writer thread may use them, with the threads
// that read them noted.
class ThreadedFiles : public platform::ForwardingFileSystem {
 public:
  ThreadedFiles() : ForwardingFileSystem(platform::SystemFiles()) {}

  bool TakesWritesFromAnotherThread() const override { return true; }
  bool TakesReadsFromAnotherThread() const override { return true; }

  int Read(platform::FileHandle handle, void* buffer, std::size_t size, std::size_t& got) override {
    {
      std::lock_guard lock(readers_mutex_);
      readers_.insert(std::this_thread::get_id());
    }
    return target().Read(handle, buffer, size, got);
  }
  std::set<std::thread::id> Readers() {
    std::lock_guard lock(readers_mutex_);
    return readers_;
  }

 private:
  std::mutex readers_mutex_;
  std::set<std::thread::id> readers_;
};

// With the writes counted and the chosen one taking only `taken` bytes
// before it fails as a full disk does.
class FullAtWrite final : public ThreadedFiles {
 public:
  FullAtWrite(int failing_write, std::size_t taken) : failing_(failing_write), taken_(taken) {}

  int Write(platform::FileHandle handle, const void* data, std::size_t size,
            std::size_t& written) override {
    std::lock_guard lock(mutex_);
    if (++writes_ != failing_) return target().Write(handle, data, size, written);
    target().Write(handle, data, std::min(size, taken_), written);
    return ENOSPC;
  }
  int Writes() {
    std::lock_guard lock(mutex_);
    return writes_;
  }

 private:
  std::mutex mutex_;
  const int failing_;
  const std::size_t taken_;
  int writes_ = 0;
};

// What a run saw: the error number it was stopped by (0 for none), the
// file's bytes and the writes made.
struct Outcome {
  int error = 0;
  std::string file;
  int writes = 0;
  bool operator==(const Outcome&) const = default;
};

// Lines of many lengths, over four and a half buffers in all.
std::string Lines() {
  std::string text;
  for (int i = 0; text.size() < 9 * OutputFile::kBufferSize / 2; ++i) {
    text += "row " + std::to_string(i) + "\t" + std::string(i % 97, 'x') + "\r\n";
  }
  return text;
}

Outcome Write(const std::string& name, OutputFile::Overlap overlap, int failing_write,
              std::size_t taken) {
  static const std::string lines = Lines();
  FullAtWrite files(failing_write, taken);
  Outcome outcome;
  OutputFile table;
  table.SetOverlap(overlap);
  EXPECT_EQ(table.Create(name, platform::kNoFile, files), 0);
  try {
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at) + 1;
      table.Append(std::string_view(lines).substr(at, end - at));
      at = end;
    }
    table.Close();
  } catch (const IoFailure& failure) {
    outcome.error = failure.ErrorNumber();
    table.Abandon();
  }
  outcome.file = ReadFile(name);
  outcome.writes = files.Writes();
  return outcome;
}

TEST(OutputFileTest, TheWriterThreadWritesWhatTheCallersThreadWould) {
  ScratchFolder dir;
  struct Case {
    int failing_write;  // 0: none fails
    std::size_t taken;  // of the failing write's bytes
  };
  const Case cases[] = {{0, 0}, {1, 0}, {2, OutputFile::kBufferSize / 2 + 7}, {3, 0}, {5, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "write " << c.failing_write << " fails");
    const Outcome direct =
        Write(dir.Path("direct.txt"), OutputFile::Overlap::kNever, c.failing_write, c.taken);
    const Outcome threaded =
        Write(dir.Path("threaded.txt"), OutputFile::Overlap::kAlways, c.failing_write, c.taken);
    // Handed over and written here by turns, as the pace may choose.
    const Outcome mixed =
        Write(dir.Path("mixed.txt"), OutputFile::Overlap::kAlternate, c.failing_write, c.taken);
    EXPECT_EQ(direct.error, c.failing_write == 0 ? 0 : ENOSPC);
    if (c.failing_write == 0) {
      EXPECT_EQ(direct.file, Lines());
    }
    // Only whole lines, and only what came before the failure.
    EXPECT_TRUE(direct.file.empty() || direct.file.back() == '\n');
    EXPECT_EQ(Lines().compare(0, direct.file.size(), direct.file), 0);
    EXPECT_EQ(threaded.error, direct.error);
    EXPECT_EQ(threaded.writes, direct.writes);
    EXPECT_EQ(threaded.file.size(), direct.file.size());
    EXPECT_TRUE(threaded.file == direct.file);
    EXPECT_EQ(mixed.error, direct.error);
    EXPECT_EQ(mixed.writes, direct.writes);
    EXPECT_TRUE(mixed.file == direct.file);
  }
}

TEST(OutputFileTest, OneWriterServesTheFilesOneAfterAnother) {
  // A failure of one file is not the next one's.
  ScratchFolder dir;
  std::string line(1000, 'x');
  line.back() = '\n';
  std::string text;
  while (text.size() < 5 * OutputFile::kBufferSize / 2) text += line;
  FullAtWrite files(2, 0);
  OutputFile table;
  table.SetOverlap(OutputFile::Overlap::kAlways);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    const std::string name = dir.Path("table" + std::to_string(run) + ".txt");
    ASSERT_EQ(table.Create(name, platform::kNoFile, files), 0);
    int error = 0;
    try {
      for (std::size_t at = 0; at < text.size(); at += 1000) {
        table.Append(std::string_view(text).substr(at, 1000));
      }
      table.Close();
    } catch (const IoFailure& failure) {
      error = failure.ErrorNumber();
      table.Abandon();
    }
    EXPECT_EQ(error, run == 0 ? ENOSPC : 0);
    // The first buffer's whole lines, or all of them.
    EXPECT_EQ(ReadFile(name),
              run == 0 ? text.substr(0, OutputFile::kBufferSize / 1000 * 1000) : text);
  }
}

TEST(OutputFileTest, TheWriterThreadReadsALogBetweenItsWrites) {
  // A run's shape: a row written for each record taken. Once the table's
  // first buffer is handed over, the log's reads go to the writer thread;
  // the records, and so the table, are those the caller's reads would give.
  ScratchFolder dir;
  std::string log(5 * (3 * LogReader::kBufferSize / 5 + 1000), '\0');
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<char>(i * 13 + i / 7);
  testing::WriteFile(dir.Path("log.bin"), log);
  std::string expected;
  const auto row = [](const unsigned char* record) {
    std::string text;
    for (int b = 0; b < 5; ++b) text += std::to_string(record[b]) + "\t";
    return text + "\r\n";
  };
  for (std::size_t at = 0; at < log.size(); at += 5) {
    expected += row(reinterpret_cast<const unsigned char*>(log.data() + at));
  }

  FullAtWrite files(0, 0);
  OutputFile table;
  table.SetOverlap(OutputFile::Overlap::kAlways);
  ASSERT_EQ(table.Create(dir.Path("table.txt"), platform::kNoFile, files), 0);
  LogReader reader;
  reader.SetLane(&table);
  ASSERT_EQ(reader.Open(dir.Path("log.bin"), 5, files), 0);
  while (!reader.AtEnd()) table.Append(row(reader.TakeRecord()));
  EXPECT_TRUE(table.ReadsNow());
  reader.Close();
  table.Close();
  EXPECT_TRUE(ReadFile(dir.Path("table.txt")) == expected);
  EXPECT_EQ(files.Readers().size(), 2u) << "the caller's thread and the writer's";
}

// With every write held until the gate opens; the gate opens by itself
// after a while, so that a caller that waits for a held write fails its
// test instead of hanging it.
class GatedWrites final : public ThreadedFiles {
 public:
  int Write(platform::FileHandle handle, const void* data, std::size_t size,
            std::size_t& written) override {
    {
      std::unique_lock lock(mutex_);
      ++held_;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
      open_ = true;
    }
    return target().Write(handle, data, size, written);
  }

  void WaitForHeldWrite() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ > 0; });
  }
  // Whether the gate was still closed; opens it.
  bool Open() {
    std::lock_guard lock(mutex_);
    const bool was_closed = !open_;
    open_ = true;
    changed_.notify_all();
    return was_closed;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool open_ = false;
};

TEST(OutputFileTest, AReadTheWriterThreadHasNotBegunIsMadeByTheCaller) {
  // The thread is held in a write: the caller does not wait for it, but
  // makes the read itself, with the outcome the thread would give.
  ScratchFolder dir;
  const std::string log = "0123456789abcdef";
  testing::WriteFile(dir.Path("log.bin"), log);
  GatedWrites files;
  OutputFile table;
  table.SetOverlap(OutputFile::Overlap::kAlways);
  ASSERT_EQ(table.Create(dir.Path("table.txt"), platform::kNoFile, files), 0);
  const std::string rows(OutputFile::kBufferSize + 10, 'x');
  table.Append(std::string_view(rows).substr(0, OutputFile::kBufferSize));
  table.Append(std::string_view(rows).substr(OutputFile::kBufferSize));  // hands the first over
  files.WaitForHeldWrite();
  ASSERT_TRUE(table.ReadsNow());

  platform::FileHandle handle = platform::kNoFile;
  ASSERT_EQ(files.OpenForReading(dir.Path("log.bin"), handle), 0);
  platform::File file(handle, files);
  char bytes[32] = {};
  table.StartRead(file, bytes, sizeof bytes);
  std::size_t got = 0;
  EXPECT_EQ(table.FinishRead(got), 0);
  EXPECT_TRUE(files.Open()) << "the read waited for the held write";
  EXPECT_EQ(std::string(bytes, got), log);
  EXPECT_EQ(files.Readers(), std::set<std::thread::id>{std::this_thread::get_id()});
  table.Close();
  EXPECT_EQ(ReadFile(dir.Path("table.txt")), rows);
}

}  // namespace
}  // namespace tessellog
