#!/usr/bin/env python3
"""Reads workbooks of tessellog-convert back with openpyxl and checks every
cell against the item of the text table that the same converter writes for
the same log and settings: the date/time item as a date-time, date or time
(year from --iso-dates, or else this year, counted on at the turn of the
year), the position as text, temperature, shock, luminance and transport as
numbers. The header, the summary sheet (the lines of --summary) and the
charts' references to the table's cells are checked too.

Cases: every column set, both record sizes, ISO dates and the window's
form, a turn of the year, reduced records; and a log longer than a sheet,
which continues on "Tabelle 2". The workbook is named "Übersicht.XLSX".

usage: workbook_vs_table_test.py CONVERTER [--one-sheet] [--few]
(--one-sheet leaves out the log longer than a sheet; --few checks every
ninth column set only, for a converter whose every start is slow, as one
under Wine; by hand, with PYTHONPATH=tools for the record layout)
"""

import datetime
import itertools
import os
import re
import subprocess
import sys
import tempfile
import zipfile

from log_record import encode_record

try:
    import openpyxl
    from openpyxl.utils.datetime import to_excel
except ImportError:
    # python3-openpyxl is a Debian package: the system's Python has it
    # where another Python comes first on the PATH.
    if sys.executable != "/usr/bin/python3" and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

CONVERTER = sys.argv[1]
FEW = "--few" in sys.argv[2:]
COLUMNS = ["date", "time", "seconds", "pos", "temp", "shocks", "lum", "trans"]
ROWS_PER_SHEET = 1048575
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def log_bytes(records, wide, seed=7):
    """Records with every position, shocks around the threshold and beyond
    the clip value, temperatures over the whole range, then the end marker."""
    out = bytearray()
    state = seed
    for i in range(records):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        pos = i % 64
        shock = (state >> 8) % 1024 if i % 7 == 0 else (state >> 8) % 3
        temp = (state >> 4) % (65536 if wide else 256)
        lum = (state >> 12) % 256
        out += encode_record(pos, shock, temp, lum, 5 if wide else 4)
    return bytes(out) + b"\xff" * (5 if wide else 4)


def run(args):
    result = subprocess.run([CONVERTER, "-q"] + args, capture_output=True)
    if result.returncode != 0:
        raise SystemExit("converter failed: %s: %s" % (args, result.stderr.decode()))
    return result.stdout.decode("utf-8")


def serial_of(value):
    """A cell's date/time value as the spreadsheet's day number."""
    if isinstance(value, datetime.datetime):
        return to_excel(value)
    if isinstance(value, datetime.date):
        return to_excel(datetime.datetime(value.year, value.month, value.day))
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second) / 86400
    if isinstance(value, datetime.timedelta):
        return value.total_seconds() / 86400
    return value


class Clock:
    """The day number an item stands for, read from its text alone."""

    def __init__(self, year):
        self.year = year
        self.month = None

    def serial(self, text, iso):
        date_part = re.match(r"(\d{4})-(\d\d)-(\d\d)" if iso else r"(\d\d)\.(\d\d)/", text)
        serial = 0.0
        if date_part:
            if iso:
                year, month, day = map(int, date_part.groups())
            else:
                day, month = map(int, date_part.groups())
                if self.month is not None and month < self.month:
                    self.year += 1
                self.month = month
                year = self.year
            serial = to_excel(datetime.datetime(year, month, day))
            text = text[date_part.end():].lstrip(" ")
        time = re.fullmatch(r"(\d+):(\d\d)(?::(\d\d))?|:(\d\d)|", text)
        if time is None:
            raise ValueError("no date/time item: %r" % text)
        if time:
            hours, minutes, seconds, alone = time.groups()
            if hours is None and alone is None:
                pass
            elif alone is not None:
                serial += int(alone) / 86400
            else:
                serial += (int(hours) * 3600 + int(minutes) * 60 + int(seconds or 0)) / 86400
        return serial


def check(name, log, options, iso_year=None, columns_checked=None):
    """Converts `log` both ways with `options` and compares every cell."""
    with tempfile.TemporaryDirectory() as folder:
        log_name = os.path.join(folder, "log.bin")
        with open(log_name, "wb") as f:
            f.write(log)
        table_name = os.path.join(folder, "table.txt")
        book_name = os.path.join(folder, "Übersicht.XLSX")
        run(options + ["-o", table_name, log_name])
        run(options + ["-o", book_name, log_name])
        summary = run(options + ["--summary", "--no-table", log_name])
        with open(table_name, "rb") as f:
            lines = f.read().decode("utf-8").split("\r\n")
        assert lines[-1] == ""
        lines = lines[:-1]
        book = openpyxl.load_workbook(book_name, read_only=True)
        tables = [s for s in book.sheetnames if s.startswith("Tabelle")]
        expected_names = ["Tabelle"] + ["Tabelle %d" % (k + 2) for k in range(len(tables) - 1)]
        if tables != expected_names:
            fail("%s: sheets %s" % (name, book.sheetnames))
            return
        header = [item for item in lines[0].split("\t")][:-1] if lines[0] else []
        seconds_alone = ("seconds" in options_columns(options)
                         and not {"date", "time"} & set(options_columns(options))
                         and iso_year is None)
        if seconds_alone:
            header = ["Sekunde"] + header
        clock = Clock(iso_year if iso_year else datetime.date.today().year)
        index = 1
        compared = 0
        for sheet_name in tables:
            sheet = book[sheet_name]
            rows = sheet.iter_rows(values_only=True)
            got_header = list(next(rows, ()))
            if not header:
                # No columns: rows without items, no cells.
                if got_header or next(rows, None) is not None:
                    fail("%s: cells without columns" % name)
                index = len(lines)
                break
            if got_header != header:
                fail("%s/%s: header %s, table %s" % (name, sheet_name, got_header, header))
                return
            for cells in rows:
                if index >= len(lines):
                    fail("%s: more rows in the workbook than in the table" % name)
                    return
                text = lines[index]
                if seconds_alone:
                    items = [text[:3]] + text[3:].split("\t")
                else:
                    items = text.split("\t")
                if items and items[-1] == "":
                    items.pop()
                if len(cells) != len(items):
                    fail("%s: row %d has %d cells, the table %d items" %
                         (name, index, len(cells), len(items)))
                    return
                for column, (cell, item) in enumerate(zip(cells, items)):
                    title = header[column]
                    if title in ("Datum", "Zeit", "Datum/Zeit", "Sekunde"):
                        want = clock.serial(item, iso_year is not None)
                        ok = abs(serial_of(cell) - want) < 0.5 / 86400
                    elif title == "Lage":
                        ok = cell == item
                    elif title == "Temp":
                        ok = isinstance(cell, (int, float)) and abs(
                            cell - float(item.replace(",", "."))) < 1e-9
                    else:
                        ok = isinstance(cell, int) and cell == int(item)
                    if not ok:
                        fail("%s: %s row %d %s: cell %r, table %r" %
                             (name, sheet_name, index, title, cell, item))
                        return
                    compared += 1
                index += 1
        if index != len(lines):
            fail("%s: the workbook has %d rows, the table %d" % (name, index - 1, len(lines) - 1))
        # The summary, line by line as --summary prints it.
        want = [tuple(re.split(r":\s{2,}", line.strip(), maxsplit=1))
                for line in summary.splitlines()[1:]]
        got = [tuple(row) for row in book["Übersicht"].iter_rows(min_row=2, values_only=True)]
        if got != want:
            fail("%s: summary %s, --summary %s" % (name, got, want))
        # Each chart refers to the table's cells, every sheet of them.
        with zipfile.ZipFile(book_name) as z:
            charts = [n for n in z.namelist() if n.startswith("xl/charts/chart")]
            text = "".join(z.read(n).decode() for n in charts)
        shown = [t for t in ("Temp", "Shock", "Trans") if t in header]
        if len(lines) > 1 and shown and "Grafik" not in book.sheetnames:
            fail("%s: no chart sheet" % name)
        if len(charts) != (len(shown) if len(lines) > 1 else 0):
            fail("%s: %d charts for %s" % (name, len(charts), shown))
        for sheet_name in tables:
            if shown and "<c:f>'%s'!" % sheet_name not in text and \
                    "<c:f>%s!" % sheet_name not in text:
                fail("%s: no chart refers to %s" % (name, sheet_name))
        print("%s: %d rows, %d cells equal" % (name, index - 1, compared))


def options_columns(options):
    if "--columns" in options:
        value = options[options.index("--columns") + 1]
        return [] if value == "none" else value.split(",")
    return COLUMNS


def main():
    # Every set of the six columns, for both record sizes, over a turn of
    # the year; the date/time column in each of its forms in turn, in the
    # window's form and as ISO dates.
    forms = [["date", "time", "seconds"], ["date"], ["time"], ["time", "seconds"],
             ["date", "time"], ["seconds"], ["date", "seconds"]]
    items = ["pos", "temp", "shocks", "lum", "trans"]
    for wide in (True, False):
        log = log_bytes(200, wide)
        size = ["--16bit-temp"] if wide else ["--8bit-temp"]
        for mask in range(0, 64, 9 if FEW else 1):
            chosen = [item for bit, item in enumerate(items) if mask & (2 << bit)]
            if mask & 1:
                chosen = forms[(mask >> 1) % len(forms)] + chosen
            options = size + ["--columns", ",".join(chosen) or "none", "--start",
                              "31.12 23:58:30", "--reduce", "2", "--stretch-temp", "3"]
            name = "%s %s" % (size[0], ",".join(chosen) or "none")
            if mask % 4 == 3 and chosen[:2] != ["seconds"]:
                check(name + " iso", log, options + ["--iso-dates", "2030"], iso_year=2030)
            else:
                check(name, log, options)
    if "--one-sheet" in sys.argv[2:] or FEW:
        print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
        return 1 if failures else 0
    # Longer than a sheet: continues on "Tabelle 2" with the header again.
    record = encode_record(5, 3, 0x0B40, 100, 5)
    changing = encode_record(6, 0, 0x0B41, 101, 5)
    log = (record * 9 + changing) * ((ROWS_PER_SHEET + 20) // 10) + b"\xff" * 5
    check("two sheets", log, ["--columns", "date,time,seconds,temp,trans", "--start",
                               "31.12 22:00:00", "--iso-dates", "2030"], iso_year=2030)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
