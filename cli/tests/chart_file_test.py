"""Checks the chart files of tessellog-convert --plot as a viewer would see
them: a PNG whose chunks and pixels decode, an SVG that parses, each of the
asked size and showing exactly the series of the chosen columns; drawn
without a display, and with Qt loaded only for a PNG.

usage: chart_file_test.py CONVERTER
with tools on PYTHONPATH, as the CTest definition gives it.
"""

import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zlib

from log_record import encode_record

# The series colors of the legend, and the group name of each in an SVG.
SERIES = {
    "temperature": ("temp", (192, 57, 43)),
    "luminance": ("lum", (196, 145, 0)),
    "shocks": ("shocks", (31, 100, 180)),
    "transport": ("trans", (203, 235, 197)),
}


def trip_log(records):
    """5-byte records: temperature rising and falling, luminance by day,
    shocks with pauses, so that every series has something to show."""
    out = bytearray()
    for i in range(records):
        temp = 2000 + (i * 7) % 1500
        shock = 600 if i % 997 == 0 else (20 if (i // 1000) % 3 == 0 and i % 7 == 0 else 0)
        lum = 200 if (i // 500) % 2 else 10
        out += encode_record(5, shock, temp, lum, 5)
    return bytes(out)


def png_pixels(data):
    """Width, height and the set of RGB colours of a non-interlaced 8-bit
    RGB or RGBA PNG; fails on a broken signature, chunk or checksum."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) == crc, "bad checksum in %r" % kind
        chunks.append((kind, body))
        pos += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND", [c[0] for c in chunks]
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour, interlace)
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * channels
    assert len(raw) == height * (stride + 1), "pixel data of the wrong size"
    colours, previous = set(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            upper_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                best = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
                line[x] = (line[x] + best) & 255
            else:
                assert kind == 0, "filter %d" % kind
        for x in range(0, stride, channels):
            colours.add(tuple(line[x:x + 3]))
        previous = line
    return width, height, colours


def svg_series(data):
    root = ElementTree.fromstring(data)
    ns = "{http://www.w3.org/2000/svg}"
    assert root.tag == ns + "svg", root.tag
    size = (int(root.get("width")), int(root.get("height")))
    assert root.get("viewBox") == "0 0 %d %d" % size, root.get("viewBox")
    groups = {g.get("id"): g for g in root.iter(ns + "g")}
    shown = {name for name in SERIES if name in groups and len(groups[name])}
    return size, shown


class Checks:
    def __init__(self, converter, folder):
        self.converter = converter
        self.folder = folder
        self.failures = 0

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, args, env=None):
        return subprocess.run([self.converter, "-q", "--start", "05.03 06:00:00", *args],
                              capture_output=True, env=env, cwd=self.folder)

    def expect(self, condition, what):
        if not condition:
            self.failures += 1
            print("FAIL:", what)

    def chart(self, name, columns, size=None, env=None, extra=()):
        args = ["--no-table", "--plot", name, "--columns", columns, *extra, "trip.bin"]
        if size:
            args[0:0] = ["--plot-size", "%dx%d" % size]
        result = self.run(args, env)
        self.expect(result.returncode == 0, "%s %s: exit %d, %s" % (
            name, columns, result.returncode, result.stderr.decode(errors="replace")))
        with open(self.path(name), "rb") as f:
            return f.read(), result


def main(converter):
    with tempfile.TemporaryDirectory() as folder:
        c = Checks(converter, folder)
        with open(c.path("trip.bin"), "wb") as f:
            f.write(trip_log(6000))
        headless = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        cases = [
            ("all.png", "date,time,seconds,pos,temp,shocks,lum,trans", None),
            ("all.svg", "date,time,seconds,pos,temp,shocks,lum,trans", None),
            ("temp.png", "date,time,temp", (800, 400)),
            ("temp.svg", "temp", (800, 400)),
            ("pair.PNG", "temp,shocks", (1600, 900)),
            ("lum.svg", "lum,trans", (400, 300)),
        ]
        for name, columns, size in cases:
            data, _ = c.chart(name, columns, size, headless)
            asked = size or (1200, 600)
            expected = {series for series, (column, _) in SERIES.items()
                        if column in columns.split(",")}
            if name.lower().endswith(".png"):
                width, height, colours = png_pixels(data)
                shown = {series for series, (_, rgb) in SERIES.items() if rgb in colours}
                c.expect((width, height) == asked, "%s is %dx%d" % (name, width, height))
            else:
                (width, height), shown = svg_series(data)
                c.expect((width, height) == asked, "%s is %dx%d" % (name, width, height))
            c.expect(shown == expected, "%s shows %s, not %s" % (name, sorted(shown),
                                                                sorted(expected)))

        # A display that is there but unusable, or a platform asked for by
        # the environment, changes nothing: the painter stays offscreen.
        odd = dict(headless, DISPLAY=":93", QT_QPA_PLATFORM="xcb")
        data, _ = c.chart("odd.png", "temp", None, odd)
        c.expect(png_pixels(data)[:2] == (1200, 600), "odd.png")

        # Qt is loaded for a PNG only.
        traced = dict(headless, LD_DEBUG="files")
        for name, qt in (("plain.txt", False), ("traced.svg", False), ("traced.png", True)):
            if name.endswith(".txt"):
                result = c.run(["-o", name, "trip.bin"], traced)
            else:
                _, result = c.chart(name, "temp", None, traced)
            loaded = b"libQt6Gui" in result.stderr
            c.expect(loaded == qt, "%s: Qt %s" % (name, "loaded" if loaded else "not loaded"))

        # Refusals and failures name their cause.
        result = c.run(["--plot", "trip.jpg", "trip.bin"])
        c.expect(result.returncode == 2 and b".png oder .svg" in result.stderr, "trip.jpg")
        result = c.run(["--plot", "trip.bin.png", "--columns", "date,pos", "trip.bin"])
        c.expect(result.returncode == 2 and b"keine der Spalten" in result.stderr,
                 "no series: %r" % result.stderr)
        result = c.run(["--plot", "nowhere/trip.png", "--no-table", "trip.bin"])
        c.expect(result.returncode == 1 and b"Ordner nicht gefunden" in result.stderr,
                 "missing folder: %r" % result.stderr)
        with open(c.path("empty.bin"), "wb") as f:
            f.write(b"\xff" * 5)
        result = c.run(["--plot", "empty.svg", "--no-table", "empty.bin"])
        c.expect(result.returncode == 1 and b"keinen Satz" in result.stderr
                 and not os.path.exists(c.path("empty.svg")), "empty log: %r" % result.stderr)

        # A year of records: the chart and the summary of all of them.
        day = trip_log(17280)
        with open(c.path("year.bin"), "wb") as f:
            for _ in range(365):
                f.write(day)
        result = c.run(["--summary", "--no-table", "--plot", "year.png", "--iso-dates", "2026",
                        "year.bin"], headless)
        text = result.stdout.decode()
        c.expect(result.returncode == 0 and "Verwendete Sätze:      6307200" in text
                 and "Letzter Satz:          2027-03-05 05:59:55" in text
                 and "365 Tage 00:00:00" in text, "year: %s %r" % (text, result.stderr))
        width, height, colours = png_pixels(open(c.path("year.png"), "rb").read())
        c.expect((width, height) == (1200, 600) and SERIES["shocks"][1] in colours, "year.png")

        if c.failures:
            print("%d checks failed" % c.failures)
            return 1
        print("all chart checks passed")
        return 0


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1])))
