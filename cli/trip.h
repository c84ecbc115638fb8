// What a run's rows tell about the trip: the figures of --summary and the
// data of --plot, gathered from the rows as the table gets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/convert.h"
#include "engine/convert_settings.h"
#include "engine/log_clock.h"
#include "engine/log_record.h"
#include "engine/row_formatter.h"
#include "engine/table_text.h"

namespace tessellog::cli {

// The rows of an equal share of the trip, merged.
struct TripSpan {
  std::uint64_t rows = 0;
  std::uint16_t temp_min = 0, temp_max = 0;  // raw temperatures
  std::uint16_t shock_max = 0;               // shown (clipped) shock
  std::uint32_t lum_min = 0, lum_max = 0;    // luminance values as written
  std::uint64_t transported_rows = 0;

  void Merge(const TripSpan& other);
};

class Trip : public RowObserver {
 public:
  // The settings of the run (the step, the scaling and the clock's form
  // come from them). With `spans`, the rows are also kept as spans for a
  // chart: at most kMaxSpans of them, each of as many rows, however long
  // the log.
  Trip(const ConvertSettings& settings, bool spans);

  void Row(const LogRecord& record, const LogClock& clock, bool transported) override;

  static constexpr std::size_t kMaxSpans = 16384;

  std::uint64_t Rows() const { return rows_; }
  const ConvertSettings& Settings() const { return settings_; }
  // The seconds one row stands for.
  std::int64_t Step() const { return LogClock::Step(settings_); }
  const LogClock& First() const { return first_; }
  const LogClock& Last() const { return last_; }
  // Spans of RowsPerSpan() rows each, in order; the last may have fewer.
  const std::vector<TripSpan>& Spans() const { return spans_; }
  std::uint64_t RowsPerSpan() const { return rows_per_span_; }
  // The whole trip as one span.
  const TripSpan& Whole() const { return whole_; }

  // The summary's lines, German, each ending in a line end. The figures are
  // those of the table's texts: the lowest temperature is the lowest the
  // table shows, at the first row that shows it; the mean is the mean of the
  // temperatures as shown, in the table's form with two decimals.
  std::string SummaryText() const;
  // The same figures as labels and values, in the summary's order.
  std::vector<std::pair<std::string, std::string>> SummaryLines() const;

 private:
  // The temperature item of `temp` as a number of hundredths: what a
  // spreadsheet reads from it. Made from the item's text as first needed.
  std::uint64_t ShownTemperature(std::uint16_t temp);

  ConvertSettings settings_;
  std::vector<std::uint32_t> lum_values_;   // LuminanceValue of each raw value
  std::vector<std::uint64_t> shown_temps_;  // ShownTemperature, or kUnmade
  bool keep_spans_;
  std::uint64_t rows_ = 0;
  LogClock first_, last_;
  TripSpan whole_;
  std::uint64_t shown_temp_sum_ = 0;  // hundredths
  LogClock temp_min_at_, temp_max_at_;
  std::uint64_t shocks_ = 0;  // rows whose shock reaches the transport threshold
  std::vector<TripSpan> spans_;
  std::uint64_t rows_per_span_ = 1;
};

// A date and time in the table's form (the date, the time and the seconds
// as the --iso-dates choice of `settings` writes them), for texts about a
// run; `date`, `time`, `seconds` choose the parts. A date alone loses the
// "/" that ends it in the table.
std::string ClockText(const ConvertSettings& settings, const LogClock& clock, bool date = true,
                      bool time = true, bool seconds = true);

// The clock `seconds` after `start`, by the clock's own rule.
LogClock ClockAfter(LogClock start, std::int64_t seconds);

// "12:05:00", "1 Tag 00:00:05", "3 Tage 01:00:00".
std::string DurationText(std::int64_t seconds);

// The value of a raw temperature as the table means it: the product with
// StretchTemp, divided by 128 for 16-bit temperatures.
double TemperatureValue(std::uint16_t temp, const ConvertSettings& settings);

}  // namespace tessellog::cli
