// Opening the log and the output: a file that another run is writing, or
// reading as its log, is refused rather than shared; and no open waits for
// another process, while pipes that are really being fed convert as usual.
// Windows' named pipes are tested in platform_file_win32_test.cc.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/file.h"
#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/recording_reporter.h"
#include "test_support/same_table.h"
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
using testing::RunConvert;
using testing::RunResult;
using testing::ScratchFolder;
using testing::WriteFile;

// A run that waits for the other end of a FIFO would hang the test; the
// alarm ends the process instead, which fails the test. (Windows has no
// FIFOs, and no open there waits for a pipe's other end.)
class Watchdog {
 public:
#ifndef _WIN32
  Watchdog() {
    ::alarm(30);
  }
  ~Watchdog() {
    ::alarm(0);
  }
#endif
};

Bytes MakeLog(int records) {
  Bytes log;
  for (int i = 0; i < records; ++i) {
    const Bytes r = Record4(i % 64, i % 97 == 0 ? 300 : 0, i % 251, i % 200);
    log.insert(log.end(), r.begin(), r.end());
  }
  return log;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class OpenRules : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = MakeLog(8000);
    WriteFile(LogPath(), log_);
    ConvertSettings settings = DefaultSettings(LogPath(), dir_.Path("expected.txt"));
    const RunResult r = RunConvert(settings);
    ASSERT_EQ(r.error, "");
    table_ = r.output;
    descriptors_ = OpenDescriptorCount();
  }
  void TearDown() override {
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << "a file was left open";
  }
  std::string LogPath() const { return dir_.Path("log.bin"); }

  ScratchFolder dir_;
  Bytes log_;
  std::string table_;  // the log's table, converted from the plain file
  int descriptors_ = 0;
  Watchdog watchdog_;
};

// Another handle holds a file while this run wants it as its log or as its
// output. Writers hold a file alone; readers share it with readers.
TEST_F(OpenRules, FilesHeldByAnotherRun) {
  struct Case {
    bool other_writes;  // else it reads the file as its log
    bool as_output;     // else as this run's log
    bool refused;
  };
  const Case cases[] = {
      {true, true, true},
      {true, false, true},
      {false, true, true},
      {false, false, false},
  };
  const std::string earlier = "Datum/Zeit\t\r\n01.01/00:00:00\t\r\n";
  for (const Case& c : cases) {
    const std::string where = std::string(c.other_writes ? "written" : "read") + " elsewhere, " +
                              (c.as_output ? "wanted as output" : "wanted as log");
    const std::string held = dir_.Path("held");
    const std::string held_text = c.as_output ? earlier : Text(log_);
    WriteFile(held, Bytes(held_text.begin(), held_text.end()));
    platform::FileHandle other = platform::kNoFile;
    if (c.other_writes) {
      ASSERT_EQ(platform::SystemFiles().CreateForWriting(held, platform::kNoFile, other), 0)
          << where;
      std::size_t written = 0;
      ASSERT_EQ(platform::SystemFiles().Write(other, held_text.data(), held_text.size(), written),
                0)
          << where;
    } else {
      ASSERT_EQ(platform::SystemFiles().OpenForReading(held, other), 0) << where;
    }
    const std::string out = c.as_output ? held : dir_.Path("out.txt");
    std::filesystem::remove(dir_.Path("out.txt"));
    const RunResult r = RunConvert(DefaultSettings(c.as_output ? LogPath() : held, out));
    EXPECT_EQ(r.error, "") << where;
    if (c.refused) {
      EXPECT_EQ(r.events, c.as_output ? kOutputFailure : kLogFailure) << where;
      EXPECT_EQ(ReadFile(held), held_text) << where << ": touched";
      if (!c.as_output) {
        EXPECT_FALSE(std::filesystem::exists(out)) << where;
      }
    } else {
      EXPECT_EQ(r.events.size(), log_.size() / 4 / 100) << where << ": more than progress";
      EXPECT_SAME_TABLE(table_, r.output) << where;
    }
    // Once the other handle is closed, the file is free.
    platform::SystemFiles().Close(other);
    EXPECT_SAME_TABLE(table_,
                      RunConvert(DefaultSettings(c.as_output ? LogPath() : held, out)).output)
        << where;
    std::filesystem::remove(held);
  }
}

#ifndef _WIN32  // fork, pipes and FIFOs; Windows enforces share modes across processes alike
// The same between processes: a second converter started while the first
// writes the table must not damage it.
TEST_F(OpenRules, OutputWrittenByAnotherProcessIsRefusedUntouched) {
  const std::string out = dir_.Path("out.txt");
  int go[2];
  int ready[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::FileHandle held = platform::kNoFile;
    const bool created =
        platform::SystemFiles().CreateForWriting(out, platform::kNoFile, held) == 0;
    std::size_t written = 0;
    const bool wrote = created && platform::SystemFiles().Write(held, "rows\r\n", 6, written) == 0;
    const char byte = wrote ? 'y' : 'n';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
    char wait;
    if (::read(go[0], &wait, 1) < 0) ::_exit(2);
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  const RunResult r = RunConvert(DefaultSettings(LogPath(), out));
  EXPECT_EQ(r.events, kOutputFailure);
  EXPECT_EQ(ReadFile(out), "rows\r\n");
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {go[0], go[1], ready[0], ready[1]}) ::close(fd);
  EXPECT_EQ(RunConvert(DefaultSettings(LogPath(), out)).output, table_);
}

TEST_F(OpenRules, FifoLogWithoutWriterReadsAsEmptyAtOnce) {
  const std::string fifo = dir_.Path("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const RunResult r = RunConvert(DefaultSettings(fifo, dir_.Path("out.txt")));
  EXPECT_EQ(r.events, std::vector<std::string>{});
  EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)");
  EXPECT_EQ(r.output, table_.substr(0, table_.find('\n') + 1));
}

TEST_F(OpenRules, FifoOutputWithoutReaderCannotBeCreated) {
  const std::string fifo = dir_.Path("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const RunResult r = RunConvert(DefaultSettings(LogPath(), fifo));
  EXPECT_EQ(r.events, kOutputFailure);
  EXPECT_EQ(r.error, "");
}

// A pipe whose writer feeds it slowly, named the way a shell's process
// substitution names it: every read waits for the next piece.
TEST_F(OpenRules, FedPipeLogIsReadToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    const std::size_t piece = log_.size() / 3 + 1;
    for (std::size_t at = 0; at < log_.size(); at += piece) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::size_t size = std::min(piece, log_.size() - at);
      if (::write(fds[1], log_.data() + at, size) != static_cast<ssize_t>(size)) break;
    }
    ::close(fds[1]);
  });
  const RunResult r =
      RunConvert(DefaultSettings("/dev/fd/" + std::to_string(fds[0]), dir_.Path("out.txt")));
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.events.size(), log_.size() / 4 / 100);  // only the progress texts
  EXPECT_SAME_TABLE(table_, r.output) << "the table differs from the plain file's";
}

// A FIFO whose reader takes the table slowly: every write waits for room.
TEST_F(OpenRules, FifoOutputWithReaderGetsTheWholeTable) {
  const std::string fifo = dir_.Path("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_GT(table_.size(), std::size_t{4 * 65536}) << "the table must not fit into the pipe";
  // Read and write: the FIFO has a reader at once, and reads never find
  // its end, so the reader stops at the table's size or after a pause.
  const int reader = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread drain([&] {
    char buffer[4096];
    pollfd p{reader, POLLIN, 0};
    while (received.size() < table_.size() && ::poll(&p, 1, 5000) == 1) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  ConvertSettings settings = DefaultSettings(LogPath(), fifo);
  testing::RecordingReporter reporter;
  std::string error;
  try {
    Convert(settings, reporter);
  } catch (const std::exception& e) {
    error = e.what();
  }
  drain.join();
  ::close(reader);
  EXPECT_EQ(error, "");
  EXPECT_SAME_TABLE(table_, received) << received.size() << " of " << table_.size() << " bytes";
}

#endif

}  // namespace
}  // namespace tessellog
