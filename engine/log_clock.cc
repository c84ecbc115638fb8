#include "log_clock.h"

#include <algorithm>
#include <cstddef>

namespace tessellog {

LogClock LogClock::Start(const ConvertSettings& settings) {
  LogClock clock;
  clock.TimeOfDay = std::int64_t{settings.StartHour} * 3600 +
                    std::int64_t{settings.StartMinute} * 60 + settings.StartSecond;
  clock.Day = settings.StartDay;
  clock.Month = settings.StartMonth;
  return clock;
}

LogClock LogClock::AfterMidnight(LogClock clock) {
  clock.TimeOfDay -= 86400;
  ++clock.Day;
  if (clock.Day > MonthLengths[static_cast<std::size_t>(std::clamp(clock.Month, 1, 12) - 1)]) {
    clock.Day = 1;
    if (++clock.Month > 12) clock.Month = 1;
  }
  return clock;
}

}  // namespace tessellog
