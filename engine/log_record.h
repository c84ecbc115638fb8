// The logger's record layout and its decoding.
//
// A log is a plain sequence of fixed-size records from byte 0 on: no header,
// no padding. Offsets within one record:
//
//   4-byte  5-byte  content
//   0       0       bits 7-6: shock bits 9-8; bits 5-0: position pattern
//   1       1       shock bits 7-0
//   2       2       temperature (4-byte: whole value; 5-byte: low byte)
//   -       3       temperature high byte (5-byte only)
//   3       4       luminance
//
// The data end at the first used record whose bytes 0, 1, 2 and luminance
// byte are all 255 (the 5-byte high temperature byte is not looked at), or
// at the end of the file.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace tessellog {

inline constexpr std::size_t kRecordSize8BitTemp = 4;
inline constexpr std::size_t kRecordSize16BitTemp = 5;

inline constexpr std::uint8_t kPosMask = 0x3F;

// One decoded record; every field is unsigned.
struct LogRecord {
  std::uint8_t Pos = 0;     // 0 to 63
  std::uint16_t Shock = 0;  // 0 to 1023
  std::uint16_t Temp = 0;   // 0 to 255, or 0 to 65535 in 5-byte records
  std::uint8_t Lum = 0;     // 0 to 255

  bool operator==(const LogRecord&) const = default;
};

// A record's key: the four bytes that are laid out alike in both sizes and
// that the end marker is made of, as one number. Bits 0-7 hold byte 0 (shock
// bits 9-8 and the position), bits 8-15 the low shock byte, bits 16-23 the
// temperature's (low) byte and bits 24-31 the luminance byte; only a 16-bit
// temperature's high byte is left out.
template <std::size_t kRecordSize>
inline std::uint32_t RecordKey(const unsigned char* bytes) {
  static_assert(kRecordSize == kRecordSize8BitTemp || kRecordSize == kRecordSize16BitTemp);
  // Written so that a compiler makes one load of the first four bytes.
  const std::uint32_t first_four = bytes[0] | (std::uint32_t{bytes[1]} << 8) |
                                   (std::uint32_t{bytes[2]} << 16) |
                                   (std::uint32_t{bytes[3]} << 24);
  if constexpr (kRecordSize == kRecordSize8BitTemp) return first_four;
  return (first_four & 0x00FFFFFFu) | (std::uint32_t{bytes[4]} << 24);
}

// The end marker: bytes 0, 1, 2 and the luminance byte all 255.
inline bool IsEndMarkerKey(std::uint32_t key) {
  return key == 0xFFFFFFFFu;
}

inline std::uint16_t KeyShock(std::uint32_t key) {
  return static_cast<std::uint16_t>(((key & 0xC0u) << 2) | ((key >> 8) & 0xFFu));
}

// The shock of a key as its bits stand there, for tables indexed by shock:
// one number from 0 to 1023 per shock, got with one shift. Bits 0-1 hold
// shock bits 8-9, bits 2-9 shock bits 0-7. SlotShock gives the shock back.
inline unsigned KeyShockSlot(std::uint32_t key) {
  return (key & 0xFFFFu) >> 6;
}
inline std::uint16_t SlotShock(unsigned slot) {
  return static_cast<std::uint16_t>(((slot & 3u) << 8) | (slot >> 2));
}

// The shock of the record at `bytes`; its layout is the same in both sizes.
inline std::uint16_t DecodeShock(const unsigned char* bytes) {
  return KeyShock(bytes[0] | (std::uint32_t{bytes[1]} << 8));
}

// The record of `key` and, in a 5-byte record, the temperature's high byte.
inline LogRecord DecodeKey(std::uint32_t key, std::uint8_t temp_high) {
  LogRecord record;
  record.Pos = static_cast<std::uint8_t>(key & kPosMask);
  record.Shock = KeyShock(key);
  record.Temp = static_cast<std::uint16_t>((temp_high << 8) | ((key >> 16) & 0xFFu));
  record.Lum = static_cast<std::uint8_t>(key >> 24);
  return record;
}

template <std::size_t kRecordSize>
inline LogRecord DecodeRecord(const unsigned char* bytes) {
  return DecodeKey(RecordKey<kRecordSize>(bytes),
                   kRecordSize == kRecordSize16BitTemp ? bytes[3] : 0);
}

// Decodes the `record_size` (4 or 5) bytes at `bytes`.
inline LogRecord DecodeRecord(const unsigned char* bytes, std::size_t record_size) {
  return record_size == kRecordSize16BitTemp ? DecodeRecord<kRecordSize16BitTemp>(bytes)
                                             : DecodeRecord<kRecordSize8BitTemp>(bytes);
}

// The `record_size` (4 or 5) bytes at `bytes` that DecodeRecord turns into
// `record`: its inverse. A 4-byte record holds the temperature's low byte
// only.
inline void EncodeRecord(const LogRecord& record, std::size_t record_size, unsigned char* bytes) {
  assert(record_size == kRecordSize8BitTemp || record_size == kRecordSize16BitTemp);
  assert(record.Pos <= kPosMask && record.Shock < 1024);
  bytes[0] = static_cast<unsigned char>(((record.Shock >> 8) << 6) | (record.Pos & kPosMask));
  bytes[1] = static_cast<unsigned char>(record.Shock & 0xFFu);
  bytes[2] = static_cast<unsigned char>(record.Temp & 0xFFu);
  if (record_size == kRecordSize16BitTemp) bytes[3] = static_cast<unsigned char>(record.Temp >> 8);
  bytes[record_size - 1] = record.Lum;
}

}  // namespace tessellog
