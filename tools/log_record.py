"""The logger's record layout, for the scripts that make logs.

A log is a plain sequence of records of 4 bytes (8-bit temperature) or
5 bytes (16-bit temperature):

    4-byte  5-byte  content
    0       0       bits 7-6: shock bits 9-8; bits 5-0: position pattern
    1       1       shock bits 7-0
    2       2       temperature (4-byte: whole value; 5-byte: low byte)
    -       3       temperature high byte (5-byte only)
    3       4       luminance

The data end at the first record whose bytes 0, 1, 2 and luminance byte are
all 255. The same layout as the converter's engine/log_record.h.
"""


def encode_record(pos, shock, temp, lum, record_size):
    """The bytes of one record: pos 0-63, shock 0-1023, lum 0-255; temp 0-255,
    or 0-65535 in a 5-byte record."""
    assert record_size in (4, 5)
    assert 0 <= pos < 64 and 0 <= shock < 1024 and 0 <= lum < 256
    assert 0 <= temp < (65536 if record_size == 5 else 256)
    head = bytes([(shock >> 8) << 6 | pos, shock & 255, temp & 255])
    if record_size == 5:
        head += bytes([temp >> 8])
    return head + bytes([lum])


def is_end_marker(record):
    """True for the record that ends a log's data."""
    return record[0] == record[1] == record[2] == record[-1] == 255
