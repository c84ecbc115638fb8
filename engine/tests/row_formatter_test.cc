/*
 * Compares header lines, table rows and clock readings with literal expected text. Each test fills
 * a ConvertSettings, takes a LogClock from LogClock::Start and passes it with a record to a
 * RowFormatter, which joins the chosen columns into one line. The clock tests keep one formatter
 * for a whole run and move the clock by LogClock::Step after each checked row, so the first
 * expected row is the start time itself. The column tests mostly go through a helper that builds a
 * new formatter per row.
 */
#include "engine/row_formatter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/table_text.h"

namespace tessellog {
namespace {

// Builds a new formatter for each call, so no formatter state reaches the next row. Tests that
// follow a run of rows keep a RowFormatter of their own instead.
std::string FormatRow(const ConvertSettings& settings, const LogRecord& record,
                      const LogClock& clock, bool transported) {
  RowFormatter rows(settings);
  return rows.FormatRow(record, clock, transported);
}

// Columns chosen by letters: d date, t time, s seconds, p pos, T temp,
// S shocks, l lum, r trans.
ConvertSettings Columns(const std::string& letters) {
  // The letters are case-sensitive: "t" is the time and "T" the temperature, "s" the seconds and
  // "S" the shocks. The start is always 5 March, 10:20:30, and what is not set here keeps the
  // defaults of ConvertSettings.
  ConvertSettings s;
  s.IncludeDate = letters.find('d') != std::string::npos;
  s.IncludeTime = letters.find('t') != std::string::npos;
  s.IncludeSeconds = letters.find('s') != std::string::npos;
  s.IncludePos = letters.find('p') != std::string::npos;
  s.IncludeTemp = letters.find('T') != std::string::npos;
  s.IncludeShocks = letters.find('S') != std::string::npos;
  s.IncludeLum = letters.find('l') != std::string::npos;
  s.IncludeTrans = letters.find('r') != std::string::npos;
  s.StartMonth = 3;
  s.StartDay = 5;
  s.StartHour = 10;
  s.StartMinute = 20;
  s.StartSecond = 30;
  return s;
}

// One choice of columns in the letters of Columns(), with the exact header and row it must give,
// line end included.
struct LineCase {
  const char* columns;
  const char* header;
  const char* row;
};

TEST(TableFormat, HeaderAndRowForColumnChoices) {
  // Position 5 prints as 000101 and shock 784 stays below the default limit of 1023. Luminance 90
  // prints as 53 because the correction is on by default.
  const LogRecord record{5, 784, 40, 90};
  // Date and time share one item and one tab. The date keeps its slash even when no time follows,
  // and the seconds alone bring neither a header nor a tab, so in the "sp" case ":30" runs
  // straight into the position.
  const LineCase cases[] = {
      {"dtspTSlr", "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n",
       "05.03/10:20:30\t000101\t40\t784\t53\t255\t\r\n"},
      {"d", "Datum\t\r\n", "05.03/\t\r\n"},
      {"ds", "Datum\t\r\n", "05.03/:30\t\r\n"},
      {"dt", "Datum/Zeit\t\r\n", "05.03/10:20\t\r\n"},
      {"t", "Zeit\t\r\n", "10:20\t\r\n"},
      {"ts", "Zeit\t\r\n", "10:20:30\t\r\n"},
      {"s", "\r\n", ":30\r\n"},
      {"sp", "Lage\t\r\n", ":30000101\t\r\n"},
      {"", "\r\n", "\r\n"},
      {"T", "Temp\t\r\n", "40\t\r\n"},
      {"Sl", "Shock\tLum\t\r\n", "784\t53\t\r\n"},
      {"r", "Trans\t\r\n", "255\t\r\n"},
  };
  for (const LineCase& c : cases) {
    const ConvertSettings s = Columns(c.columns);
    EXPECT_EQ(HeaderLine(s), c.header) << c.columns;
    // The last argument marks the row as transported, so the Trans column shows the default
    // TransportMax, 255.
    EXPECT_EQ(FormatRow(s, record, LogClock::Start(s), true), c.row) << c.columns;
  }
}

// With a year in IsoYear the date is written as year-month-day and a blank, not a slash, parts it
// from the time. The header texts are the same as without a year.
TEST(TableFormat, IsoDateAndTimeForColumnChoices) {
  const LogRecord record{5, 784, 40, 90};
  const LineCase cases[] = {
      {"dtspTSlr", "Datum/Zeit\tLage\tTemp\tShock\tLum\tTrans\t\r\n",
       "2026-03-05 10:20:30\t000101\t40\t784\t53\t255\t\r\n"},
      {"dt", "Datum/Zeit\t\r\n", "2026-03-05 10:20\t\r\n"},
      {"d", "Datum\t\r\n", "2026-03-05\t\r\n"},
      // The seconds belong to the time: without it they are not shown.
      {"ds", "Datum\t\r\n", "2026-03-05\t\r\n"},
      {"s", "\r\n", "\r\n"},
      {"sp", "Lage\t\r\n", "000101\t\r\n"},
      {"t", "Zeit\t\r\n", "10:20\t\r\n"},
      {"ts", "Zeit\t\r\n", "10:20:30\t\r\n"},
  };
  for (const LineCase& c : cases) {
    ConvertSettings s = Columns(c.columns);
    // Only the year comes from here. Month and day are still the 3 and 5 set by Columns().
    s.IsoYear = 2026;
    EXPECT_EQ(HeaderLine(s), c.header) << c.columns;
    EXPECT_EQ(RowFormatter(s).FormatRow(record, LogClock::Start(s), true), c.row) << c.columns;
  }
}

TEST(LogClock, CountsTheYearOnAtTheTurnToJanuary) {
  // Covers the turn of the year, a turn of the month that must leave the year alone, and years of
  // fewer or more than four digits: 7 is padded to 0007, while 9999 runs on to 10000.
  struct YearCase {
    std::uint16_t year, month, day;
    std::vector<const char*> rows;  // a day apart
  };
  const YearCase cases[] = {
      {2026, 12, 30, {"2026-12-30 23:00:00", "2026-12-31 23:00:00", "2027-01-01 23:00:00"}},
      {2027, 2, 27, {"2027-02-27 23:00:00", "2027-02-28 23:00:00", "2027-03-01 23:00:00"}},
      {999, 12, 31, {"0999-12-31 23:00:00", "1000-01-01 23:00:00"}},
      {7, 1, 31, {"0007-01-31 23:00:00", "0007-02-01 23:00:00"}},
      {9999, 12, 31, {"9999-12-31 23:00:00", "10000-01-01 23:00:00"}},
  };
  for (const YearCase& c : cases) {
    ConvertSettings s = Columns("dts");
    s.IsoYear = c.year;
    s.StartMonth = c.month;
    s.StartDay = c.day;
    s.StartHour = 23;
    s.StartMinute = s.StartSecond = 0;
    // One record stands for 5 seconds, so 17280 records make 86400 seconds and the clock shows
    // 23:00:00 in each row.
    s.ReduceData = 17280;  // a day per row
    RowFormatter rows(s);
    LogClock clock = LogClock::Start(s);
    for (const char* expected : c.rows) {
      // An empty record will do, since only date, time and seconds are switched on.
      const std::string row = rows.FormatRow({}, clock, false);
      // Cuts off the tab, CR and LF that end the row.
      EXPECT_EQ(row.substr(0, row.size() - 3), expected) << c.year;
      clock.Advance(LogClock::Step(s));
    }
  }
}

// The three rows put the shock above, at and below the limit of 100: 784 is cut to 100, while 100
// and 99 stay. Temperature and luminance are plain products here, 40 x 2 = 80 and 90 x 3 = 270,
// because the luminance correction is off.
TEST(TableFormat, ShockClipTransportOffAndScaledItems) {
  ConvertSettings s = Columns("pTSlr");
  s.MaxShocks = 100;
  s.TransportMax = 7;
  s.StretchTemp = 2;
  s.CorrectLum = false;
  s.StretchLum = 3;
  RowFormatter rows(s);
  const LogClock clock = LogClock::Start(s);
  EXPECT_EQ(rows.FormatRow({5, 784, 40, 90}, clock, false), "000101\t80\t100\t270\t0\t\r\n");
  EXPECT_EQ(rows.FormatRow({63, 100, 255, 255}, clock, true), "111111\t510\t100\t765\t7\t\r\n");
  EXPECT_EQ(rows.FormatRow({0, 99, 0, 0}, clock, true), "000000\t0\t99\t0\t7\t\r\n");

  s.Use16BitTemp = true;
  s.StretchTemp = 1;
  s.DecimalSeparator = ".";
  // Goes through the helper so that a new formatter is built from the changed settings. In 16-bit
  // mode the temperature is divided by 128: 2880 / 128 = 22.50. The luminance still has its factor
  // of 3, so 7 gives 21.
  EXPECT_EQ(FormatRow(s, {0, 0, 2880, 7}, clock, false), "000000\t22.50\t0\t21\t0\t\r\n");
}

// Date and time numbers have two digits at least, and as many as they need.
TEST(TableFormat, NumbersOfTheDateTakeTwoDigitsAtLeast) {
  const std::pair<std::uint16_t, const char*> days[] = {{0, "00"},  {5, "05"},    {12, "12"},
                                                        {99, "99"}, {100, "100"}, {65535, "65535"}};
  for (const auto& [day, text] : days) {
    ConvertSettings s = Columns("d");
    s.StartDay = day;
    const std::string row = FormatRow(s, {}, LogClock::Start(s), false);
    // The day stands first in this date form, so the text before the first dot is the day alone.
    EXPECT_EQ(row.substr(0, row.find('.')), text) << day;
  }
}

// Takes the caller's formatter by reference, so that one formatter sees the successive clock
// readings of a run. The three characters cut off are right only while no column follows the date
// and time.
std::string ClockText(RowFormatter& rows, const LogClock& clock) {
  const std::string row = rows.FormatRow({}, clock, false);
  return row.substr(0, row.size() - 3);  // without tab and CR LF
}

// A start time, the number of records per row and the rows expected one step apart, the first
// being the start itself.
struct ClockCase {
  int month, day, hour, minute, second;
  std::uint16_t reduce;  // the step is 5 seconds for each record
  std::vector<const char*> rows;
};

TEST(LogClock, AdvancesTimeAndDate) {
  // Start values are not brought into range first. 99:99:99 is 362439 seconds and shows as
  // 100:40:39; the next step reaches 362444, and taking off one day of 86400 leaves 76:40:44. With
  // ReduceData 0 the step is zero and the same time comes twice.
  const ClockCase cases[] = {
      {3, 5, 23, 59, 55, 1, {"05.03/23:59:55", "06.03/00:00:00", "06.03/00:00:05"}},
      {2, 28, 23, 59, 55, 1, {"28.02/23:59:55", "01.03/00:00:00"}},
      {4, 30, 23, 59, 55, 1, {"30.04/23:59:55", "01.05/00:00:00"}},
      {1, 31, 23, 59, 55, 1, {"31.01/23:59:55", "01.02/00:00:00"}},
      {12, 31, 23, 59, 55, 1, {"31.12/23:59:55", "01.01/00:00:00"}},
      {1, 1, 0, 0, 0, 3, {"01.01/00:00:00", "01.01/00:00:15", "01.01/00:00:30"}},
      {1, 1, 12, 0, 0, 0, {"01.01/12:00:00", "01.01/12:00:00"}},
      {1, 1, 23, 58, 40, 12, {"01.01/23:58:40", "01.01/23:59:40", "02.01/00:00:40"}},
      // Out-of-range starts: the month length comes from the month clamped
      // into 1..12, everything else runs as it stands.
      {0, 31, 23, 59, 55, 1, {"31.00/23:59:55", "01.01/00:00:00"}},
      {0, 30, 23, 59, 55, 1, {"30.00/23:59:55", "31.00/00:00:00"}},
      {13, 31, 23, 59, 55, 1, {"31.13/23:59:55", "01.01/00:00:00"}},
      {13, 5, 23, 59, 55, 1, {"05.13/23:59:55", "06.13/00:00:00"}},
      {65535, 65535, 23, 59, 55, 1, {"65535.65535/23:59:55", "01.01/00:00:00"}},
      {5, 0, 23, 59, 55, 1, {"00.05/23:59:55", "01.05/00:00:00"}},
      {2, 30, 23, 59, 55, 1, {"30.02/23:59:55", "01.03/00:00:00"}},
      {5, 1, 30, 0, 0, 1, {"01.05/30:00:00", "02.05/06:00:05", "02.05/06:00:10"}},
      {5, 1, 99, 99, 99, 1, {"01.05/100:40:39", "02.05/76:40:44", "03.05/52:40:49"}},
      {5, 1, 65535, 65535, 65535, 1, {"01.05/66645:27:15", "02.05/66621:27:20"}},
      // A step of more than a day passes one midnight per row only.
      {1, 1, 0, 0, 0, 20000, {"01.01/00:00:00", "02.01/03:46:40", "03.01/07:33:20"}},
      // Steps of about a day: the row after a midnight may show the minute
      // of the row before, on the next day.
      {1, 1, 23, 59, 30, 17280, {"01.01/23:59:30", "02.01/23:59:30", "03.01/23:59:30"}},
      {1, 1, 12, 0, 40, 17275, {"01.01/12:00:40", "02.01/12:00:15", "03.01/11:59:50"}},
      {1, 1, 12, 0, 10, 17289, {"01.01/12:00:10", "02.01/12:00:55", "03.01/12:01:40"}},
      {1, 1, 12, 0, 10, 17268, {"01.01/12:00:10", "02.01/11:59:10", "03.01/11:58:10"}},
  };
  for (const ClockCase& c : cases) {
    ConvertSettings s;
    s.StartMonth = static_cast<std::uint16_t>(c.month);
    s.StartDay = static_cast<std::uint16_t>(c.day);
    s.StartHour = static_cast<std::uint16_t>(c.hour);
    s.StartMinute = static_cast<std::uint16_t>(c.minute);
    s.StartSecond = static_cast<std::uint16_t>(c.second);
    s.ReduceData = c.reduce;
    LogClock clock = LogClock::Start(s);
    // The formatter has settings of its own, whose start is still that of Columns(). The expected
    // rows begin at the start in s, so the text has to come from the clock that is passed in.
    ConvertSettings columns = Columns("dts");
    columns.ReduceData = c.reduce;
    RowFormatter rows(columns);  // one formatter follows the clock of its run
    for (const char* expected : c.rows) {
      EXPECT_EQ(ClockText(rows, clock), expected)
          << "start " << c.day << "." << c.month << ", ReduceData " << c.reduce;
      // Steps after the check. With ReduceData 3, for example, the clock moves on by 15 seconds.
      clock.Advance(LogClock::Step(s));
    }
  }
}

}  // namespace
}  // namespace tessellog
