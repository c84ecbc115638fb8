/*
 * Builds synthetic logs whose bytes depend on the arguments alone. TripLog seeds one generator,
 * draws a trip's fixed traits from it, then walks record by record: the record's number gives an
 * hour in the story, PhaseAt turns that into a phase, and phase, daylight and noise give the
 * values that Append clamps, scales and encodes. The draws share that generator, so adding,
 * removing or reordering one changes what follows.
 */
#include "test_support/trip_logs.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/log_record.h"

namespace tessellog::testing {
namespace {

// One record every 5 seconds, since 3600 / 720 = 5.
constexpr double kRecordsPerHour = 720;
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint8_t kUpright = 0b000101, kOnSide = 0b010001, kTipped = 0b100110;

enum class Phase { kWarehouse, kLoading, kDriving, kParked, kUnloading, kShelf };

// A bound belongs to the later phase: hour 2.0 is already driving. The shelf has no end, so long
// logs stay there.
Phase PhaseAt(double hour) {
  if (hour < 1.5) return Phase::kWarehouse;
  if (hour < 2.0) return Phase::kLoading;
  if (hour < 13.0) return Phase::kDriving;
  if (hour < 24.5) return Phase::kParked;
  if (hour < 32.0) return Phase::kDriving;
  if (hour < 32.5) return Phase::kUnloading;
  return Phase::kShelf;
}

// 0 at night, 1 at noon; sunrise 6:00, sunset 20:00.
double Daylight(double clock_hour) {
  const double h = std::fmod(clock_hour, 24);
  return h < 6 || h > 20 ? 0 : std::sin(kPi * (h - 6) / 14);
}

void Append(Bytes& log, std::uint8_t pos, double shock, double temp, double lum,
            std::size_t record_size) {
  LogRecord record;
  record.Pos = pos;
  // The fraction of a shock is cut, not rounded: 39.7 is stored as 39.
  record.Shock = static_cast<std::uint16_t>(std::clamp(shock, 0.0, 1023.0));
  const bool wide = record_size == kRecordSize16BitTemp;
  // Five-byte records hold 1/128 degrees, so 19.5 becomes 2496; four-byte ones hold whole degrees,
  // so it becomes 20. Temperatures below zero are stored as 0 in both.
  record.Temp = static_cast<std::uint16_t>(
      std::clamp(std::round(wide ? temp * 128 : temp), 0.0, wide ? 65535.0 : 255.0));
  record.Lum = static_cast<std::uint8_t>(std::clamp(std::round(lum), 0.0, 255.0));
  const std::size_t at = log.size();
  log.resize(at + record_size);
  EncodeRecord(record, record_size, log.data() + at);
  // Only the last record may end the log.
  if (IsEndMarkerKey(record_size == kRecordSize16BitTemp
                         ? RecordKey<kRecordSize16BitTemp>(log.data() + at)
                         : RecordKey<kRecordSize8BitTemp>(log.data() + at))) {
    // With 254 as its last byte the record differs from the run of 255s that TripLog writes as end
    // marker.
    log[log.size() - 1] = 254;
  }
}

}  // namespace

Bytes TripLog(TripKind kind, std::size_t records, std::size_t record_size, std::uint32_t seed,
              bool end_marker) {
  std::mt19937 rng(seed);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(rng);
  };
  const auto chance = [&](double p) { return uniform(0, 1) < p; };
  const auto gauss = [&](double sigma) { return std::normal_distribution<double>(0, sigma)(rng); };
  Bytes log;
  log.reserve((records + 1) * record_size);
  if (kind == TripKind::kQuiet) {
    // The remainder 0 to 62 plus 1 gives 1 to 63, so position 0 cannot occur.
    const auto pos = static_cast<std::uint8_t>(1 + rng() % 63);
    const double temp = uniform(-5, 40), lum = chance(0.5) ? 0 : uniform(0, 255);
    for (std::size_t i = 0; i < records; ++i) Append(log, pos, 0, temp, lum, record_size);
  } else if (kind == TripKind::kZero) {
    for (std::size_t i = 0; i < records; ++i) Append(log, 0, 0, 0, 0, record_size);
  } else {
    const double story_start = uniform(0, 36), start_clock = uniform(0, 24);
    const double climate = uniform(2, 24), swing = uniform(2, 10), noise = uniform(0.1, 0.6);
    std::uint8_t pos = chance(0.8) ? kUpright : kOnSide;
    for (std::size_t i = 0; i < records; ++i) {
      const double hour = story_start + static_cast<double>(i) / kRecordsPerHour;
      const double clock = start_clock + hour;
      const double light = Daylight(clock);
      // Coldest at 3:00 and warmest at 15:00: climate 10 with swing 5 runs from 5 to 15.
      const double outside = climate + swing * std::sin(2 * kPi * (clock - 9) / 24);
      const Phase phase = PhaseAt(hour);
      double shock = 0, temp = 0, lum = 0;
      switch (phase) {
        case Phase::kLoading:
          if (chance(0.08)) shock = uniform(150, 600);
          if (chance(0.01)) pos = chance(0.5) ? kUpright : kOnSide;
          break;
        case Phase::kDriving:
          if (chance(0.15)) shock = uniform(2, 40);
          if (chance(0.004)) shock = uniform(120, 350);
          if (pos != kUpright && chance(0.002)) pos = kUpright;
          break;
        case Phase::kUnloading:
          if (chance(0.06)) shock = uniform(100, 450);
          if (chance(0.01)) {
            shock = 1000;
            // The position is kept between records, so the parcel stays tipped on the shelf.
            pos = kTipped;
          }
          break;
        default:
          break;
      }
      if (phase == Phase::kWarehouse || phase == Phase::kShelf) {
        temp = 19 + gauss(noise);
        const double h = std::fmod(clock, 24);
        lum = h >= 7 && h < 19 ? 60 + gauss(2) : 0;
      } else if (phase == Phase::kParked) {
        temp = outside + gauss(noise);
        // At night this is noise around 0; Append turns the negative half into 0.
        lum = 40 * light + gauss(1);
      } else {
        temp = outside + 4 * light + gauss(noise);
        lum = light > 0 ? 90 * light + gauss(3) : 0;
      }
      Append(log, pos, shock, temp, lum, record_size);
    }
  }
  if (end_marker) log.insert(log.end(), record_size, 255);
  return log;
}

}  // namespace tessellog::testing
