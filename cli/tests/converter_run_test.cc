// The converter's run in this process: its status, whether it counts as
// having written to standard output, and what reaches the standard streams,
// caught in files as {fmt}'s OutputRedirect catches them.
#include "cli/converter_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/shown_name.h"
#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/scratch_folder.h"

namespace tessellog::cli {
namespace {

using testing::ReadFile;
using testing::ScratchFolder;
using testing::WriteFile;

// No table of these tests is a workbook.
const WorkbookWriter kNoWorkbooks{[](std::string_view) { return false; }, nullptr};

struct Outcome {
  int status = -1;
  bool wrote_output = false;
  std::string out, err;
};

// Standard output and error sent to files until destroyed; neither is a
// terminal meanwhile. Nothing may report a test's failure while it lives.
class RedirectedStreams {
 public:
  RedirectedStreams(const std::string& out_path, const std::string& err_path) {
    Redirect(STDOUT_FILENO, out_path, saved_out_);
    Redirect(STDERR_FILENO, err_path, saved_err_);
  }
  ~RedirectedStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::dup2(saved_err_, STDERR_FILENO);
    ::close(saved_out_);
    ::close(saved_err_);
  }
  RedirectedStreams(const RedirectedStreams&) = delete;
  RedirectedStreams& operator=(const RedirectedStreams&) = delete;

 private:
  static void Redirect(int stream, const std::string& path, int& saved) {
    std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
    saved = ::dup(stream);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(file, stream);
    ::close(file);
  }

  int saved_out_ = -1, saved_err_ = -1;
};

// Runs the converter as main() would, its standard streams caught.
Outcome RunInProcess(const std::vector<std::string>& args,
                     const system::ClosedStreams& closed = {}) {
  ScratchFolder streams;
  const std::string out_path = streams.Path("out"), err_path = streams.Path("err");
  RunOutcome run;
  {
    const RedirectedStreams redirected(out_path, err_path);
    run = RunConverter(args, closed, kNoWorkbooks);
  }
  return {run.status, run.wrote_output, ReadFile(out_path), ReadFile(err_path)};
}

const testing::Bytes kLog = testing::Concat(
    {testing::Record5(5, 784, 2880, 90), testing::Record5(0, 0, 2880, 255), testing::kEndMarker5});
const std::string kRows =
    "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
    "05.03/10:20:30\t000101\t22,50\t784\t53\t255\t\r\n"
    "05.03/10:20:35\t000000\t22,50\t0\t255\t255\t\r\n";
const std::string kStart = "--start=5.3 10:20:30";

std::string Refusal(const std::string& message) {
  return "tessellog-convert: " + message + "\n„tessellog-convert --help“ zeigt alle Optionen.\n";
}

TEST(ConverterRun, RefusesAnInvalidCallWithStatus2BeforeWritingAnything) {
  ScratchFolder dir;
  const std::string log = dir.Path("trip.bin"), table = dir.Path("trip.txt");
  WriteFile(log, kLog);
  struct Case {
    std::vector<std::string> args;
    system::ClosedStreams closed;
    std::string message;
  };
  const Case cases[] = {
      {{"--frobnicate", log}, {}, "unbekannte Option „--frobnicate“"},
      {{"-"},
       {},
       "die Standardeingabe (LOGDATEI „-“) braucht -o DATEI, oder -o - für die "
       "Standardausgabe"},
      {{"-o", log, log}, {}, "die Tabelle von " + Quoted(log) + " wäre die Logdatei selbst"},
      {{"-", "-o", table}, {.input = true}, "die Standardeingabe ist geschlossen"},
      {{log, "-o", "-"}, {.output = true}, "die Standardausgabe ist geschlossen"},
  };
  for (const Case& c : cases) {
    const Outcome o = RunInProcess(c.args, c.closed);
    EXPECT_EQ(o.status, kInvalidCall) << c.message;
    EXPECT_EQ(o.err, Refusal(c.message));
    EXPECT_EQ(o.out, "") << c.message;
    EXPECT_FALSE(o.wrote_output) << c.message;
    EXPECT_FALSE(std::filesystem::exists(table)) << c.message;
    EXPECT_EQ(ReadFile(log), std::string(kLog.begin(), kLog.end())) << c.message;
  }
}

// What main() closes the program with depends on whether help, the
// version or a summary went to standard output: a table there does not
// count, and one run's output does not carry over to the next.
TEST(ConverterRun, TellsWhetherItWroteToStandardOutput) {
  ScratchFolder dir;
  const std::string log = dir.Path("trip.bin");
  WriteFile(log, kLog);
  struct Case {
    std::vector<std::string> args;
    std::string out_starts;  // standard output begins with this
    bool wrote_output;
  };
  const Case cases[] = {
      {{"--version"}, "tessellog-convert " TESSELLOG_VERSION "\n", true},
      {{kStart, "-q", log, "-o", "-"}, kRows, false},
      {{"--help"}, "Aufruf: tessellog-convert [OPTIONEN] LOGDATEI...\n", true},
      {{kStart, "-q", "--no-table", "--summary", log}, "Übersicht " + log + ":\n", true},
      {{kStart, "-q", log}, "", false},
  };
  for (const Case& c : cases) {
    const Outcome o = RunInProcess(c.args);
    EXPECT_EQ(o.status, kConverted) << c.args.front() << ": " << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out.substr(0, c.out_starts.size()), c.out_starts);
    EXPECT_EQ(o.wrote_output, c.wrote_output) << c.args.front();
  }
  EXPECT_EQ(ReadFile(dir.Path("trip.txt")), kRows);
}

// A log that fails is reported on standard error and fails the run; the
// logs after it are converted all the same.
TEST(ConverterRun, ReportsAFailedLogAndGoesOnWithTheNext) {
  ScratchFolder dir;
  const std::string missing = dir.Path("missing.bin"), cut = dir.Path("cut.bin"),
                    good = dir.Path("good.bin");
  WriteFile(cut, testing::Concat({testing::Record5(5, 784, 2880, 90), {1, 2, 3}}));
  WriteFile(good, kLog);
  const Outcome o = RunInProcess({kStart, "-q", missing, cut, good});
  EXPECT_EQ(o.status, kConversionFailed);
  EXPECT_EQ(o.err, "tessellog-convert: " + missing +
                       ": Logdatei kann nicht geöffnet werden: Datei nicht gefunden\n"
                       "tessellog-convert: " +
                       cut +
                       ": Warnung: 8 Bytes sind keine ganze Zahl von 5-Byte-Sätzen; stimmt die "
                       "Satzlänge? (--8bit-temp liest 4-Byte-Sätze)\n"
                       "tessellog-convert: " +
                       cut + ": Lesen nach Dateiende (EOF).\n");
  EXPECT_EQ(o.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.Path("missing.txt")));
  EXPECT_EQ(ReadFile(dir.Path("cut.txt")), kRows.substr(0, kRows.rfind("05.03")));
  EXPECT_EQ(ReadFile(dir.Path("good.txt")), kRows);
}

}  // namespace
}  // namespace tessellog::cli
