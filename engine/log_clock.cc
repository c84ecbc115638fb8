/*
 * Sets the run's clock from the start fields and carries it over midnight into the next day, month
 * and year.
 */
#include "engine/log_clock.h"

#include <algorithm>
#include <cstddef>

namespace tessellog {

LogClock LogClock::Start(const ConvertSettings& settings) {
  LogClock clock;
  clock.TimeOfDay = std::int64_t{settings.StartHour} * 3600 +
                    std::int64_t{settings.StartMinute} * 60 + settings.StartSecond;
  clock.Day = settings.StartDay;
  clock.Month = settings.StartMonth;
  clock.Year = settings.IsoYear;
  return clock;
}

LogClock LogClock::AfterMidnight(LogClock clock) {
  clock.TimeOfDay -= 86400;
  // Counted in int: a stored start day or month may be 65535.
  const int day = clock.Day + 1;
  const int month = clock.Month;
  // A start day past the month's end also turns the month: day 40 of month 1 is followed by day 1
  // of month 2.
  if (day > MonthLengths[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)]) {
    clock.Day = 1;
    // Months above 12 turn to 1 as well.
    if (month >= 12) {
      clock.Month = 1;
      ++clock.Year;
    } else {
      clock.Month = static_cast<std::uint16_t>(month + 1);
    }
  } else {
    clock.Day = static_cast<std::uint16_t>(day);
  }
  return clock;
}

}  // namespace tessellog
