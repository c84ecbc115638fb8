// Whether a log's content fits the other record size far better than the one
// it is read with: a 4-byte log whose size is a whole number of 5-byte
// records too (one in five) gives no other sign of being misread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tessellog::cli {

// How much of a log's beginning the check reads: 4000 records of 5 bytes,
// 5000 of 4, a whole number of both.
inline constexpr std::size_t kRecordSizeSampleBytes = 20000;

// The other record size (4 or 5) when `head`, the first bytes of a log (at
// most kRecordSizeSampleBytes are looked at), reads far more plausibly with
// it than with `record_size`; nothing when the reading with `record_size` is
// as good, or when the bytes cannot tell (too few records before an end
// marker, a log that reads alike either way, noise that fits neither).
//
// A record's position bits, luminance and temperature change slowly from
// one record to the next, 5 seconds apart. Read with the wrong size, each
// field takes its bytes from the other fields in turn, so that nearly every
// step jumps: the position changes, the luminance leaps, the 16-bit
// temperature's high byte is some other field. Each reading is taken up to
// its own end marker.
std::optional<std::size_t> LikelierRecordSize(std::string_view head, std::size_t record_size);

// The warning for a log that looks like `likelier_size` records, naming the
// option that reads them (without the "Warnung: " before it).
std::string RecordSizeDoubt(std::size_t likelier_size);

}  // namespace tessellog::cli
