/*
 * Gathers a run's rows one at a time into running figures and, if asked, into a bounded list of
 * spans, then renders the figures as German labels and values. Each row becomes a span of one row,
 * merged by the same rule into the whole trip and into its chart span. Rows must arrive in trip
 * order, since the first and last clocks and the span index depend on it. The free functions at
 * the end turn clocks, durations and raw temperatures into texts and numbers.
 */
#include "cli/trip.h"

#include <algorithm>
#include <utility>

#include "common/utf8.h"

namespace tessellog::cli {
// An empty span holds zeros that are not measurements, so both empty cases are settled first:
// merged blindly, its temp_min of 0 would beat a real minimum of 300.
void TripSpan::Merge(const TripSpan& other) {
  if (other.rows == 0) return;
  if (rows == 0) {
    *this = other;
    return;
  }
  rows += other.rows;
  temp_min = std::min(temp_min, other.temp_min);
  temp_max = std::max(temp_max, other.temp_max);
  shock_max = std::max(shock_max, other.shock_max);
  lum_min = std::min(lum_min, other.lum_min);
  lum_max = std::max(lum_max, other.lum_max);
  transported_rows += other.transported_rows;
}

// Marks a table entry not computed yet; 0 would not do, as it can be a real temperature.
constexpr std::uint64_t kUnmade = ~std::uint64_t{0};

// Luminance values are all made up front, temperatures only when met, as their table may have
// 65536 entries. Without Use16BitTemp it has 256, so raw temperatures must then stay below 256.
Trip::Trip(const ConvertSettings& settings, bool spans)
    : settings_(settings),
      lum_values_(256),
      shown_temps_(settings.Use16BitTemp ? 65536 : 256, kUnmade),
      keep_spans_(spans) {
  for (unsigned lum = 0; lum < lum_values_.size(); ++lum) {
    lum_values_[lum] = LuminanceValue(static_cast<std::uint8_t>(lum), settings);
  }
}

void Trip::Row(const LogRecord& record, const LogClock& clock, bool transported) {
  const std::uint32_t lum = lum_values_[record.Lum];
  const TripSpan row{1,   record.Temp, record.Temp,          ShownShock(record.Shock, settings_),
                     lum, lum,         transported ? 1u : 0u};
  const std::uint64_t shown_temp = ShownTemperature(record.Temp);
  // The first row sets every clock, because whole_ has no extremes to compare with yet. Later rows
  // are compared before the merge below, which would hide that they set a new extreme.
  if (rows_ == 0) {
    first_ = temp_min_at_ = temp_max_at_ = clock;
  } else {
    // The first row of the lowest and of the highest temperature shown. The
    // texts grow with the raw values, several of which may share one text.
    if (shown_temp < ShownTemperature(whole_.temp_min)) temp_min_at_ = clock;
    if (shown_temp > ShownTemperature(whole_.temp_max)) temp_max_at_ = clock;
  }
  last_ = clock;
  whole_.Merge(row);
  shown_temp_sum_ += shown_temp;
  // Tests the raw shock, not the clipped one that the span keeps.
  if (record.Shock >= settings_.TransportThreshold) ++shocks_;
  if (keep_spans_) {
    // With one row per span, row 16384 gets index 16384, which is full. Halving leaves 8192 spans
    // of two rows, and the index becomes 16384 / 2 = 8192, the next free place.
    std::uint64_t index = rows_ / rows_per_span_;
    if (index == kMaxSpans) {
      // Full: each pair of spans becomes one, twice as long.
      for (std::size_t k = 0; k < kMaxSpans / 2; ++k) {
        // Works in place: the sources 2k and 2k + 1 are never below k, so no span is overwritten
        // before it is read.
        spans_[k] = spans_[2 * k];
        spans_[k].Merge(spans_[2 * k + 1]);
      }
      spans_.resize(kMaxSpans / 2);
      rows_per_span_ *= 2;
      index = rows_ / rows_per_span_;
    }
    // Rows come without gaps, so the index is at most one past the last span.
    if (index == spans_.size()) spans_.emplace_back();
    spans_[index].Merge(row);
  }
  // Counted last, as the first-row test and the span index need the number of rows before this
  // one.
  ++rows_;
}

// Fills the table through the reference on first use, so each raw value is converted once.
std::uint64_t Trip::ShownTemperature(std::uint16_t temp) {
  std::uint64_t& shown = shown_temps_[temp];
  if (shown == kUnmade) shown = TemperatureHundredths(temp, settings_);
  return shown;
}

std::vector<std::pair<std::string, std::string>> Trip::SummaryLines() const {
  std::vector<std::pair<std::string, std::string>> lines;
  lines.emplace_back("Verwendete Sätze", std::to_string(rows_));
  // Without rows there is no clock to show and the mean would divide by zero, so the count stands
  // alone.
  if (rows_ > 0) {
    const auto step = static_cast<std::uint64_t>(Step());
    // In hundredths, halves up.
    const std::uint64_t mean =
        shown_temp_sum_ / rows_ + (shown_temp_sum_ % rows_ * 2 >= rows_ ? 1 : 0);
    lines.emplace_back("Erster Satz", ClockText(settings_, first_));
    lines.emplace_back("Letzter Satz", ClockText(settings_, last_));
    // Each row stands for a full step, the last one too: 3 rows at 60 seconds last 00:03:00,
    // though their clocks lie only two minutes apart.
    lines.emplace_back("Dauer", DurationText(static_cast<std::int64_t>(rows_ * step)));
    lines.emplace_back("Temperatur min.", TemperatureText(whole_.temp_min, settings_) + " am " +
                                              ClockText(settings_, temp_min_at_));
    lines.emplace_back("Temperatur max.", TemperatureText(whole_.temp_max, settings_) + " am " +
                                              ClockText(settings_, temp_max_at_));
    // The mean was rounded by doubling the remainder: a sum of 7 over 2 rows gives 3, remainder 1,
    // and so 4.
    lines.emplace_back("Temperatur Mittel", HundredthsText(mean, settings_.DecimalSeparator));
    lines.emplace_back("Erschütterungen ab " + std::to_string(settings_.TransportThreshold),
                       std::to_string(shocks_) + (shocks_ == 1 ? " Satz" : " Sätze"));
    lines.emplace_back("Erschütterung max.", std::to_string(whole_.shock_max));
    lines.emplace_back("Transportiert",
                       DurationText(static_cast<std::int64_t>(whole_.transported_rows * step)) +
                           " in " + std::to_string(whole_.transported_rows) +
                           (whole_.transported_rows == 1 ? " Zeile" : " Zeilen"));
    lines.emplace_back("Helligkeit min.", std::to_string(whole_.lum_min));
    lines.emplace_back("Helligkeit max.", std::to_string(whole_.lum_max));
  }
  return lines;
}

std::string Trip::SummaryText() const {
  const auto lines = SummaryLines();
  std::size_t width = 0;
  // Counts characters, not bytes: "Sätze" has 5 characters in 6 bytes, and byte widths would put
  // the values out of line.
  for (const auto& line : lines) width = std::max(width, CharacterCount(line.first));
  std::string text;
  for (const auto& [label, value] : lines) {
    text += "  " + label + ":" + std::string(width - CharacterCount(label) + 2, ' ') + value + "\n";
  }
  return text;
}

// Lets the table's own formatter write the item, with every other column switched off, so that the
// text follows the table's form.
std::string ClockText(const ConvertSettings& settings, const LogClock& clock, bool date, bool time,
                      bool seconds) {
  ConvertSettings columns = settings;
  columns.Use16BitTemp = false;  // spares the formatter its 16-bit table
  columns.IncludeDate = date;
  columns.IncludeTime = time;
  columns.IncludeSeconds = seconds;
  columns.IncludePos = columns.IncludeTemp = columns.IncludeShocks = false;
  columns.IncludeLum = columns.IncludeTrans = false;
  std::string text = RowFormatter(columns).FormatRow({}, clock, false);
  // The item's tab and the line end, and the "/" that ends a date alone.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
    text.pop_back();
  }
  if (date && !time && !text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// A count below one day, or a negative one, goes to Advance in a single step; 200000 seconds take
// two whole days and then 27200 seconds.
LogClock ClockAfter(LogClock start, std::int64_t seconds) {
  // Whole days first: the clock passes one midnight per step.
  for (; seconds >= 86400; seconds -= 86400) start.Advance(86400);
  start.Advance(seconds);
  return start;
}

// Expects no negative count, as the parts are cast to unsigned. 90061 seconds leave 3661 after one
// day: "1 Tag 01:01:01".
std::string DurationText(std::int64_t seconds) {
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  std::string text;
  if (days > 0) text = std::to_string(days) + (days == 1 ? " Tag " : " Tage ");
  return text + TwoDigits(static_cast<std::uint64_t>(rest / 3600)) + ":" +
         TwoDigits(static_cast<std::uint64_t>(rest % 3600 / 60)) + ":" +
         TwoDigits(static_cast<std::uint64_t>(rest % 60));
}

// Not rounded, unlike the shown hundredths: raw 2560 with a stretch of 1 gives 20.0 in 16-bit
// mode.
double TemperatureValue(std::uint16_t temp, const ConvertSettings& settings) {
  const double product = static_cast<double>(temp) * settings.StretchTemp;
  return settings.Use16BitTemp ? product / 128 : product;
}

}  // namespace tessellog::cli
