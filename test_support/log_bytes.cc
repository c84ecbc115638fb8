/*
 * Builds the bytes of log records with the engine's own EncodeRecord, from a record or from loose
 * field values.
 */
#include "test_support/log_bytes.h"

#include <cstdint>

namespace tessellog::testing {
namespace {

// The casts cut silently: a `pos` of 300 would become 44.
LogRecord Fields(unsigned pos, unsigned shock, unsigned temp, unsigned lum) {
  return {static_cast<std::uint8_t>(pos), static_cast<std::uint16_t>(shock),
          static_cast<std::uint16_t>(temp), static_cast<std::uint8_t>(lum)};
}

}  // namespace

Bytes Encoded(const LogRecord& record, std::size_t record_size) {
  Bytes bytes(record_size);
  EncodeRecord(record, record_size, bytes.data());
  return bytes;
}

Bytes Record4(unsigned pos, unsigned shock, unsigned temp, unsigned lum) {
  // A four-byte record has eight bits for the temperature, so 296 (0x128) is stored as 40 (0x28).
  return Encoded(Fields(pos, shock, temp & 0xFF, lum), kRecordSize8BitTemp);
}

Bytes Record5(unsigned pos, unsigned shock, unsigned temp, unsigned lum) {
  return Encoded(Fields(pos, shock, temp, lum), kRecordSize16BitTemp);
}

}  // namespace tessellog::testing
