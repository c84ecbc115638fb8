/*
 * Feeds rows to a Trip together with a log clock and checks what it gathers: spans with the
 * extremes of their rows, the total over all rows and the summary text. Rows go in with the
 * clock's time before the clock is advanced by one step. The first test recomputes each span from
 * the rows it fed, the second compares a small summary worked out by hand, and the last checks the
 * texts for durations and clock times.
 */
#include "cli/trip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tessellog::cli {
namespace {

// Keeps what was fed, so that the expected spans can be worked out again from the raw rows.
struct FedRow {
  LogRecord record;
  bool transported;
};

// Rows with every value wandering, fed to `trip` with its clock.
std::vector<FedRow> Feed(Trip& trip, std::size_t count) {
  std::vector<FedRow> rows;
  LogClock clock = LogClock::Start(trip.Settings());
  std::uint32_t state = 99;
  for (std::size_t i = 0; i < count; ++i) {
    // A fixed start and plain 32-bit overflow give the same rows in every run. The shocks go up to
    // 1023, so some exceed the limit of 700 set by the test.
    state = state * 1664525u + 1013904223u;
    const FedRow row{
        {static_cast<std::uint8_t>(state & 63), static_cast<std::uint16_t>((state >> 8) % 1024),
         static_cast<std::uint16_t>(state >> 16), static_cast<std::uint8_t>(state >> 3)},
        (state >> 12) % 3 == 0};
    trip.Row(row.record, clock, row.transported);
    // Only after the row: the time passed to Row() is that of the row itself, not of the next one.
    clock.Advance(trip.Step());
    rows.push_back(row);
  }
  return rows;
}

TEST(Trip, EachSpanHoldsTheLowestAndHighestOfItsRows) {
  ConvertSettings s;
  s.Use16BitTemp = true;
  s.MaxShocks = 700;
  s.CorrectLum = false;
  s.StretchLum = 3;
  Trip trip(s, true);
  // Three halvings: spans of eight rows, the last one short.
  const std::size_t count = Trip::kMaxSpans * 4 + 5;
  // With four rows a span, kMaxSpans * 4 rows would still fit. The five more force the third
  // doubling, from 1 to 2, 4 and then 8 rows a span.
  const std::vector<FedRow> rows = Feed(trip, count);
  ASSERT_EQ(trip.RowsPerSpan(), 8u);
  ASSERT_EQ(trip.Spans().size(), (count + 7) / 8);
  TripSpan whole;
  for (std::size_t k = 0; k < trip.Spans().size(); ++k) {
    // Starts empty and has to take over the first row merged into it; a minimum of 0 left from the
    // start would hide the real one.
    TripSpan expected;
    for (std::size_t i = k * 8; i < std::min(count, k * 8 + 8); ++i) {
      const LogRecord& r = rows[i].record;
      // Luminance is expected stretched and, with the correction off, otherwise raw: 255 becomes
      // 765, more than a byte holds.
      const std::uint32_t lum = r.Lum * 3u;
      const TripSpan one{1,
                         r.Temp,
                         r.Temp,
                         std::min<std::uint16_t>(r.Shock, 700),
                         lum,
                         lum,
                         rows[i].transported ? 1u : 0u};
      expected.Merge(one);
    }
    const TripSpan& got = trip.Spans()[k];
    // Stops at the first span that differs, since a shifted boundary would make the following ones
    // fail as well.
    ASSERT_EQ(got.rows, expected.rows) << k;
    ASSERT_EQ(got.temp_min, expected.temp_min) << k;
    ASSERT_EQ(got.temp_max, expected.temp_max) << k;
    ASSERT_EQ(got.shock_max, expected.shock_max) << k;
    ASSERT_EQ(got.lum_min, expected.lum_min) << k;
    ASSERT_EQ(got.lum_max, expected.lum_max) << k;
    ASSERT_EQ(got.transported_rows, expected.transported_rows) << k;
    whole.Merge(expected);
  }
  // The total is kept for all rows and must not lose any when spans are merged.
  EXPECT_EQ(trip.Whole().rows, count);
  EXPECT_EQ(trip.Whole().temp_max, whole.temp_max);
  EXPECT_EQ(trip.Whole().transported_rows, whole.transported_rows);
}

TEST(Trip, SummaryOfASmallTripInTheTablesForms) {
  ConvertSettings s;
  s.Use16BitTemp = true;
  s.DecimalSeparator = ";";
  s.IsoYear = 2026;
  s.StartMonth = 12;
  s.StartDay = 31;
  s.StartHour = 23;
  s.StartMinute = 59;
  s.StartSecond = 55;
  s.TransportThreshold = 3;
  s.MaxShocks = 1000;
  s.CorrectLum = false;
  s.StretchLum = 2;
  Trip trip(s, false);
  LogClock clock = LogClock::Start(s);
  // 29/128 and 30/128 are both shown as 0.23: the lowest shown is first met
  // in the second row, not where the lowest raw value is.
  const FedRow rows[] = {{{0, 0, 160, 10}, false},
                         {{0, 5, 30, 0}, true},
                         {{0, 1023, 29, 255}, true},
                         {{0, 2, 2881, 3}, false}};
  for (const FedRow& row : rows) {
    trip.Row(row.record, clock, row.transported);
    clock.Advance(trip.Step());
  }
  // The step is 5 seconds. The duration counts the last row's step too, so four rows last 20
  // seconds though the first and last times are 15 apart. Shocks of 5 and 1023 reach the threshold
  // of 3, 2 does not; 1023 is capped at 1000. Luminance 255 is doubled to 510.
  EXPECT_EQ(trip.SummaryText(),
            "  Verwendete Sätze:      4\n"
            "  Erster Satz:           2026-12-31 23:59:55\n"
            "  Letzter Satz:          2027-01-01 00:00:10\n"
            "  Dauer:                 00:00:20\n"
            "  Temperatur min.:       0;23 am 2027-01-01 00:00:00\n"
            "  Temperatur max.:       22;51 am 2027-01-01 00:00:10\n"
            "  Temperatur Mittel:     6;06\n"  // (1.25 + 0.23 + 0.23 + 22.51) / 4 = 6.055
            "  Erschütterungen ab 3:  2 Sätze\n"
            "  Erschütterung max.:    1000\n"
            "  Transportiert:         00:00:10 in 2 Zeilen\n"
            "  Helligkeit min.:       0\n"
            "  Helligkeit max.:       510\n");

  // Without rows there are no extremes or times to show, so only the count is left, and the column
  // closes up to its label.
  EXPECT_EQ(Trip(s, false).SummaryText(), "  Verwendete Sätze:  0\n");
}

TEST(Trip, DurationsAndClockTexts) {
  // Days appear from 86400 seconds on, with their own singular; 3661 seconds are one hour, one
  // minute and one second.
  const std::pair<std::int64_t, const char*> durations[] = {{0, "00:00:00"},
                                                            {59, "00:00:59"},
                                                            {86399, "23:59:59"},
                                                            {86400, "1 Tag 00:00:00"},
                                                            {2 * 86400 + 3661, "2 Tage 01:01:01"}};
  for (const auto& [seconds, text] : durations) EXPECT_EQ(DurationText(seconds), text);

  ConvertSettings s;
  s.StartMonth = 2;
  s.StartDay = 28;
  s.StartHour = 23;
  const LogClock start = LogClock::Start(s);
  // A day and an hour on: no 29 February in the log's clock.
  const LogClock later = ClockAfter(start, 90000);
  // From 28 February 23:00, one hour leads to 1 March and the other 24 to 2 March. The three
  // switches below choose date, time and seconds.
  EXPECT_EQ(ClockText(s, later), "02.03/00:00:00");
  EXPECT_EQ(ClockText(s, later, true, false, false), "02.03");
  EXPECT_EQ(ClockText(s, later, false, true, false), "00:00");
  s.IsoYear = 2028;
  // 2028 is a leap year, yet the date is again 2 March: the year changes the form of the text, not
  // the clock.
  EXPECT_EQ(ClockText(s, ClockAfter(LogClock::Start(s), 90000)), "2028-03-02 00:00:00");
  EXPECT_EQ(ClockText(s, LogClock::Start(s), true, false, false), "2028-02-28");
}

}  // namespace
}  // namespace tessellog::cli
