#include "engine/log_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessellog {
namespace {

TEST(LogClock, LargestStepNeverOverflows) {
  // ReduceData 65535: each row adds 327675 s and takes off one day only.
  LogClock clock;
  for (int i = 0; i < 1000; ++i) clock.Advance(65535 * 5);
  EXPECT_EQ(clock.TimeOfDay, std::int64_t{1000} * (65535 * 5 - 86400));
}

}  // namespace
}  // namespace tessellog
