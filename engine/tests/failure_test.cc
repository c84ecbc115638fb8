// The two foreseen failures, and every I/O failure after both files are
// open, the latter forced through the file layer's fault seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "engine/log_reader.h"
#include "engine/output_file.h"
#include "test_support/faulty_files.h"
#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/recording_reporter.h"
#include "test_support/same_table.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using testing::Bytes;
using testing::DefaultSettings;
using testing::FaultyFiles;
using testing::kDiskError;
using testing::kDiskErrorMessage;
using testing::kLogFailure;
using testing::kOutputFailure;
using testing::OpenDescriptorCount;
using testing::ReadFile;
using testing::Record4;
using testing::RunConvert;
using testing::RunResult;
using testing::ScratchFolder;
using testing::WriteFile;

class FailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_bytes_ = {197, 16, 40, 90, 1, 2, 3, 4};
    WriteFile(dir_.Path("log.bin"), log_bytes_);
    descriptors_ = OpenDescriptorCount();
  }
  void TearDown() override {
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << "a file was left open";
  }
  std::string LogPath() const { return dir_.Path("log.bin"); }

  ScratchFolder dir_;
  FaultyFiles files_;
  Bytes log_bytes_;
  int descriptors_ = 0;
};

TEST_F(FailureTest, LogThatCannotBeOpened) {
  std::filesystem::create_directory(dir_.Path("folder.bin"));
  const std::string out = dir_.Path("out.txt");
  for (const std::string& in :
       {std::string(), dir_.Path("missing.bin"), dir_.Path("folder.bin"), dir_.Path("log.bin/x")}) {
    const RunResult r = RunConvert(DefaultSettings(in, out));
    EXPECT_EQ(r.events, kLogFailure) << in;
    EXPECT_EQ(r.error, "") << in;
    EXPECT_FALSE(std::filesystem::exists(out)) << in;
  }
}

TEST_F(FailureTest, OutputThatCannotBeCreatedLeavesTheLogAlone) {
  std::filesystem::create_directory(dir_.Path("sub"));
  std::filesystem::create_hard_link(LogPath(), dir_.Path("hard.txt"));
  std::vector<std::string> outs = {
      std::string(),
      dir_.Path("sub"),
      dir_.Path("missing/out.txt"),
      LogPath(),
      dir_.Path("sub/../log.bin"),
      dir_.Path("./log.bin"),
      dir_.Path("hard.txt"),
  };
#ifndef _WIN32  // symbolic links need a privilege there
  std::filesystem::create_symlink(LogPath(), dir_.Path("link.txt"));
  outs.push_back(dir_.Path("link.txt"));
#endif
  for (const std::string& out : outs) {
    const RunResult r = RunConvert(DefaultSettings(LogPath(), out));
    EXPECT_EQ(r.events, kOutputFailure) << out;
    EXPECT_EQ(r.error, "") << out;
    EXPECT_EQ(ReadFile(LogPath()), std::string(log_bytes_.begin(), log_bytes_.end())) << out;
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << out;
  }
}

TEST_F(FailureTest, ExistingOutputIsEmptiedFirst) {
  WriteFile(dir_.Path("out.txt"), Bytes(5000, 'x'));
  const RunResult r = RunConvert(DefaultSettings(LogPath(), dir_.Path("out.txt")));
  EXPECT_EQ(r.output.substr(0, 5), "Datum");
  EXPECT_EQ(r.output.find('x'), std::string::npos);
}

TEST_F(FailureTest, InjectedOpenFailuresAreTheForeseenOnes) {
  files_.Inject(FaultyFiles::Op::kOpen, 1, EACCES);
  EXPECT_EQ(RunConvert(DefaultSettings(LogPath(), dir_.Path("a.txt")), files_).events, kLogFailure);
  files_.Inject(FaultyFiles::Op::kOpen, 2, EMFILE);
  EXPECT_EQ(RunConvert(DefaultSettings(LogPath(), dir_.Path("b.txt")), files_).events,
            kOutputFailure);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("a.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("b.txt")));
}

TEST_F(FailureTest, SystemErrorsBecomeTheirMessages) {
  for (const auto& [error_number, message] : testing::kSystemErrors) {
    files_.Inject(FaultyFiles::Op::kRead, 1, error_number);
    const RunResult r = RunConvert(DefaultSettings(LogPath(), dir_.Path("out.txt")), files_);
    EXPECT_EQ(r.error, message) << error_number;
    EXPECT_EQ(r.output, "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n") << error_number;
  }
}

// Runs a log big enough for several buffers, first without a fault to get
// the complete table, then with `op`'s `nth` call failing.
class InjectedFailure : public FailureTest {
 protected:
  void SetUp() override {
    FailureTest::SetUp();
    Bytes big;
    // Rows for more than three of the table's buffers: at least 20 bytes each.
    for (int i = 0; i < kRecords; ++i) {
      const Bytes r = Record4(i % 64, i % 1024, i % 251, i % 256 == 255 ? 0 : i % 256);
      big.insert(big.end(), r.begin(), r.end());
    }
    WriteFile(LogPath(), big);
    settings_ = DefaultSettings(LogPath(), dir_.Path("out.txt"));
    const RunResult r = RunConvert(settings_);
    ASSERT_EQ(r.error, "");
    complete_ = r.output;
    ASSERT_GT(complete_.size(), 3 * OutputFile::kBufferSize);
  }
  RunResult RunWithFault(FaultyFiles::Op op, int nth) {
    files_.Inject(op, nth, kDiskError);
    return RunConvert(settings_, files_);
  }
  // The first `rows` lines of the complete table after its header.
  std::string Rows(std::size_t rows) const {
    std::size_t end = complete_.find("\r\n") + 2;
    for (std::size_t i = 0; i < rows; ++i) end = complete_.find("\r\n", end) + 2;
    return complete_.substr(0, end);
  }

  // Rows for more than three of the table's buffers (at least 20 bytes
  // each), and a count that 7 does not divide.
  static constexpr int kRecords = static_cast<int>(3 * OutputFile::kBufferSize / 20);
  static_assert(kRecords % 7 != 0);
  ConvertSettings settings_;
  std::string complete_;
};

TEST_F(InjectedFailure, ReadFailureKeepsEveryRowBeforeIt) {
  // The first read fills one buffer: exactly that many records get rows.
  const RunResult r = RunWithFault(FaultyFiles::Op::kRead, 2);
  EXPECT_EQ(r.error, kDiskErrorMessage);
  EXPECT_SAME_TABLE(Rows(LogReader::kBufferSize / 4), r.output);
}

TEST_F(InjectedFailure, SizeFailureKeepsEveryRowBeforeIt) {
  // The size is asked for only when a buffer is used up.
  const RunResult r = RunWithFault(FaultyFiles::Op::kSize, 1);
  EXPECT_EQ(r.error, kDiskErrorMessage);
  EXPECT_SAME_TABLE(Rows(LogReader::kBufferSize / 4), r.output);
}

TEST_F(InjectedFailure, WriteFailureStopsWithWhatWasWrittenBefore) {
  for (int nth : {1, 2, 3}) {
    const RunResult r = RunWithFault(FaultyFiles::Op::kWrite, nth);
    EXPECT_EQ(r.error, kDiskErrorMessage) << nth;
    // Whole buffers before the failed one stay; nothing is written after it.
    EXPECT_LT(r.output.size(), complete_.size()) << nth;
    EXPECT_EQ(complete_.compare(0, r.output.size(), r.output), 0) << nth;
    if (nth == 1) {
      EXPECT_EQ(r.output, "");
    } else {
      ASSERT_GT(r.output.size(), 2u) << nth;
      EXPECT_EQ(r.output.substr(r.output.size() - 2), "\r\n") << nth;
    }
  }
}

TEST_F(InjectedFailure, CloseFailureOfEitherFileKeepsTheWholeTable) {
  for (int nth : {1, 2}) {  // the log is closed first, then the output
    const RunResult r = RunWithFault(FaultyFiles::Op::kClose, nth);
    EXPECT_EQ(r.error, kDiskErrorMessage) << nth;
    EXPECT_SAME_TABLE(complete_, r.output) << nth;
  }
}

TEST_F(InjectedFailure, EndOfFileInsideDroppedRecordsKeepsTheRowsBefore) {
  settings_.ReduceData = 7;  // kRecords is not a multiple of 7
  const RunResult r = RunConvert(settings_);
  EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)");
  settings_.Outfile = dir_.Path("whole.txt");
  Bytes trimmed(std::size_t{kRecords} / 7 * 7 * 4);
  {
    const std::string log = ReadFile(LogPath());
    std::copy(log.begin(), log.begin() + static_cast<long>(trimmed.size()), trimmed.begin());
  }
  WriteFile(dir_.Path("trimmed.bin"), trimmed);
  settings_.InFile = dir_.Path("trimmed.bin");
  const RunResult whole = RunConvert(settings_);
  EXPECT_EQ(whole.error, "");
  EXPECT_SAME_TABLE(whole.output, r.output);
}

}  // namespace
}  // namespace tessellog
