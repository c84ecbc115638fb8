// Whole runs over small logs made here, compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/row_formatter.h"
#include "engine/table_text.h"
#include "test_support/file_contents.h"
#include "test_support/log_bytes.h"
#include "test_support/recording_reporter.h"
#include "test_support/same_table.h"
#include "test_support/scratch_folder.h"

namespace tessellog {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::DefaultSettings;
using testing::kEndMarker4;
using testing::Record4;
using testing::Record5;
using testing::RunConvert;
using testing::RunResult;
using testing::ScratchFolder;
using testing::WriteFile;

class ConvertTest : public ::testing::Test {
 protected:
  // Writes `log` and returns settings converting it into out.txt.
  ConvertSettings Prepare(const Bytes& log) {
    WriteFile(dir_.Path("log.bin"), log);
    return DefaultSettings(dir_.Path("log.bin"), dir_.Path("out.txt"));
  }
  static ConvertSettings OnlyTransport(ConvertSettings s) {
    s.IncludeDate = s.IncludeTime = s.IncludeSeconds = s.IncludePos = false;
    s.IncludeTemp = s.IncludeShocks = s.IncludeLum = false;
    return s;
  }
  // The transport column of each row of `output`, as one string of "1"/"0".
  static std::string TransportPattern(const std::string& output, const std::string& on) {
    std::string pattern;
    std::size_t line = output.find("\r\n") + 2;  // behind the header
    while (line < output.size()) {
      const std::size_t end = output.find("\r\n", line);
      pattern += output.substr(line, end - line) == on + "\t" ? '1' : '0';
      line = end + 2;
    }
    return pattern;
  }
  static Bytes Quiet(int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) all = Concat({all, Record4(0, 0, 20, 10)});
    return all;
  }

  ScratchFolder dir_;
};

TEST_F(ConvertTest, AllColumnsWithTheDefaults) {
  ConvertSettings s = Prepare(Concat({Record4(5, 784, 40, 90), Record4(0, 0, 255, 255)}));
  s.StartMonth = 3;
  s.StartDay = 5;
  s.StartHour = 10;
  s.StartMinute = 20;
  s.StartSecond = 30;
  const RunResult r = RunConvert(s);
  EXPECT_EQ(r.output,
            "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
            "05.03/10:20:30\t000101\t40\t784\t53\t255\t\r\n"
            "05.03/10:20:35\t000000\t255\t0\t255\t255\t\r\n");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(r.error, "");
}

TEST_F(ConvertTest, SixteenBitRecords) {
  ConvertSettings s = Prepare({0, 0, 64, 11, 7, 197, 16, 160, 0, 100, 255, 255, 255, 0, 255, 9});
  s.Use16BitTemp = true;
  const RunResult r = RunConvert(s);
  EXPECT_EQ(r.output,
            "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n"
            "01.01/00:00:00\t000000\t22,50\t0\t1\t0\t\r\n"
            "01.01/00:00:05\t000101\t1,25\t784\t62\t255\t\r\n");
  EXPECT_EQ(r.error, "");
}

TEST_F(ConvertTest, EndMarkerAsFirstRecordGivesTheHeaderAlone) {
  const RunResult r = RunConvert(Prepare(Concat({kEndMarker4, Record4(1, 2, 3, 4)})));
  EXPECT_EQ(r.output, "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(r.error, "");
}

TEST_F(ConvertTest, EmptyLogGivesTheHeaderAndEndOfFile) {
  const RunResult r = RunConvert(Prepare({}));
  EXPECT_EQ(r.output, "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n");
  EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)");
}

TEST_F(ConvertTest, RecordCutByTheEndKeepsTheRowsBefore) {
  ConvertSettings s = OnlyTransport(Prepare({65, 1, 1, 1, 2, 2}));
  s.IncludeShocks = true;
  const RunResult r = RunConvert(s);
  EXPECT_EQ(r.output, "Shock\tTrans\t\r\n257\t255\t\r\n");
  EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)");
}

TEST_F(ConvertTest, NoColumnsStillOneEmptyRowPerRecord) {
  ConvertSettings s = OnlyTransport(Prepare(Quiet(3)));
  s.IncludeTrans = false;
  EXPECT_EQ(RunConvert(s).output, "\r\n\r\n\r\n\r\n");
}

TEST_F(ConvertTest, SecondsWithoutDateAndTime) {
  ConvertSettings s = OnlyTransport(Prepare(Quiet(2)));
  s.IncludeSeconds = true;
  s.StartSecond = 55;
  EXPECT_EQ(RunConvert(s).output, "Trans\t\r\n:550\t\r\n:000\t\r\n");
}

struct TransportCase {
  const char* name;
  std::uint16_t reduce, delay, threshold, max_shocks;
  std::vector<unsigned> shocks;  // one record each
  const char* pattern;           // transport item per row: 1 on, 0 off
};

TEST_F(ConvertTest, TransportDetection) {
  const std::vector<unsigned> one_shock = {0, 0, 5, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const TransportCase cases[] = {
      {"defaults", 1, 60, 1, 1023, one_shock, "00111111111111000000"},
      {"delay 0", 1, 0, 1, 1023, one_shock, "00000000000000000000"},
      {"threshold 0", 1, 60, 0, 1023, {0, 0, 0}, "111"},
      {"threshold above shock", 1, 60, 6, 1023, one_shock, "00000000000000000000"},
      {"threshold equal", 1, 60, 5, 1023, one_shock, "00111111111111000000"},
      {"clip after test", 1, 60, 500, 100, {0, 784, 0}, "011"},
      {"new shock restarts", 1, 10, 1, 1023, {1, 0, 1, 0, 0, 0}, "111100"},
      {"delay 1", 1, 1, 1, 1023, {1, 0, 0}, "100"},
      // Rows for records 1, 4, 7, ...; a shock in a dropped record counts
      // for the row before it; the countdown falls 15 per row.
      {"reduce 3",
       3,
       60,
       1,
       1023,
       {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "1111000"},
      {"reduce 3 delay 61",
       3,
       61,
       1,
       1023,
       {0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "1111100"},
      // The clock stands still, so once on the item stays on.
      {"reduce 0", 0, 60, 1, 1023, {0, 3, 0, 0, 0}, "01111"},
  };
  for (const TransportCase& c : cases) {
    Bytes log;
    for (unsigned shock : c.shocks) log = Concat({log, Record4(0, shock, 0, 0)});
    ConvertSettings s = OnlyTransport(Prepare(log));
    s.ReduceData = c.reduce;
    s.TransportDelay = c.delay;
    s.TransportThreshold = c.threshold;
    s.MaxShocks = c.max_shocks;
    s.TransportMax = 77;
    const RunResult r = RunConvert(s);
    EXPECT_EQ(TransportPattern(r.output, "77"), c.pattern) << c.name;
    EXPECT_EQ(r.error, "") << c.name;
  }
}

TEST_F(ConvertTest, ReduceThreeWritesEveryThirdRecordFifteenSecondsApart) {
  Bytes log;
  for (unsigned i = 0; i < 9; ++i) log = Concat({log, Record4(i, 0, i, 0)});
  ConvertSettings s = Prepare(log);
  s.IncludeDate = s.IncludeShocks = s.IncludeLum = s.IncludeTrans = false;
  s.StartSecond = 50;
  s.ReduceData = 3;
  const char* const rows =
      "Zeit\tLage\tTemp\t\r\n"
      "00:00:50\t000000\t0\t\r\n00:01:05\t000011\t3\t\r\n00:01:20\t000110\t6\t\r\n";
  RunResult r = RunConvert(s);
  EXPECT_EQ(r.output, rows);
  EXPECT_EQ(r.error, "");

  // Seven records: the 7th's dropped records are cut off by the end of the
  // file, so it gets no row.
  log.resize(7 * 4);
  WriteFile(s.InFile, log);
  r = RunConvert(s);
  EXPECT_EQ(r.output, std::string(rows).substr(0, std::string(rows).rfind("00:01:20")));
  EXPECT_EQ(r.error, "Lesen nach Dateiende (EOF)");
}

TEST_F(ConvertTest, ManyBuffersOfFiveByteRecordsWithDroppedRecords) {
  // Records straddle the read buffer's refills; rows and transport follow
  // the records exactly across them.
  constexpr int kGroups = 66668;
  Bytes log;
  std::string expected = "Lage\tShock\tTrans\t\r\n";
  std::int64_t countdown = 0;
  for (int group = 0; group < kGroups; ++group) {
    bool shock_in_group = false;
    for (int r = 0; r < 3; ++r) {
      const int i = group * 3 + r;
      const unsigned shock = i % 997 == 0 ? 700 : 0;
      shock_in_group = shock_in_group || shock > 0;
      const Bytes record = Record5(static_cast<unsigned>(i % 64), shock, 0x0201, 3);
      log.insert(log.end(), record.begin(), record.end());
    }
    if (shock_in_group) countdown = 60;
    const int second = group * 15 % 60;
    expected += std::string(":") + char('0' + second / 10) + char('0' + second % 10);
    expected += BinaryDigits(group * 3 % 64) + "\t" + (group % 997 == 0 ? "700" : "0") + "\t" +
                (countdown > 0 ? "255" : "0") + "\t\r\n";
    if (countdown > 0) countdown -= 15;
  }
  ConvertSettings s = OnlyTransport(Prepare(log));
  s.Use16BitTemp = true;
  s.ReduceData = 3;
  s.IncludeSeconds = s.IncludePos = s.IncludeShocks = true;
  const RunResult r = RunConvert(s);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.events.size(), std::size_t{kGroups / 100});
  ASSERT_EQ(r.output.size(), expected.size());
  EXPECT_SAME_TABLE(expected, r.output);
}

TEST_F(ConvertTest, RunsThatShareBuffersGiveTheTablesOfRunsOfTheirOwn) {
  // One run's texts, buffered bytes or open files must not reach the next:
  // temperatures read with other stretches and record sizes, a log cut
  // inside a record, a log that cannot be opened, a table of several
  // buffers, then the first settings again.
  Bytes log;
  for (int i = 0; i < 300000; ++i) {
    log.insert(log.end(), {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i % 7),
                           static_cast<std::uint8_t>(i % 251), static_cast<std::uint8_t>(i % 3),
                           static_cast<std::uint8_t>(i % 200)});
  }
  const ConvertSettings wide = [&] {
    ConvertSettings s = Prepare(log);
    s.Use16BitTemp = true;
    return s;
  }();
  std::vector<ConvertSettings> runs;
  runs.push_back(wide);
  runs.push_back(wide);
  runs.back().StretchTemp = 3;
  runs.push_back(wide);
  runs.back().Use16BitTemp = false;
  runs.push_back(wide);
  runs.back().InFile = dir_.Path("missing.bin");
  runs.push_back(wide);
  runs.back().IncludeTemp = false;
  runs.push_back(wide);
  WriteFile(dir_.Path("cut.bin"), Bytes(log.begin(), log.begin() + 12));
  runs.back().InFile = dir_.Path("cut.bin");
  runs.push_back(wide);
  ConvertBuffers buffers;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    std::remove(runs[i].Outfile.c_str());
    const RunResult alone = RunConvert(runs[i]);
    std::remove(runs[i].Outfile.c_str());
    const RunResult shared = RunConvert(runs[i], platform::SystemFiles(), &buffers);
    EXPECT_EQ(shared.error, alone.error);
    EXPECT_EQ(shared.events, alone.events);
    EXPECT_SAME_TABLE(alone.output, shared.output);
  }
}

// Keeps each row it is shown as the full row of all columns would be.
class RowKeeper : public RowObserver {
 public:
  explicit RowKeeper(const ConvertSettings& all_columns) : rows_(all_columns) {}
  void Row(const LogRecord& record, const LogClock& clock, bool transported) override {
    text += rows_.FormatRow(record, clock, transported);
  }
  std::string text;

 private:
  RowFormatter rows_;
};

TEST_F(ConvertTest, AnObserverSeesEveryRowAsTheFullTableShowsIt) {
  // Across read buffers, with and without dropped records, and with columns
  // that show neither the clock nor the transport item: the observer still
  // sees both, and the table is the one an unobserved run writes. The
  // observer is shown a row at a time, while an unobserved run writes a
  // minute's rows at a time: steps that fill a minute with several rows,
  // with one or two, with exactly one, and a step of a whole day; a start
  // late in its minute and late in the year.
  Bytes log;
  std::uint32_t state = 12345;
  for (int i = 0; i < 150000; ++i) {
    state = state * 1103515245u + 12345u;
    const unsigned shock = (state >> 16) % 50 == 0 ? (state >> 8) % 1024 : 0;
    const Bytes record =
        Record5(static_cast<unsigned>(i % 64), shock, ((state >> 9) & 0xFFu) << 8 | state >> 24,
                static_cast<unsigned>(i) & 0xFFu);
    log.insert(log.end(), record.begin(), record.end());
  }
  for (const bool wide : {false, true}) {
    for (const int reduce : {1, 3, 11, 12, 13, 17280}) {
      for (const int second : {0, 57}) {
        // Whole groups of records only: a cut one would end the run early.
        const std::size_t group = (wide ? 5u : 4u) * static_cast<std::size_t>(reduce);
        ConvertSettings all = Prepare(
            Bytes(log.begin(), log.begin() + static_cast<long>(log.size() / group * group)));
        all.Use16BitTemp = wide;
        all.ReduceData = static_cast<std::uint16_t>(reduce);
        all.StartMonth = 12;
        all.StartDay = 31;
        all.StartHour = 23;
        all.StartMinute = 58;
        all.StartSecond = static_cast<std::uint16_t>(second);
        all.IsoYear = 2026;
        const std::string full = RunConvert(all).output;
        ConvertSettings some = OnlyTransport(all);
        some.IncludeTrans = false;
        some.IncludeTemp = true;
        const std::string unobserved = RunConvert(some).output;

        RowKeeper keeper(all);
        testing::RecordingReporter reporter;
        Convert(some, reporter, platform::SystemFiles(), platform::File(), platform::File(),
                &keeper);
        const std::string name = std::string(wide ? "5" : "4") + "-byte, reduce " +
                                 std::to_string(reduce) + ", second " + std::to_string(second);
        EXPECT_SAME_TABLE(unobserved, testing::ReadFile(some.Outfile)) << name;
        ASSERT_EQ(keeper.text.size() + HeaderLine(all).size(), full.size()) << name;
        EXPECT_SAME_TABLE(full, HeaderLine(all) + keeper.text) << name;
      }
    }
  }
}

// The date/time items of `rows` rows from a start, one row at a time: the
// time of day shows as it stands, and after each row one day at most comes
// off it, moving the date on by a day.
std::string DateTimeItems(int month, int day, std::int64_t time, std::int64_t step, int rows) {
  std::string items;
  char item[96];
  for (int row = 0; row < rows; ++row) {
    std::snprintf(item, sizeof item, "%02d.%02d/%02lld:%02lld:%02lld\t\r\n", day, month,
                  static_cast<long long>(time / 3600), static_cast<long long>(time % 3600 / 60),
                  static_cast<long long>(time % 60));
    items += item;
    time += step;
    if (time >= 86400) {
      time -= 86400;
      if (++day > MonthLengths[static_cast<std::size_t>(month - 1)]) {
        day = 1;
        month = month % 12 + 1;
      }
    }
  }
  return items;
}

TEST_F(ConvertTest, StartAtTwentyFourHoursOrMoreFallsBackADayAfterEveryRow) {
  // Only stored settings or a field not yet left start a run there. Such a
  // clock must go a row at a time, also where rows are written a minute at
  // a time.
  EXPECT_EQ(DateTimeItems(5, 1, 99 * 3600, 5, 6),
            "01.05/99:00:00\t\r\n02.05/75:00:05\t\r\n03.05/51:00:10\t\r\n"
            "04.05/27:00:15\t\r\n05.05/03:00:20\t\r\n05.05/03:00:25\t\r\n");
  EXPECT_EQ(DateTimeItems(12, 31, 24 * 3600, 15, 3),
            "31.12/24:00:00\t\r\n01.01/00:00:15\t\r\n01.01/00:00:30\t\r\n");
  const Bytes record = Record4(0, 0, 20, 10);
  for (const int hour : {24, 47, 48, 99, 65535}) {
    for (const int reduce : {1, 3, 17280, 0}) {
      // 65535 hours take some 2,730 rows of less than a day to come below a
      // day; a step of a day never comes lower.
      const int rows = reduce == 17280 ? 4 : 3000;
      Bytes log;
      for (int i = 0; i < rows * std::max(reduce, 1); ++i) {
        log.insert(log.end(), record.begin(), record.end());
      }
      for (const int second : {0, 57}) {
        ConvertSettings s = Prepare(log);
        s.IncludePos = s.IncludeTemp = s.IncludeShocks = s.IncludeLum = s.IncludeTrans = false;
        s.ReduceData = static_cast<std::uint16_t>(reduce);
        s.StartMonth = 1;
        s.StartDay = 1;
        s.StartHour = static_cast<std::uint16_t>(hour);
        s.StartMinute = 59;
        s.StartSecond = static_cast<std::uint16_t>(second);
        const std::int64_t start = std::int64_t{hour} * 3600 + 59 * 60 + second;
        EXPECT_SAME_TABLE(RunConvert(s).output,
                          "Datum/Zeit\t\r\n" + DateTimeItems(1, 1, start, reduce * 5, rows))
            << "start hour " << hour << ", ReduceData " << reduce << ", second " << second;
      }
    }
  }
}

TEST_F(ConvertTest, ReduceZeroKeepsEveryRecordAtTheStartTime) {
  ConvertSettings s = Prepare(Quiet(3));
  s.ReduceData = 0;
  s.IncludePos = s.IncludeTemp = s.IncludeShocks = s.IncludeLum = s.IncludeTrans = false;
  s.StartHour = 9;
  EXPECT_EQ(RunConvert(s).output,
            "Datum/Zeit\t\r\n01.01/09:00:00\t\r\n01.01/09:00:00\t\r\n01.01/09:00:00\t\r\n");
}

TEST_F(ConvertTest, EndMarkerAmongDroppedRecordsIsConsumed) {
  // Reduce 2: row for record 0 (its dropped record is the marker, shock
  // 1023), row for record 2 (dropped: record 3).
  ConvertSettings s = OnlyTransport(Prepare(
      Concat({Record4(1, 0, 0, 0), kEndMarker4, Record4(2, 0, 0, 0), Record4(0, 0, 0, 0)})));
  s.IncludePos = true;
  s.ReduceData = 2;
  s.TransportThreshold = 1000;
  s.TransportDelay = 5;
  EXPECT_EQ(RunConvert(s).output, "Lage\tTrans\t\r\n000001\t255\t\r\n000010\t0\t\r\n");
  s.TransportThreshold = 1024;
  EXPECT_EQ(RunConvert(s).output, "Lage\tTrans\t\r\n000001\t0\t\r\n000010\t0\t\r\n");
}

TEST_F(ConvertTest, StatusEveryHundredPassesCountingTheMarkerPass) {
  struct StatusCase {
    Bytes log;
    std::vector<std::string> events;
  };
  const std::string status = "status: Auswertung läuft... (Zeile ";
  const StatusCase cases[] = {
      {Quiet(250), {status + "100)", status + "200)"}},
      {Concat({Quiet(99), kEndMarker4}), {status + "100)"}},
      {Quiet(99), {}},
      {Quiet(100), {status + "100)"}},
  };
  for (const StatusCase& c : cases) {
    const RunResult r = RunConvert(Prepare(c.log));
    EXPECT_EQ(r.events, c.events) << c.log.size() / 4 << " records";
    EXPECT_EQ(r.error, "");
  }
}

TEST_F(ConvertTest, ReduceZeroStatusCountsPasses) {
  ConvertSettings s = Prepare(Concat({Quiet(199), kEndMarker4}));
  s.ReduceData = 0;
  const RunResult r = RunConvert(s);
  EXPECT_EQ(r.events.size(), 2u);
}

}  // namespace
}  // namespace tessellog
