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

#include <cstddef>
#include <cstdint>

namespace tessellog {

inline constexpr std::size_t kRecordSize8BitTemp = 4;
inline constexpr std::size_t kRecordSize16BitTemp = 5;
inline constexpr std::size_t kLargestRecordSize = kRecordSize16BitTemp;

inline constexpr std::size_t kPosShockOffset = 0;
inline constexpr std::size_t kShockLowOffset = 1;
inline constexpr std::size_t kTempLowOffset = 2;
inline constexpr std::size_t kTempHighOffset = 3;  // 5-byte records only
// The luminance byte is always the record's last byte.

inline constexpr std::uint8_t kPosMask = 0x3F;
inline constexpr int kShockHighShift = 6;  // byte 0 >> 6 gives shock bits 9-8

inline constexpr std::uint8_t kEndMarkerByte = 0xFF;

// One decoded record; every field is unsigned.
struct LogRecord {
  std::uint8_t Pos = 0;     // 0 to 63
  std::uint16_t Shock = 0;  // 0 to 1023
  std::uint16_t Temp = 0;   // 0 to 255, or 0 to 65535 in 5-byte records
  std::uint8_t Lum = 0;     // 0 to 255

  bool operator==(const LogRecord&) const = default;
};

// The shock of the record at `bytes`; its layout is the same in both sizes.
inline std::uint16_t DecodeShock(const unsigned char* bytes) {
  return static_cast<std::uint16_t>(((bytes[kPosShockOffset] >> kShockHighShift) << 8) |
                                    bytes[kShockLowOffset]);
}

// Decodes the `record_size` (4 or 5) bytes at `bytes`.
inline LogRecord DecodeRecord(const unsigned char* bytes, std::size_t record_size) {
  LogRecord record;
  record.Pos = static_cast<std::uint8_t>(bytes[kPosShockOffset] & kPosMask);
  record.Shock = DecodeShock(bytes);
  record.Temp =
      record_size == kRecordSize16BitTemp
          ? static_cast<std::uint16_t>((bytes[kTempHighOffset] << 8) | bytes[kTempLowOffset])
          : bytes[kTempLowOffset];
  record.Lum = bytes[record_size - 1];
  return record;
}

// True for the end marker: Pos 63, Shock 1023, low temperature byte 255 and
// Lum 255, which is exactly "bytes 0, 1, 2 and the last byte are 255".
inline bool IsEndMarker(const LogRecord& record) {
  return record.Pos == kPosMask && record.Shock == 1023 && (record.Temp & 0xFF) == kEndMarkerByte &&
         record.Lum == kEndMarkerByte;
}

}  // namespace tessellog
