/*
 * Checks the guess whether a log was read with the wrong record size, 4 or 5 bytes. Generated
 * logs, whose true size is known, are judged once as that size and once as the other; an empty
 * result means there is no reason for doubt. The first test picks single situations, the second
 * goes through many generated trips, and the last checks the warning's text.
 */
#include "cli/record_size.h"

#include <gtest/gtest.h>

#include <random>

#include "test_support/log_bytes.h"
#include "test_support/trip_logs.h"

namespace tessellog::cli {
namespace {

using testing::Bytes;
using testing::TripKind;
using testing::TripLog;

// Only borrows the bytes: the log has to outlive the view, as the named logs in these tests do.
std::string_view View(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t OtherSize(std::size_t size) {
  return size == 4 ? 5 : 4;
}

TEST(RecordSize, JudgesOnlyWhatTheBytesShowClearly) {
  std::mt19937 rng(7);
  // The fixed seed gives the same noise in every run. 20000 bytes divide evenly by both sizes,
  // into 5000 or 4000 records, so no cut record at the end plays a part.
  Bytes noise(20000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(rng());
  // `read_as` is the size the caller used; `likelier` is the other size where the bytes speak for
  // it, and empty where they fit or do not allow a judgement.
  struct Case {
    const char* what;
    Bytes log;
    std::size_t read_as;
    std::optional<std::size_t> likelier;
  };
  const Case cases[] = {
      {"an empty log", {}, 5, std::nullopt},
      {"a 4-byte trip read as 5-byte records", TripLog(TripKind::kTrip, 3000, 4, 1), 5, 4},
      {"a 5-byte trip read as 4-byte records", TripLog(TripKind::kTrip, 3000, 5, 1), 4, 5},
      {"a 4-byte trip read right", TripLog(TripKind::kTrip, 3000, 4, 1), 4, std::nullopt},
      {"a 5-byte trip read right", TripLog(TripKind::kTrip, 3000, 5, 1), 5, std::nullopt},
      {"a quiet 4-byte log read as 5-byte records", TripLog(TripKind::kQuiet, 3000, 4, 2), 5, 4},
      {"a quiet 5-byte log read as 4-byte records", TripLog(TripKind::kQuiet, 3000, 5, 2), 4, 5},
      {"a quiet 4-byte log read right", TripLog(TripKind::kQuiet, 3000, 4, 2), 4, std::nullopt},
      {"a quiet 5-byte log read right", TripLog(TripKind::kQuiet, 3000, 5, 2), 5, std::nullopt},
      {"zeros read alike either way", TripLog(TripKind::kZero, 3000, 4, 0), 5, std::nullopt},
      {"zeros read alike either way", TripLog(TripKind::kZero, 3000, 5, 0), 4, std::nullopt},
      {"too short to judge", TripLog(TripKind::kTrip, 90, 4, 3), 5, std::nullopt},
      {"too short to judge", TripLog(TripKind::kTrip, 90, 5, 3), 4, std::nullopt},
      // What lies behind the end marker is not data: a 4-byte log of 50
      // records, then bytes that read calmly as 4- and 5-byte records alike.
      {"ends too soon to judge",
       testing::Concat({TripLog(TripKind::kTrip, 50, 4, 4), TripLog(TripKind::kZero, 3000, 4, 0)}),
       5, std::nullopt},
      {"an end marker first",
       testing::Concat({Bytes(20, 255), TripLog(TripKind::kTrip, 3000, 4, 5)}), 5, std::nullopt},
      {"noise fits neither size", noise, 5, std::nullopt},
      {"noise fits neither size", noise, 4, std::nullopt},
      // Only the beginning is looked at.
      {"a right beginning, then noise",
       testing::Concat({TripLog(TripKind::kTrip, 5000, 4, 6, false), noise}), 4, std::nullopt},
  };
  // The same description can stand for two cases, so the message also gives the size the log was
  // read as.
  for (const Case& c : cases) {
    EXPECT_EQ(LikelierRecordSize(View(c.log), c.read_as), c.likelier)
        << c.what << ", read as " << c.read_as << "-byte records";
  }
}

// Silent on the logs of many trips read with their own size, also when too
// short to judge; a warning for every long enough one read with the other.
TEST(RecordSize, SilentOnRightLogsOfManyTripsAndWarnsOfEveryMisreadOne) {
  // Lengths on both sides of the limit for a judgement, which lies near 100 records, as well as
  // far from it.
  const std::size_t lengths[] = {1, 40, 99, 101, 150, 400, 1500, 4000, 6000};
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    const TripKind kind = seed % 5 == 0 ? TripKind::kQuiet : TripKind::kTrip;
    // Nine lengths and a quiet log at every fifth seed share no factor, so within 45 seeds each
    // length comes up with both kinds of log.
    const std::size_t records = lengths[seed % std::size(lengths)];
    for (const std::size_t size : {std::size_t{4}, std::size_t{5}}) {
      const Bytes log = TripLog(kind, records, size, seed, seed % 3 != 0);
      const std::string what = (kind == TripKind::kQuiet ? "quiet log, seed " : "trip, seed ") +
                               std::to_string(seed) + ", " + std::to_string(records) +
                               " records of " + std::to_string(size) + " bytes";
      // A false alarm would be wrong at any length, so this holds without regard to `judged`.
      EXPECT_EQ(LikelierRecordSize(View(log), size), std::nullopt) << what;
      // Enough records for both readings: 100 steps of the shorter.
      const bool judged = records * size >= 101 * 5;
      // The limit is 505 bytes. 101 records of 5 bytes just reach it and must be doubted when read
      // as 4-byte ones; 101 records of 4 bytes are only 404 bytes, 100 whole records do not come
      // together in the longer reading, and the answer stays empty.
      EXPECT_EQ(LikelierRecordSize(View(log), OtherSize(size)),
                judged ? std::optional<std::size_t>(size) : std::nullopt)
          << what << ", read as " << OtherSize(size) << "-byte records";
    }
  }
}

// The argument is the likelier size, not the one in use: 4 means that the log was read as 5-byte
// records, and the text has to offer the switch to 4.
TEST(RecordSize, TheWarningNamesTheOptionThatReadsTheLikelierSize) {
  EXPECT_EQ(RecordSizeDoubt(4),
            "der Inhalt sieht nach 4-Byte-Sätzen aus, nicht nach 5-Byte-Sätzen; --8bit-temp "
            "liest sie");
  EXPECT_EQ(RecordSizeDoubt(5),
            "der Inhalt sieht nach 5-Byte-Sätzen aus, nicht nach 4-Byte-Sätzen; --16bit-temp "
            "liest sie");
}

}  // namespace
}  // namespace tessellog::cli
