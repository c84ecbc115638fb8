"""Runs tessellog-convert on many random logs and settings and compares its
output file, exit status and error text with the reference model.

Settings that the options refuse (a start the window would clamp, a
reduction of 0 or more than four digits) still reach a run from the window's
stored settings: those cases, and a share of the others, run once more
through --saved with a settings file of their own. --no-saved leaves that
out, for a build whose --saved reads the machine's registry.

usage: cli_vs_model_test.py CONVERTER [CASES] [SEED] [--no-saved]
with tools and tests on PYTHONPATH, as the CTest definition gives it.
"""

import dataclasses
import os
import subprocess
import sys

from log_record import encode_record
from random_cases import random_cases
from reference_model import COLUMNS, Settings, cli_arguments, convert, saved_settings_file

MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
EDGE_NUMBERS = [0, 1, 2, 5, 59, 60, 127, 128, 255, 256, 1023, 1024, 9999, 17280, 32767, 65535]


def number(rng, usual):
    roll = rng.random()
    if roll < 0.5:
        return usual
    if roll < 0.8:
        return rng.choice(EDGE_NUMBERS)
    return rng.randrange(65536)


def random_settings(rng):
    s = Settings()
    if rng.random() < 0.3:
        s.columns = set(COLUMNS)
    else:
        s.columns = {name for name in COLUMNS if rng.random() < 0.5}
    s.correct_lum = rng.random() < 0.6
    s.temp16 = rng.random() < 0.4
    # 0 and more than four digits are refused, like a start the window would
    # clamp; a few such cases check that they are.
    s.reduce = rng.choice([1, 1, 1, 2, 3, 7]) if rng.random() < 0.9 else number(rng, 1)
    s.max_shocks = number(rng, 1023)
    s.transport_delay = number(rng, 60)
    s.transport_threshold = number(rng, 1)
    s.transport_max = number(rng, 255)
    s.stretch_lum = number(rng, 1)
    s.stretch_temp = number(rng, 1)
    if rng.random() < 0.95:
        s.month = rng.randint(1, 12)
        s.day = rng.randint(1, MONTH_LENGTHS[s.month - 1])
        s.hour = rng.randint(0, 23)
        s.minute = rng.randint(0, 59)
        s.second = rng.randint(0, 59)
        if rng.random() < 0.3:  # close to a midnight and a month end
            s.day = MONTH_LENGTHS[s.month - 1] - rng.choice([0, 0, 1, 2])
            s.hour, s.minute = 23, 59
    else:
        s.month, s.day, s.hour, s.minute, s.second = (number(rng, 0) for _ in range(5))
        if rng.random() < 0.5:  # a day or more: the clock falls back a day a row
            s.hour = rng.choice([24, 47, 48, 99, 65535])
    s.separator = rng.choice([",", ",", ".", ";", "#"])
    return s


def refused(s):
    """True for settings that tessellog-convert refuses on its command line: a
    start that the window would clamp, and a reduction that is 0 or more than
    the window's four digits."""
    if not 1 <= s.reduce <= 9999:
        return True
    if not (1 <= s.month <= 12 and 1 <= s.day <= MONTH_LENGTHS[s.month - 1]):
        return True
    return s.hour > 23 or s.minute > 59 or s.second > 59


def random_log(rng, s, count=None):
    size = 5 if s.temp16 else 4
    if count is None:
        count = rng.choice([0, 1, 2, 5, 40, 300, 2000])
    if rng.random() < 0.02:  # past the end of the converter's first read buffer
        count = rng.choice([52430, 65537, 70000])
    records = []
    for _ in range(count):
        shock = 0 if rng.random() < 0.85 else rng.randrange(1024)
        pos = rng.randrange(64)
        temp_low, *temp_high, lum = [rng.randrange(256) for _ in range(size - 2)]
        record = encode_record(pos, shock, temp_low | (temp_high[0] << 8 if temp_high else 0), lum,
                               size)
        if rng.random() < 0.002:
            marker = [255] * size
            if size == 5 and rng.random() < 0.5:
                marker[3] = rng.randrange(256)
            record = bytes(marker)
        records.append(record)
    data = b"".join(records)
    if rng.random() < 0.2:
        data += bytes(rng.randrange(256) for _ in range(rng.randrange(1, size)))
    return data


def as_loaded(s):
    """The settings as the window shows them once loaded: its enabling rules
    tick or clear the seconds, the luminance correction and the 16-bit
    temperatures to match the time, luminance and temperature columns."""
    columns = set(s.columns) - {"seconds"} | ({"seconds"} if "time" in s.columns else set())
    return dataclasses.replace(s, columns=columns, correct_lum="lum" in s.columns,
                               temp16="temp" in s.columns)


def compare(s, data, result, out_name):
    """The problems of one run against the model, as texts."""
    expected, error = convert(data, s)
    if not os.path.exists(out_name):
        return ["no table; exit status %d, stderr %r" % (result.returncode, result.stderr)]
    problems = []
    with open(out_name, "rb") as f:
        actual = f.read()
    if actual != expected:
        a, e = actual.split(b"\r\n"), expected.split(b"\r\n")
        first = next((i for i in range(min(len(a), len(e))) if a[i] != e[i]), None)
        problems.append("output differs (lines %d vs %d; first differing line %s: %r vs %r)"
                        % (len(a), len(e), first, a[first] if first is not None else None,
                           e[first] if first is not None else None))
    want_status = 1 if error else 0
    if result.returncode != want_status:
        problems.append("exit status %d, expected %d" % (result.returncode, want_status))
    if error and (error + ".").encode() not in result.stderr:
        problems.append("stderr %r lacks %r" % (result.stderr, error + "."))
    return problems


def main():
    arguments = [a for a in sys.argv[1:] if a != "--no-saved"]
    with_saved = "--no-saved" not in sys.argv[1:]
    converter = arguments[0]
    cases = int(arguments[1]) if len(arguments) > 1 else 400
    seed = int(arguments[2]) if len(arguments) > 2 else 20261217
    failures = 0
    refusals = 0
    saved_runs = 0

    # First the starts at 24 hours or more with steps of 5 and 15 seconds and
    # of a whole day, then random ones.
    fixed = [(hour, reduce) for hour in (24, 47, 48, 99, 65535) for reduce in (1, 3, 17280)]

    def make_case(rng):
        s = random_settings(rng)
        if fixed:
            s.hour, s.reduce = fixed.pop(0)
            s.columns |= {"date", "time"}
            return s, random_log(rng, s, 3000)
        return s, random_log(rng, s)

    for case, s, data, log_name, out_name in random_cases(cases, seed, make_case):
        problems = []
        # 5-byte records are the converter's default.
        record_size = [] if s.temp16 else ["--8bit-temp"]
        args = [converter, *cli_arguments(s), *record_size, "-o", out_name, log_name]
        result = subprocess.run(args, capture_output=True)
        shown = " ".join(args[1:-3])
        if refused(s):
            refusals += 1
            if result.returncode != 2 or os.path.exists(out_name):
                problems.append("not refused, exit status %d" % result.returncode)
        else:
            problems += compare(s, data, result, out_name)
        if with_saved and (refused(s) or case % 4 == 0):
            saved_runs += 1
            s = as_loaded(s)
            config = os.path.join(os.path.dirname(log_name), "config")
            os.makedirs(os.path.join(config, "brindlework"), exist_ok=True)
            with open(os.path.join(config, "brindlework", "tessellog.reg"), "wb") as f:
                f.write(saved_settings_file(s))
            if os.path.exists(out_name):
                os.remove(out_name)
            saved_args = [converter, "--saved", "--quiet", "-o", out_name, log_name]
            result = subprocess.run(saved_args, capture_output=True,
                                    env=dict(os.environ, XDG_CONFIG_HOME=config))
            problems += ["through --saved: " + p
                         for p in compare(s, data, result, out_name)]
        if problems:
            failures += 1
            print("case %d: %s\n  args: %s\n  log bytes: %d" % (case, "; ".join(problems), shown,
                                                                len(data)))
            if failures >= 10:
                break
    if failures:
        print("%d failing cases" % failures)
        return 1
    print("%d cases agree, %d of them refused settings, %d also through --saved"
          % (cases, refusals, saved_runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
