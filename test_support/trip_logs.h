// Logs as a logger writes them on a trip, made in code for checks that
// judge a log by its content: the same trips in 4- and 5-byte records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "test_support/file_contents.h"

namespace tessellog::testing {

enum class TripKind {
  // A parcel's trip as tools/make_sample_log.py draws one: a warehouse,
  // loading with shocks and turns, driving with road bumps through day and
  // night, a night parked, a drop while unloading, a shelf. Where the trip
  // starts in that story, the weather and the noise come from the seed.
  kTrip,
  // A logger lying still: one position, one temperature, one luminance, no
  // shock, in every record (from the seed; the position is never 000000).
  kQuiet,
  // Every field 0 in every record: a log that reads alike with either size.
  kZero,
};

// `records` records of `record_size` (4 or 5) bytes, then the end marker
// when `end_marker`. The same arguments always give the same bytes.
Bytes TripLog(TripKind kind, std::size_t records, std::size_t record_size, std::uint32_t seed,
              bool end_marker = true);

}  // namespace tessellog::testing
