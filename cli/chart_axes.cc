// The scales of a chart's axes and the marks of its time axis.
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "utf8.h"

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

std::vector<TimeMark> TimeMarks(const Trip& trip, double pixels, double char_width, double gap) {
  std::vector<TimeMark> marks;
  const std::int64_t step = trip.Step();
  const double duration = static_cast<double>(trip.Rows()) * static_cast<double>(step);
  if (duration <= 0) return marks;
  const ConvertSettings& settings = trip.Settings();
  const LogClock start = trip.First();
  // Intervals in seconds up to two weeks, then in months.
  constexpr std::int64_t kSeconds[] = {5,     10,    15,     30,     60,     120,   300,
                                       600,   900,   1800,   3600,   7200,   10800, 21600,
                                       43200, 86400, 172800, 604800, 1209600};
  constexpr int kMonths[] = {1, 2, 3, 6, 12, 24, 60, 120, 600};
  const auto label = [&](const LogClock& clock, std::int64_t interval) {
    return interval >= 86400 ? ClockText(settings, clock, true, false, false)
                             : ClockText(settings, clock, true, true, interval < 60);
  };
  // One label more than the intervals: the marks at both ends may come with
  // their labels pushed inwards, to stay inside the picture.
  const auto fits = [&](double count, std::int64_t interval) {
    const double width =
        static_cast<double>(CharacterCount(label(start, interval))) * char_width + gap;
    return (count + 1) * width <= pixels;
  };
  std::optional<std::int64_t> interval;
  for (const std::int64_t candidate : kSeconds) {
    if (candidate >= step && fits(duration / static_cast<double>(candidate), candidate)) {
      interval = candidate;
      break;
    }
  }
  const auto in_range = [&](std::int64_t seconds) {
    return static_cast<double>(seconds) <= duration;
  };
  if (interval) {
    // Marks at the clock's round values, or at midnights: every interval
    // below a day divides it.
    const std::int64_t unit = std::min<std::int64_t>(*interval, 86400);
    const std::int64_t first = (unit - start.TimeOfDay % unit) % unit;
    LogClock clock = ClockAfter(start, first);
    for (std::int64_t t = first; in_range(t); t += *interval) {
      marks.push_back({static_cast<double>(t), label(clock, *interval)});
      for (std::int64_t left = *interval; left > 0; left -= 86400) {
        clock.Advance(std::min<std::int64_t>(left, 86400));
      }
    }
    return marks;
  }
  // Months: the first days of every m-th month, found by walking the days.
  int months = kMonths[std::size(kMonths) - 1];
  for (const int candidate : kMonths) {
    if (fits(duration / (candidate * 30.44 * 86400), 86400)) {
      months = candidate;
      break;
    }
  }
  const std::int64_t first = (86400 - start.TimeOfDay % 86400) % 86400;
  LogClock clock = ClockAfter(start, first);
  for (std::int64_t t = first; in_range(t); t += 86400) {
    if (clock.Day == 1 && (clock.Month - 1) % std::min(months, 12) == 0 &&
        (months <= 12 || (clock.Month == 1 && clock.Year % (months / 12) == 0))) {
      marks.push_back({static_cast<double>(t), label(clock, 86400)});
    }
    clock.Advance(86400);
  }
  return marks;
}

}  // namespace tessellog::cli
