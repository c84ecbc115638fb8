#!/usr/bin/env python3
"""Opens tables of tessellog-convert in LibreOffice Calc, headless and in a
German locale, and checks what Calc makes of their cells: with --iso-dates
the date/time items must become dates and times (across a turn of the year),
the temperatures with "," numbers; the window's form "05.03/06:00:00" is shown
for comparison (Calc keeps it as text).

usage: check_calc_iso_dates.py CONVERTER [SOFFICE]

Not part of the tests, as the office suite is large: install it for this
check only (apt-get install libreoffice-calc) and make the German locale
(localedef -i de_DE -f UTF-8 de_DE.UTF-8) if `locale -a` lacks it. Calc opens
each table as a user does, through its text import with tabs as separators,
and saves it as flat OpenDocument, whose cells name their types. Exits 0 when
every cell is what it should be, 1 when one is not, 2 when Calc did not run.
"""

import datetime
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from log_record import encode_record

LOCALE = "de_DE.UTF-8"
# Tab separated, '"' around texts, UTF-8, from line 1: what Calc's text
# import proposes for such a file.
IMPORT = "Text - txt - csv (StarCalc):9,34,76,1"
START = datetime.datetime(2026, 12, 31, 23, 59, 30)
RECORDS = 20  # five seconds apart: the year turns at the seventh

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"


def log_bytes():
    """5-byte records with 16-bit temperatures from 21.00 degrees up."""
    out = bytearray()
    for i in range(RECORDS):
        temp = 21 * 128 + 13 * i
        out += encode_record(5, 0, temp, 100, 5)
    return bytes(out + b"\xff" * 5)


def cells(path):
    """Type, value and text of the first two cells of every row after the
    header."""
    root = ElementTree.parse(path).getroot()
    rows = []
    for row in root.iter("{%s}table-row" % TABLE):
        found = []
        for cell in row.findall("{%s}table-cell" % TABLE)[:2]:
            kind = cell.get("{%s}value-type" % OFFICE)
            value = (cell.get("{%s}date-value" % OFFICE) or cell.get("{%s}time-value" % OFFICE)
                     or cell.get("{%s}value" % OFFICE))
            found.append((kind, value, "".join(cell.itertext()).strip()))
        rows.append(found)
    return [row for row in rows[1:] if row and row[0][2]]


def iso_date_time(moment):
    # Calc leaves out a midnight's time.
    if moment.time() == datetime.time(0):
        return moment.date().isoformat()
    return moment.isoformat()


def main(converter, soffice):
    if LOCALE.lower().replace("-", "") not in subprocess.run(
            ["locale", "-a"], capture_output=True, text=True).stdout.lower().replace("-", ""):
        print("the locale %s is missing: localedef -i de_DE -f UTF-8 %s" % (LOCALE, LOCALE))
        return 2
    moments = [START + datetime.timedelta(seconds=5 * i) for i in range(RECORDS)]
    # name, converter options, Calc's type of the date/time cell, its value
    cases = [
        ("ISO date and time", ["--iso-dates", "2026", "--columns", "date,time,seconds,temp"],
         "date", [iso_date_time(m) for m in moments]),
        ("ISO date alone", ["--iso-dates", "2026", "--columns", "date,temp"], "date",
         [m.date().isoformat() for m in moments]),
        ("ISO time alone", ["--iso-dates", "2026", "--columns", "time,seconds,temp"], "time",
         ["PT%02dH%02dM%02dS" % (m.hour, m.minute, m.second) for m in moments]),
        ("the window's form", ["--columns", "date,time,seconds,temp"], "string",
         [m.strftime("%d.%m/%H:%M:%S") for m in moments]),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "trip.bin")
        with open(log, "wb") as f:
            f.write(log_bytes())
        env = dict(os.environ, LC_ALL=LOCALE, LANG=LOCALE, LANGUAGE="de", HOME=folder)
        for number, (name, options, kind, values) in enumerate(cases):
            table = os.path.join(folder, "table%d.txt" % number)
            subprocess.run([converter, "-q", "--start", START.strftime("%d.%m %H:%M:%S"),
                            *options, "-o", table, log], check=True)
            result = subprocess.run(
                [soffice, "-env:UserInstallation=file://%s/profile" % folder, "--headless",
                 "--infilter=" + IMPORT, "--convert-to", "fods", "--outdir", folder, table],
                capture_output=True, text=True, env=env, timeout=300)
            saved = table[:-len(".txt")] + ".fods"
            if not os.path.exists(saved):
                print("Calc saved nothing for %s: %s%s" % (name, result.stdout, result.stderr))
                return 2
            rows = cells(saved)
            problems = []
            if len(rows) != RECORDS:
                problems.append("%d rows, not %d" % (len(rows), RECORDS))
            for row, value in zip(rows, values):
                (cell_kind, cell_value, text), temp = row
                got = cell_value if kind != "string" else text
                if (cell_kind, got) != (kind, value):
                    problems.append("%r became %s %s, not %s %s" % (text, cell_kind, got, kind,
                                                                   value))
                if temp[0] != "float" or temp[1] != temp[2].replace(",", "."):
                    problems.append("temperature %r became %s %s" % (temp[2], temp[0], temp[1]))
            print("%s: %s" % (name, "as expected" if not problems else "; ".join(problems[:5])))
            # The first row and the two around the turn of the year.
            for row in (rows[0], *rows[5:7]):
                text_cell = row[0]
                print("    %-22r -> %s %s" % (text_cell[2], text_cell[0],
                                             text_cell[1] if text_cell[1] else ""))
            failures += bool(problems)
    print("Calc (%s, %s): %s" % (
        subprocess.run([soffice, "--version"], capture_output=True, text=True).stdout.strip(),
        LOCALE, "every cell as expected" if not failures else "%d cases failed" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "soffice"))
