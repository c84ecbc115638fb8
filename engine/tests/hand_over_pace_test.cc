// The pace's choice between handing buffers over and writing them here,
// from the time each way took.
#include "engine/hand_over_pace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tessellog {
namespace {

// Runs the pace over `buffers` full buffers, the buffer `i` taking
// cost(i, handed) time units after it by the way chosen for it. Returns the
// ways as runs: "4h 2w" is four buffers handed over, then two written here.
std::string Ways(unsigned buffers, const std::function<std::int64_t(unsigned, bool)>& cost) {
  HandOverPace pace;
  std::string ways;
  std::int64_t now = 1000;
  unsigned run = 0;
  char last = 0;
  for (unsigned i = 0; i < buffers; ++i) {
    const bool handed = pace.HandOver(now);
    const char way = handed ? 'h' : 'w';
    if (way != last && run > 0) {
      ways += std::to_string(run) + last + ' ';
      run = 0;
    }
    last = way;
    ++run;
    now += cost(i, handed);
  }
  return ways + std::to_string(run) + last;
}

TEST(HandOverPace, TakesTheWayThatWasClearlyFasterAndTriesTheOtherNowAndThen) {
  struct Case {
    std::int64_t hand, write;
    const char* ways;
  };
  const Case cases[] = {
      // Handing over is faster: after a spell to warm up and one timed,
      // writing here is tried for a buffer, and again after eight spells.
      {10, 15, "8h 1w 32h 1w 32h 1w 5h"},
      // Writing here is faster: handing over is tried for a spell after
      // eight (the first try of writing here counts as one).
      {15, 10, "8h 29w 4h 32w 4h 3w"},
      // Writing here only a little faster: not worth leaving the thread.
      {100, 95, "8h 1w 32h 1w 32h 1w 5h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hand " << c.hand << ", write " << c.write);
    EXPECT_EQ(Ways(80, [&](unsigned, bool handed) { return handed ? c.hand : c.write; }), c.ways);
  }
}

TEST(HandOverPace, FollowsAMachineWhoseLoadChanges) {
  // Writing here is faster from buffer 40 to 99: the pace finds that at
  // its next try (buffer 41), tries handing over again after eight spells
  // (70 to 73), and goes back once two spells written here were slower
  // (98 to 105).
  const auto cost = [](unsigned i, bool handed) -> std::int64_t {
    return handed ? 10 : (i >= 40 && i < 100 ? 5 : 20);
  };
  EXPECT_EQ(Ways(160, cost), "8h 1w 32h 29w 4h 32w 32h 1w 21h");
}

TEST(HandOverPace, AMomentOfOtherWorkChangesNothing) {
  // Buffer 20 takes as long as four others: its spell is slower than
  // writing here, the one before it is not.
  const auto cost = [](unsigned i, bool handed) -> std::int64_t {
    return handed ? (i == 20 ? 40 : 10) : 12;
  };
  EXPECT_EQ(Ways(48, cost), "8h 1w 32h 1w 6h");
}

TEST(HandOverPace, TheWaitAtASwitchIsLeftOut) {
  // Buffers take 10 handed over and 8 written here, but the first one
  // written here waits 5 for those handed over before. Counted, that wait
  // would make writing here look slower.
  for (const bool left_out : {false, true}) {
    HandOverPace pace;
    std::int64_t now = 0;
    for (unsigned i = 0; i < 2 * HandOverPace::kSpell; ++i) {  // warming up, then timed
      ASSERT_TRUE(pace.HandOver(now));
      now += 10;
    }
    ASSERT_FALSE(pace.HandOver(now));  // the try
    if (left_out) pace.LeaveOut(5);
    now += 5 + 8;
    EXPECT_EQ(pace.HandOver(now), !left_out) << "left out: " << left_out;
  }
}

}  // namespace
}  // namespace tessellog
