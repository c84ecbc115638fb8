#!/usr/bin/env python3
"""Writes a sample logger log: a truck trip of about a day and a half.

usage: make_sample_log.py OUTPUT [--hours H] [--seed N] [--8bit-temp]

One record per 5 seconds, ended by an all-ones end marker: 5 bytes with a
16-bit temperature in steps of 1/128 degree (the window's choice whenever a
log file is picked with the temperature column on), or with --8bit-temp
4 bytes with whole degrees. The trip starts at
06:00 in a warehouse: loading with a forklift, a day of driving with road
bumps, a night parked in a yard, a drop while unloading at the destination,
then the logger lies on a shelf. The same arguments always give the same
bytes.
"""

import argparse
import math
import os
import random

from log_record import encode_record, is_end_marker

RECORDS_PER_HOUR = 3600 // 5
START_HOUR = 6.0

UPRIGHT = 0b000101
ON_SIDE = 0b010001
TIPPED = 0b100110


def phase(hour):
    """What happens to the parcel at `hour` after the start."""
    if hour < 1.5:
        return "warehouse"
    if hour < 2.0:
        return "loading"
    if hour < 13.0:
        return "driving"
    if hour < 24.5:
        return "parked"
    if hour < 32.0:
        return "driving"
    if hour < 32.5:
        return "unloading"
    return "shelf"


def daylight(clock_hour):
    """0 at night, 1 at noon; sunrise 6:00, sunset 20:00."""
    h = clock_hour % 24
    if h < 6 or h > 20:
        return 0.0
    return math.sin(math.pi * (h - 6) / 14)


def record(pos, shock, temp, lum, temp16):
    shock = max(0, min(1023, shock))
    lum = max(0, min(255, int(round(lum))))
    if temp16:
        temp = max(0, min(65535, int(round(temp * 128))))
    else:
        temp = max(0, min(255, int(round(temp))))
    size = 5 if temp16 else 4
    data = encode_record(pos & 63, shock, temp, lum, size)
    if is_end_marker(data):
        data = encode_record(pos & 63, shock, temp, 254, size)  # only the last record may end the log
    return data


def make_log(hours, seed, temp16=True):
    rng = random.Random(seed)
    records = []
    pos = UPRIGHT
    drop_at = int(32.2 * RECORDS_PER_HOUR)
    count = int(hours * RECORDS_PER_HOUR)
    for i in range(count):
        hour = i / RECORDS_PER_HOUR
        clock = START_HOUR + hour
        what = phase(hour)
        light = daylight(clock)
        outside = 12 + 9 * math.sin(2 * math.pi * (clock - 9) / 24)

        shock = 0
        if what == "loading":
            if rng.random() < 0.08:
                shock = rng.randint(150, 600)
            if rng.random() < 0.01:
                pos = rng.choice([UPRIGHT, ON_SIDE])
        elif what == "driving":
            if rng.random() < 0.15:
                shock = rng.randint(2, 40)
            if rng.random() < 0.004:
                shock = rng.randint(120, 350)  # pothole, railway crossing
            if pos != UPRIGHT and rng.random() < 0.002:
                pos = UPRIGHT
        elif what == "unloading":
            if rng.random() < 0.06:
                shock = rng.randint(100, 450)
        if i == drop_at:
            shock, pos = 1000, TIPPED
        elif drop_at < i < drop_at + 6:
            shock = rng.randint(300, 700)  # bouncing

        if what in ("warehouse", "shelf"):
            temp = 19 + rng.gauss(0, 0.3)
            lum = 60 + rng.gauss(0, 2) if 7 <= clock % 24 < 19 else 0
        elif what == "parked":
            temp = outside + rng.gauss(0, 0.3)
            lum = 40 * light + rng.gauss(0, 1)
        else:  # in a tarpaulin truck: warmer by day, some light through
            temp = outside + 4 * light + rng.gauss(0, 0.4)
            lum = 90 * light + rng.gauss(0, 3) if light > 0 else 0
        records.append(record(pos, shock, temp, lum, temp16))
    records.append(b"\xff" * (5 if temp16 else 4))
    return b"".join(records)


def main():
    parser = argparse.ArgumentParser(description="Writes a sample logger log (*.bin).")
    parser.add_argument("output", help="name of the log file to write")
    parser.add_argument("--hours", type=float, default=36.0, help="length of the trip")
    parser.add_argument("--seed", type=int, default=2024, help="seed of the noise")
    parser.add_argument("--8bit-temp", dest="temp8", action="store_true",
                        help="4-byte records with whole degrees")
    args = parser.parse_args()
    # The folder is made as needed, so that a name in a fresh build folder
    # works as given.
    folder = os.path.dirname(args.output)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(args.output, "wb") as f:
        f.write(make_log(args.hours, args.seed, temp16=not args.temp8))


if __name__ == "__main__":
    main()
