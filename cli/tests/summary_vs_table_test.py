"""Runs tessellog-convert --summary on random logs and settings, every column
on, and checks each figure of the summary against the table it wrote beside
it: the summary must say what a user finds in the table.

usage: summary_vs_table_test.py CONVERTER [CASES] [SEED]
with tools and tests on PYTHONPATH, as the CTest definition gives it.
"""

import subprocess
import sys

from log_record import encode_record
from random_cases import random_cases

MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def random_settings(rng):
    month = rng.randint(1, 12)
    day = rng.randint(1, MONTH_LENGTHS[month - 1])
    if rng.random() < 0.3:  # close to a midnight, a month end or a year end
        if rng.random() < 0.5:
            month = 12
        day = MONTH_LENGTHS[month - 1]
    s = {
        "temp16": rng.random() < 0.6,
        "reduce": rng.choice([1, 1, 1, 2, 3, 12, 720]),
        "max_shocks": rng.choice([1023, 1023, 500, 50]),
        "threshold": rng.choice([1, 1, 5, 300, 1023]),
        "delay": rng.choice([0, 5, 60, 600]),
        "stretch_temp": rng.choice([1, 1, 1, 2, 3, 100, 65535]),
        "stretch_lum": rng.choice([1, 1, 3, 1000]),
        "correct_lum": rng.random() < 0.6,
        "separator": rng.choice([",", ".", ";", "\u00e4"]),
        "iso": rng.choice([None, None, 2026, 1999]),
        "start": "%d.%d %d:%d:%d" % (day, month, rng.randint(0, 23), rng.randint(0, 59),
                                     rng.randint(0, 59)),
    }
    return s


def arguments(s):
    args = [
        "--columns", "date,time,seconds,pos,temp,shocks,lum,trans",
        "--16bit-temp" if s["temp16"] else "--8bit-temp",
        "--reduce", str(s["reduce"]),
        "--max-shocks", str(s["max_shocks"]),
        "--transport-threshold", str(s["threshold"]),
        "--transport-delay", str(s["delay"]),
        "--stretch-temp", str(s["stretch_temp"]),
        "--stretch-lum", str(s["stretch_lum"]),
        "--correct-lum" if s["correct_lum"] else "--no-correct-lum",
        "--decimal-separator", s["separator"],
        "--start", s["start"],
        "-q", "--summary",
    ]
    if s["iso"]:
        args += ["--iso-dates", str(s["iso"])]
    return args


def random_log(rng, s):
    size = 5 if s["temp16"] else 4
    count = rng.choice([0, 1, 2, 7, 100, 3000, 20000])
    level = rng.randrange(65536 if size == 5 else 256)
    # Small steps give neighbouring raw values, which a 16-bit temperature
    # may show as one text (1/128 is less than a hundredth).
    change = rng.choice([1, 2, 40])
    records = []
    for _ in range(count):
        level = max(0, min((65535 if size == 5 else 255), level + rng.randint(-change, change)))
        shock = 0 if rng.random() < 0.8 else rng.randrange(1024)
        pos = rng.randrange(64)
        record = encode_record(pos, shock, level, rng.randrange(256), size)
        if rng.random() < 0.0005:
            record = bytes([255] * size)
        records.append(record)
    data = b"".join(records)
    if rng.random() < 0.1:  # cut inside a record: the summary covers the rows before
        data += b"\x01"
    return data


def shown_number(text, separator):
    """What a spreadsheet reads from a temperature item, in hundredths."""
    whole, _, decimals = text.partition(separator)
    return int(whole) * 100 + int((decimals + "00")[:2])


def figures_of_table(table, s):
    """The summary's lines as the table says them."""
    lines = table.decode("utf-8").split("\r\n")
    rows = [line.split("\t") for line in lines[1:] if line]
    sep = s["separator"]
    step = s["reduce"] * 5
    expected = {"Verwendete Sätze": str(len(rows))}
    if not rows:
        return expected

    def duration(seconds):
        days, rest = divmod(seconds, 86400)
        text = "%02d:%02d:%02d" % (rest // 3600, rest % 3600 // 60, rest % 60)
        return ("%d %s " % (days, "Tag" if days == 1 else "Tage") if days else "") + text

    temps = [shown_number(row[2], sep) for row in rows]
    low, high = min(temps), max(temps)
    first_low = temps.index(low)
    first_high = temps.index(high)
    mean = (sum(temps) * 2 + len(temps)) // (2 * len(temps))
    mean_text = "%d.%02d" % divmod(mean, 100)
    if len(str(mean // 100)) >= 6:
        mean_text = str(mean // 100)
    else:
        mean_text = mean_text[:6]
    shocks = [int(row[3]) for row in rows]
    lums = [int(row[4]) for row in rows]
    transported = sum(1 for row in rows if row[5] != "0")
    expected.update({
        "Erster Satz": rows[0][0],
        "Letzter Satz": rows[-1][0],
        "Dauer": duration(len(rows) * step),
        "Temperatur min.": rows[first_low][2] + " am " + rows[first_low][0],
        "Temperatur max.": rows[first_high][2] + " am " + rows[first_high][0],
        "Temperatur Mittel": mean_text.replace(".", sep),
        "Erschütterung max.": str(max(shocks)),
        "Transportiert": "%s in %d %s" % (duration(transported * step), transported,
                                          "Zeile" if transported == 1 else "Zeilen"),
        "Helligkeit min.": str(min(lums)),
        "Helligkeit max.": str(max(lums)),
    })
    if s["max_shocks"] >= s["threshold"]:
        # The count is of the shocks as recorded; the table shows them
        # clipped, which keeps them at or above a threshold at or below the
        # clip value.
        count = sum(1 for shock in shocks if shock >= s["threshold"])
        expected["Erschütterungen ab %d" % s["threshold"]] = "%d %s" % (
            count, "Satz" if count == 1 else "Sätze")
    return expected


def summary_figures(text):
    figures = {}
    for line in text.split("\n")[1:]:
        if line.startswith("  ") and ":" in line:
            label, _, value = line.strip().partition(":")
            figures[label] = value.strip()
    return figures


def main():
    converter = sys.argv[1]
    cases = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 16
    failures = 0

    def make_case(rng):
        s = random_settings(rng)
        return s, random_log(rng, s)

    for case, s, data, log, table in random_cases(cases, seed, make_case, table_basename="log.txt"):
        args = [converter, *arguments(s), "-o", table, log]
        result = subprocess.run(args, capture_output=True)
        if result.returncode not in (0, 1):
            print("case %d: exit status %d: %s" % (case, result.returncode, result.stderr))
            failures += 1
            continue
        with open(table, "rb") as f:
            expected = figures_of_table(f.read(), s)
        actual = summary_figures(result.stdout.decode("utf-8"))
        problems = []
        if result.returncode == 1 and expected["Verwendete Sätze"] == "0":
            # A run that failed before its first row has nothing to sum up.
            if result.stdout:
                problems.append("a summary of nothing: %r" % result.stdout)
            expected = {}
        for label, value in expected.items():
            if actual.get(label) != value:
                problems.append("%s: %r, table says %r" % (label, actual.get(label), value))
        if result.returncode == 1 and expected.get("Verwendete Sätze", "0") != "0":
            if "(nur die Sätze bis zum Fehler)" not in result.stdout.decode("utf-8"):
                problems.append("a failed run's summary does not say so")
        if problems:
            failures += 1
            print("case %d: %s\n  args: %s\n  log bytes: %d"
                  % (case, "; ".join(problems), " ".join(args[1:-3]), len(data)))
            if failures >= 10:
                break
    if failures:
        print("%d failing cases" % failures)
        return 1
    print("%d summaries agree with their tables" % cases)
    return 0


if __name__ == "__main__":
    sys.exit(main())
