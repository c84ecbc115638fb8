#!/usr/bin/env python3
"""Opens workbooks of tessellog-convert in LibreOffice Calc, headless, in a
German and an English locale, as a user's double click would (no import
step), and checks what Calc sees: the date/time cells are dates or times that
Calc shows exactly as the text table's items (across a turn of the year),
the positions texts with their leading zeros, the temperatures numbers shown
with the locale's decimal separator (two decimals for 16-bit, whole for
8-bit), shocks, luminance and transport whole numbers; the sheets
"Tabelle", "Übersicht" and "Grafik" are there.

usage: check_calc_workbook.py CONVERTER [SOFFICE]

Exits 0 when every cell is what it should be, 1 when one is not, and 77
(skipped) when Calc is not installed (Debian: libreoffice-calc) or did not
run. Calc saves each workbook as flat OpenDocument, whose cells name their
types and hold the text Calc shows.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from log_record import encode_record

SKIPPED = 77
OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
START = "31.12 23:59:30"
RECORDS = 20  # five seconds apart: the year turns at the seventh
LOCALES = [("de_DE.UTF-8", "de", ","), ("en_US.UTF-8", "en", ".")]


def log_bytes(wide):
    """Records with a position of leading zeros, rising temperatures and a
    shock that starts a transport."""
    size = 5 if wide else 4
    out = bytearray()
    for i in range(RECORDS):
        shock = 700 if i == 3 else 0
        temp = 21 * 128 + 13 * i if wide else 20 + i
        out += encode_record(5, shock, temp, 100 + i, size)
    return bytes(out + b"\xff" * size)


def sheets(path):
    """Per sheet name, its rows as lists of (type, text) cells."""
    root = ElementTree.parse(path).getroot()
    found = {}
    for table in root.iter("{%s}table" % TABLE):
        rows = []
        for row in table.iter("{%s}table-row" % TABLE):
            cells = []
            for cell in row.findall("{%s}table-cell" % TABLE):
                repeat = int(cell.get("{%s}number-columns-repeated" % TABLE, "1"))
                kind = cell.get("{%s}value-type" % OFFICE)
                text = "\n".join("".join(p.itertext()) for p in cell)
                cells += [(kind, text)] * min(repeat, 64)
            while cells and cells[-1] == (None, ""):
                cells.pop()
            if cells:
                rows.append(cells)
        found[table.get("{%s}name" % TABLE)] = rows
    return found


def check_case(converter, soffice, folder, name, options, wide):
    log = os.path.join(folder, "trip.bin")
    with open(log, "wb") as f:
        f.write(log_bytes(wide))
    size = ["--16bit-temp"] if wide else ["--8bit-temp"]
    table = os.path.join(folder, "trip.txt")
    book = os.path.join(folder, "trip.xlsx")
    for output in (table, book):
        subprocess.run([converter, "-q", "--start", START, *size, *options, "-o", output, log],
                       check=True)
    with open(table, "rb") as f:
        lines = f.read().decode("utf-8").split("\r\n")[:-1]
    items = [line.split("\t")[:-1] for line in lines]
    problems = []
    for locale, language, separator in LOCALES:
        outdir = os.path.join(folder, language)
        env = dict(os.environ, LC_ALL=locale, LANG=locale, LANGUAGE=language, HOME=folder)
        result = subprocess.run(
            [soffice, "-env:UserInstallation=file://%s/profile-%s" % (folder, language),
             "--headless", "--convert-to", "fods", "--outdir", outdir, book],
            capture_output=True, text=True, env=env, timeout=300)
        saved = os.path.join(outdir, "trip.fods")
        if not os.path.exists(saved):
            print("Calc saved nothing: %s%s" % (result.stdout, result.stderr))
            sys.exit(SKIPPED)
        found = sheets(saved)
        for sheet in ("Tabelle", "Übersicht", "Grafik"):
            if sheet not in found:
                problems.append("%s: no sheet %s in %s" % (language, sheet, list(found)))
        rows = found.get("Tabelle", [])
        if [text for _, text in rows[0]] != items[0]:
            problems.append("%s: header %s, table %s" % (language, rows[0], items[0]))
        if len(rows) != len(items):
            problems.append("%s: %d rows, table %d" % (language, len(rows), len(items)))
        for cells, want in zip(rows[1:], items[1:]):
            for (kind, text), (title, item) in zip(cells, zip(items[0], want)):
                if title in ("Datum/Zeit", "Datum", "Zeit"):
                    expected = ("time" if title == "Zeit" else "date", item)
                elif title == "Lage":
                    expected = ("string", item)
                else:
                    expected = ("float", item.replace(",", separator))
                if (kind, text) != expected:
                    problems.append("%s: %s %r became %s %r, not %s %r" %
                                    (language, title, item, kind, text, *expected))
        print("%s, %s: %s" % (name, language, "as expected" if not problems else "; ".join(
            problems[:4])))
        for cells in rows[:2] + rows[7:9]:
            print("    " + " | ".join("%s %s" % (kind or "-", text) for kind, text in cells))
    return problems


def main(converter, soffice):
    if shutil.which(soffice) is None:
        print("LibreOffice Calc is not installed (%s): skipped" % soffice)
        return SKIPPED
    cases = [
        ("window's form, 16-bit", [], True),
        ("ISO dates, 8-bit", ["--iso-dates", "2026"], False),
        ("date alone", ["--columns", "date,pos,temp"], True),
        ("time alone", ["--columns", "time,seconds,shocks,lum,trans"], True),
    ]
    failed = 0
    for name, options, wide in cases:
        with tempfile.TemporaryDirectory() as folder:
            failed += bool(check_case(converter, soffice, folder, name, options, wide))
    version = subprocess.run([soffice, "--version"], capture_output=True, text=True).stdout
    print("%s: %s" % (version.strip(), "every cell as expected" if not failed else
                      "%d cases failed" % failed))
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else "soffice"))
