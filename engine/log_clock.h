// The run's clock: the date and time of the current record.
#pragma once

#include <cstdint>

#include "engine/convert_settings.h"

namespace tessellog {

// Date and time of the current record. Counts in 64 bits: with a step of a
// day or more, TimeOfDay grows with every row. Sixteen bytes, which a run
// keeps in registers.
struct LogClock {
  std::int64_t TimeOfDay = 0;  // seconds since midnight; never negative
  std::uint16_t Day = 1;       // as the start fields give them: 0 to 65535
  std::uint16_t Month = 1;
  // IsoYear at the start, one more at each turn from month 12 to month 1.
  std::int32_t Year = 0;

  static LogClock Start(const ConvertSettings& settings);
  // The seconds from one row to the next: 5 for each record a row stands for.
  static std::int64_t Step(const ConvertSettings& settings) {
    return std::int64_t{settings.ReduceData} * 5;
  }

  // Adds `step` seconds, passing at most one midnight per call. The month
  // length is looked up with the month clamped into 1..12.
  void Advance(std::int64_t step) {
    TimeOfDay += step;
    if (TimeOfDay >= 86400) *this = AfterMidnight(*this);
  }

 private:
  // By value, not by address: a run keeps its clock in registers, which a
  // call with the clock's address would prevent.
  static LogClock AfterMidnight(LogClock clock);
};
static_assert(sizeof(LogClock) == 16);

}  // namespace tessellog
