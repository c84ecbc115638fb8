#include "cli/record_size.h"

#include <cstdint>

#include "engine/log_record.h"

namespace tessellog::cli {
namespace {

// Steps between two records that a logger does not make in 5 seconds.
constexpr unsigned kLumJump = 64;
constexpr unsigned kTempJumpWhole = 16;  // whole units; 16-bit temperatures count 1/128
// Fewer steps than this judge nothing.
constexpr std::uint64_t kMinSteps = 100;

struct Fit {
  std::uint64_t steps = 0;  // pairs of consecutive records before an end marker
  std::uint64_t jumps = 0;  // steps that no logger makes
};

bool Jumps(const LogRecord& a, const LogRecord& b, std::size_t record_size) {
  if (a.Pos != b.Pos) return true;
  const unsigned lum_step = a.Lum > b.Lum ? unsigned{a.Lum} - b.Lum : unsigned{b.Lum} - a.Lum;
  if (lum_step > kLumJump) return true;
  // The temperature's distance on the circle of its values, so that a
  // logger's values around 0 and the largest value count as close.
  const bool wide = record_size == kRecordSize16BitTemp;
  const unsigned modulus = wide ? 65536u : 256u;
  const unsigned forward = (unsigned{a.Temp} - unsigned{b.Temp}) % modulus;
  const unsigned distance = forward < modulus - forward ? forward : modulus - forward;
  return distance > (wide ? kTempJumpWhole * 128 : kTempJumpWhole);
}

template <std::size_t kSize>
Fit FitOf(std::string_view head) {
  Fit fit;
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  const std::size_t count = head.size() / kSize;
  LogRecord previous;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* at = bytes + i * kSize;
    if (IsEndMarkerKey(RecordKey<kSize>(at))) break;
    const LogRecord record = DecodeRecord<kSize>(at);
    if (i > 0) {
      ++fit.steps;
      if (Jumps(previous, record, kSize)) ++fit.jumps;
    }
    previous = record;
  }
  return fit;
}

Fit FitOf(std::string_view head, std::size_t record_size) {
  return record_size == kRecordSize16BitTemp ? FitOf<kRecordSize16BitTemp>(head)
                                             : FitOf<kRecordSize8BitTemp>(head);
}

}  // namespace

std::optional<std::size_t> LikelierRecordSize(std::string_view head, std::size_t record_size) {
  const std::size_t other =
      record_size == kRecordSize16BitTemp ? kRecordSize8BitTemp : kRecordSize16BitTemp;
  head = head.substr(0, kRecordSizeSampleBytes);
  const Fit chosen = FitOf(head, record_size), alternative = FitOf(head, other);
  if (chosen.steps < kMinSteps || alternative.steps < kMinSteps) return std::nullopt;
  // The chosen reading jumps in at least a quarter of its steps, the other
  // one at a tenth of that rate or less: clearly wrong against clearly right.
  const bool chosen_jumps = chosen.jumps * 4 >= chosen.steps;
  const bool other_calm = alternative.jumps * chosen.steps * 10 <= chosen.jumps * alternative.steps;
  if (chosen_jumps && other_calm) return other;
  return std::nullopt;
}

std::string RecordSizeDoubt(std::size_t likelier_size) {
  return likelier_size == kRecordSize8BitTemp
             ? "der Inhalt sieht nach 4-Byte-Sätzen aus, nicht nach 5-Byte-Sätzen; --8bit-temp "
               "liest sie"
             : "der Inhalt sieht nach 5-Byte-Sätzen aus, nicht nach 4-Byte-Sätzen; --16bit-temp "
               "liest sie";
}

}  // namespace tessellog::cli
