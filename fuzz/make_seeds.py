#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Deterministic; run again after changing it and commit the result. Each seed
is a typical or boundary input from which the fuzzer's mutations start.

usage, from the source folder: PYTHONPATH=tools python3 fuzz/make_seeds.py
"""
import os
import shutil
import struct
import sys

from log_record import encode_record

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- convert
# Input: flags (16 bits), TransportDelay, ReduceData, TransportThreshold,
# TransportMax, StretchTemp, StretchLum, MaxShocks, StartMonth, StartDay,
# StartHour, StartMinute, StartSecond (16 bits each, little-endian), one
# separator choice byte, then the log bytes.
DATE, TIME, SECONDS, POS, TEMP, SHOCKS, LUM, TRANS, CORRECT, BIT16 = (1 << i for i in range(10))
ALL_COLUMNS = DATE | TIME | SECONDS | POS | TEMP | SHOCKS | LUM | TRANS
DEFAULT_PARAMS = dict(delay=60, reduce=1, threshold=1, tmax=255, stemp=1, slum=1, maxshocks=1023)


def settings(flags, start=(3, 5, 10, 20, 30), separator=0, **params):
    p = dict(DEFAULT_PARAMS, **params)
    words = [flags, p["delay"], p["reduce"], p["threshold"], p["tmax"], p["stemp"], p["slum"],
             p["maxshocks"], *start]
    return struct.pack("<13H", *words) + bytes([separator])


def record4(pos, shock, temp, lum):
    return encode_record(pos, shock, temp, lum, 4)


def record5(pos, shock, temp, lum):
    return encode_record(pos, shock, temp, lum, 5)


def trip(n, make=record4):
    return b"".join(make(i % 64, (i * 37) % 1024 if i % 9 == 0 else 0, (i * 13) % 256,
                         (i * 29) % 256) for i in range(n))


END4 = b"\xff" * 4
END5 = b"\xff\xff\xff\x00\xff"

CONVERT = {
    "defaults_end_marker": settings(ALL_COLUMNS | CORRECT) + trip(12) + END4 + b"after",
    "defaults_no_marker": settings(ALL_COLUMNS | CORRECT) + record4(5, 784, 40, 90),
    "empty_log": settings(ALL_COLUMNS | CORRECT),
    "marker_first": settings(ALL_COLUMNS) + END4 + trip(3),
    "ends_inside_record": settings(ALL_COLUMNS) + trip(5) + b"\x01\x02",
    "reduce3_ends_in_dropped": settings(ALL_COLUMNS, reduce=3) + trip(8),
    "reduce3_marker_dropped": settings(ALL_COLUMNS, reduce=3) + trip(1) + END4 + trip(4),
    "reduce0": settings(ALL_COLUMNS, reduce=0) + trip(20),
    "temp16": settings(ALL_COLUMNS | CORRECT | BIT16, separator=2) +
              record5(0, 0, 2880, 7) + record5(1, 1, 65535, 4) + record5(2, 0, 160, 36) + END5,
    "temp16_factor128": settings(TEMP | BIT16, stemp=128, separator=7) + record5(0, 0, 10000, 0),
    "all_max": settings(0xFFFF, start=(65535,) * 5, delay=65535, reduce=65535, threshold=65535,
                        tmax=65535, stemp=65535, slum=65535, maxshocks=65535) + trip(30),
    "all_zero": settings(0, start=(0,) * 5, delay=0, reduce=0, threshold=0, tmax=0, stemp=0,
                         slum=0, maxshocks=0) + trip(30),
    "seconds_only": settings(SECONDS | SHOCKS, start=(2, 28, 23, 59, 55)) + trip(40),
    "date_only_midnight": settings(DATE | TRANS, start=(12, 31, 23, 59, 55)) + trip(40),
    "month13_day0": settings(DATE | TIME, start=(13, 0, 30, 0, 0), reduce=20000) + trip(10),
    "status_250": settings(ALL_COLUMNS) + trip(250),
    "clip_and_threshold0": settings(ALL_COLUMNS, maxshocks=100, threshold=0) + trip(15),
}

# ----------------------------------------------------------- field number
FIELD_NUMBER = [
    "", "   ", "  42", "42 ", "42x", "x42", "+7", "- 5", "-5x", "-1", "$ff", "$FF", "$", "$1g",
    "65536", "9999999999", "2147483648", "2147483647", "-2147483648", "$FFFFFFFF", "$100000000",
    "-$5", "+$5", "$-5", "0000000000000012", "1023",
]

# --------------------------------------------------------------- settings
HEADER = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n"

DEFAULT_VALUES = [
    ("TopPos", "dword:0000014e"), ("LeftPos", "dword:000001c8"), ("InFile", '""'),
    ("Outfile", '""'), ("StartMonth", '"3"'), ("StartDay", '"5"'), ("StartHour", '"9"'),
    ("StartMinute", '"7"'), ("StartSecond", '"3"'), ("ReduceData", '"1"'),
    ("MaxShocks", '"1023"'), ("TransportDelay", '"60"'), ("TransportThreshold", '"1"'),
    ("TransportMax", '"255"'), ("StretchLum", '"1"'), ("StretchTemp", '"1"'),
    ("DecimalSeparator", '","'), ("IncludeDate", "dword:00000001"),
    ("IncludeTime", "dword:00000001"), ("IncludeSeconds", "dword:00000001"),
    ("IncludePos", "dword:00000001"), ("IncludeTemp", "dword:00000001"),
    ("IncludeShocks", "dword:00000001"), ("IncludeLum", "dword:00000001"),
    ("IncludeTrans", "dword:00000001"), ("CorrectLum", "dword:00000001"),
    ("16BitTemp", "dword:00000000"), ("Wide", "dword:00000000"),
]


def reg(values, header=HEADER, end="\n"):
    text = header + "".join('"%s"=%s\n' % (name, data) for name, data in values)
    return text.replace("\n", end).encode("utf-8")


def changed(**new):
    return [(name, new.get(name, data)) for name, data in DEFAULT_VALUES]


SETTINGS = {
    "default": reg(DEFAULT_VALUES),
    "crlf_bom": b"\xef\xbb\xbf" + reg(DEFAULT_VALUES, end="\r\n"),
    "empty": b"",
    "header_only": HEADER.encode(),
    "other_section": reg(DEFAULT_VALUES, header="REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n"),
    "hkcu_lowercase": reg(DEFAULT_VALUES,
                          header="REGEDIT4\n[hkcu\\software\\brindlework\\tessellog]\n"),
    "texts_hex_and_escapes": reg(changed(
        InFile='hex(1):63,3a,5c,6c,6f,67,00,78', Outfile='"c:\\\\logs\\\\trip \\"a\\".txt"',
        DecimalSeparator='";;"', StartMonth='"13"', ReduceData='hex(2):34,32')),
    "switch_two_negative_left": reg(changed(IncludeSeconds="dword:00000002",
                                            LeftPos="dword:ffffff38", Wide="dword:00000001")),
    "missing_include_temp": reg([v for v in DEFAULT_VALUES if v[0] != "IncludeTemp"]),
    "infile_as_number": reg(changed(InFile="dword:00000005")),
    "switch_too_long": reg(changed(IncludeLum="hex(4):01,00,00,00,00")),
    "switch_wrong_type": reg(changed(CorrectLum='"1"')),
    "continued_hex": reg(changed(Outfile="hex(1):61,62,\\\n  63,64")),
    "duplicates_and_comments": reg(DEFAULT_VALUES + [("TopPos", "dword:00000001")],
                                   header=HEADER + "; a comment\n\n") + b"[other]\n\"Wide\"=dword:1\n",
    "utf8_and_latin1": reg(changed(InFile='"Überfahrt €.bin"', Outfile='hex(1):fc,62,65,72')),
    "seconds_off_temp_off": reg(changed(IncludeSeconds="dword:00000000",
                                        IncludeTemp="dword:00000000")),
    "regedit_utf16le": b"\xff\xfe" + reg(
        changed(InFile='"C:\\\\Messungen\\\\Überfahrt.bin"',
                Outfile="hex(2):43,00,3a,00,5c,00,fc,00,\\\n  00,00"),
        header=HEADER.replace("Software", "SOFTWARE"), end="\r\n").decode().encode("utf-16-le"),
    "short_numbers": reg(changed(TopPos="dword:14E", IncludePos="dword:0", Wide="dword:1")),
    "short_number_unended": reg(changed(Wide="dword:1"))[:-1],
    "windows_1252": reg(changed(InFile='"C:\\\\über€.bin"'),
                        header="REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\n")
    .decode("utf-8").encode("cp1252"),
}


def write(folder, seeds):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")
    write(os.path.join(out, "convert_fuzzer"), CONVERT)
    write(os.path.join(out, "field_number_fuzzer"),
          {"%02d" % i: t.encode() for i, t in enumerate(FIELD_NUMBER)})
    write(os.path.join(out, "settings_fuzzer"), SETTINGS)


if __name__ == "__main__":
    main()
