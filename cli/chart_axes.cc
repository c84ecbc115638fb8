// The scales of a chart's axes and the marks of its time axis.
#include "cli/chart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/utf8.h"

namespace tessellog::cli {

std::vector<double> AxisScale::Values() const {
  std::vector<double> values;
  const auto count = static_cast<int>(std::lround((high - low) / step));
  for (int i = 0; i <= count; ++i) values.push_back(low + step * i);
  return values;
}

AxisScale NiceScale(double low, double high, int count, bool whole_numbers) {
  if (!(high > low)) high = low + (whole_numbers ? 1 : 0.5);
  const double raw = (high - low) / std::max(count, 1);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double normal = raw / magnitude;
  double step = (normal <= 1 ? 1 : normal <= 2 ? 2 : normal <= 5 ? 5 : 10) * magnitude;
  if (whole_numbers) step = std::max(step, 1.0);
  AxisScale scale;
  scale.step = step;
  scale.low = std::floor(low / step + 1e-9) * step;
  scale.high = std::ceil(high / step - 1e-9) * step;
  if (scale.high <= scale.low) scale.high = scale.low + step;
  scale.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return scale;
}

namespace {

// Intervals between time marks in seconds, up to two weeks; then in months.
constexpr std::int64_t kMarkSeconds[] = {5,     10,    15,     30,     60,     120,   300,
                                         600,   900,   1800,   3600,   7200,   10800, 21600,
                                         43200, 86400, 172800, 604800, 1209600};
constexpr int kMarkMonths[] = {1, 2, 3, 6, 12, 24, 60, 120, 600};

// What the time axis needs to know of a trip to place its marks.
struct TimeAxis {
  const ConvertSettings& settings;
  LogClock start;   // the first row's clock
  double duration;  // seconds the rows cover
  double pixels, char_width, gap;

  // A mark's label: the date alone from daily marks on, with the seconds
  // only below a minute.
  std::string Label(const LogClock& clock, std::int64_t interval) const {
    return interval >= 86400 ? ClockText(settings, clock, true, false, false)
                             : ClockText(settings, clock, true, true, interval < 60);
  }
  // Whether `count` intervals' labels fit. One label more than the
  // intervals: the marks at both ends may come with their labels pushed
  // inwards, to stay inside the picture.
  bool Fits(double count, std::int64_t interval) const {
    const double width =
        static_cast<double>(CharacterCount(Label(start, interval))) * char_width + gap;
    return (count + 1) * width <= pixels;
  }
  bool InRange(std::int64_t seconds) const { return static_cast<double>(seconds) <= duration; }
};

// The shortest interval of whole seconds, no shorter than the rows' `step`,
// whose labels fit; none when even two weeks are too short.
std::optional<std::int64_t> SecondsInterval(const TimeAxis& axis, std::int64_t step) {
  for (const std::int64_t candidate : kMarkSeconds) {
    if (candidate >= step && axis.Fits(axis.duration / static_cast<double>(candidate), candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Marks every `interval` at the clock's round values, or at midnights:
// every interval below a day divides it.
std::vector<TimeMark> MarksEvery(const TimeAxis& axis, std::int64_t interval) {
  std::vector<TimeMark> marks;
  const std::int64_t unit = std::min<std::int64_t>(interval, 86400);
  const std::int64_t first = (unit - axis.start.TimeOfDay % unit) % unit;
  LogClock clock = ClockAfter(axis.start, first);
  for (std::int64_t t = first; axis.InRange(t); t += interval) {
    marks.push_back({static_cast<double>(t), axis.Label(clock, interval)});
    for (std::int64_t left = interval; left > 0; left -= 86400) {
      clock.Advance(std::min<std::int64_t>(left, 86400));
    }
  }
  return marks;
}

// The fewest months between marks whose labels fit, at most the longest
// interval.
int MonthsInterval(const TimeAxis& axis) {
  for (const int candidate : kMarkMonths) {
    if (axis.Fits(axis.duration / (candidate * 30.44 * 86400), 86400)) return candidate;
  }
  return kMarkMonths[std::size(kMarkMonths) - 1];
}

// Marks on the first day of every `months`-th month of a year, or, past a
// year, of every `months` / 12-th year's January; found by walking the days.
std::vector<TimeMark> MarksEveryMonths(const TimeAxis& axis, int months) {
  std::vector<TimeMark> marks;
  const std::int64_t first = (86400 - axis.start.TimeOfDay % 86400) % 86400;
  LogClock clock = ClockAfter(axis.start, first);
  for (std::int64_t t = first; axis.InRange(t); t += 86400) {
    if (clock.Day == 1 && (clock.Month - 1) % std::min(months, 12) == 0 &&
        (months <= 12 || (clock.Month == 1 && clock.Year % (months / 12) == 0))) {
      marks.push_back({static_cast<double>(t), axis.Label(clock, 86400)});
    }
    clock.Advance(86400);
  }
  return marks;
}

}  // namespace

std::vector<TimeMark> TimeMarks(const Trip& trip, double pixels, double char_width, double gap) {
  const std::int64_t step = trip.Step();
  const double duration = static_cast<double>(trip.Rows()) * static_cast<double>(step);
  if (duration <= 0) return {};
  const TimeAxis axis{trip.Settings(), trip.First(), duration, pixels, char_width, gap};
  if (const auto interval = SecondsInterval(axis, step)) return MarksEvery(axis, *interval);
  return MarksEveryMonths(axis, MonthsInterval(axis));
}

}  // namespace tessellog::cli
