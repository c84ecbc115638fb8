#!/usr/bin/env python3
"""Draws the window's button glyphs and the program icon.

Each glyph picture holds two 16 x 16 glyphs side by side: the left one is
shown while the button is enabled, the right one (derived here: the shape in
shadow grey over a white highlight one pixel lower right) while it is
disabled. The glyphs are written as .xpm files beside this script, which the
program includes as C arrays.

The program icon is drawn once, on a 32 x 32 grid, and written for the
desktop's icon theme into dist/icons/hicolor: as an SVG (one square per grid
cell, so it scales without blurring the design) and as PNGs of the usual
theme sizes. Each PNG pixel is the exact area average of the grid cells it
covers, so the multiples of 32 repeat the design pixel for pixel and the
smaller sizes keep every line as a lighter shade. The window takes its icon
from the same PNGs.

All pictures use the 16-colour Windows palette; "None" marks transparent
pixels. Run without arguments to regenerate every file; with --check, nothing
is written and the exit status is 1 when a committed file differs from what
the drawing gives (PNGs are compared by their pixels, not their bytes, since
the compressor may differ between machines).
"""

import pathlib
import struct
import sys
import zlib

PALETTE = {
    "k": "#000000",  # black
    "m": "#800000",  # maroon
    "G": "#008000",  # green
    "o": "#808000",  # olive
    "n": "#000080",  # navy
    "t": "#008080",  # teal
    "s": "#C0C0C0",  # silver
    "g": "#808080",  # grey
    "r": "#FF0000",  # red
    "l": "#00FF00",  # lime
    "y": "#FFFF00",  # yellow
    "b": "#0000FF",  # blue
    "c": "#00FFFF",  # aqua
    "w": "#FFFFFF",  # white
}
TRANSPARENT = "."

FOLDER = """
................
................
................
.kkkk...........
kwyyyk..........
kyyyyykkkkkkk...
kyyyyyyyyyyyok..
kyyykkkkkkkkkkkk
kyykwyyyyyyyyyyk
kyokyyyyyyyyyyk.
kykyyyyyyyyyyok.
kykyyyyyyyyyyk..
kokyyyyyyyyyok..
kkyyyyyyyyyyk...
kkkkkkkkkkkkk...
................
"""

RUN = """
................
...kk...........
...klk..........
...kllk.........
...klllk........
...kllllk.......
...klllllk......
...kllllllk.....
...kllllllGk....
...klllllGk.....
...kllllGk......
...klllGk.......
...kllGk........
...klGk.........
...kGk..........
...kk...........
"""


def parse(art):
    rows = [line for line in art.strip("\n").split("\n")]
    assert len(rows) == 16, len(rows)
    for row in rows:
        assert len(row) == 16, row
    return [list(row) for row in rows]


def luminance(code):
    value = PALETTE[code]
    r, g, b = (int(value[i : i + 2], 16) for i in (1, 3, 5))
    return 0.299 * r + 0.587 * g + 0.114 * b


def disabled(glyph):
    """The disabled look: dark parts as a grey shape with a white relief."""
    size = len(glyph)
    shape = [[c != TRANSPARENT and luminance(c) < 160 for c in row] for row in glyph]
    out = [[TRANSPARENT] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            if shape[y][x] and x + 1 < size and y + 1 < size:
                out[y + 1][x + 1] = "w"
    for y in range(size):
        for x in range(size):
            if shape[y][x]:
                out[y][x] = "g"
    return out


def side_by_side(glyph):
    return [left + right for left, right in zip(glyph, disabled(glyph))]


def icon():
    """32 x 32: a sheet of tiles (the table) with a temperature curve."""
    size = 32
    px = [[TRANSPARENT] * size for _ in range(size)]
    left, top, right, bottom = 4, 2, 26, 29
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            px[y][x] = "w"
    # Folded upper right corner.
    for i in range(6):
        for x in range(right - 5 + i, right + 1):
            px[top + i][x] = TRANSPARENT
    for i in range(6):
        px[top + i][right - 5 + i] = "k"
        px[top + 5][right - 5 + i] = "g"
        px[top + i][right - 5] = "g"
    px[top][right - 5] = "k"
    # The tiles: a grid of silver lines, a teal header row.
    for y in range(top + 7, bottom):
        for x in range(left + 1, right):
            if (y - top - 7) % 4 == 0 or (x - left) % 6 == 0:
                px[y][x] = "s"
    for y in range(top + 3, top + 6):
        for x in range(left + 2, right - 7):
            px[y][x] = "t"
    # Outline.
    for x in range(left, right - 5):
        px[top][x] = "k"
    for x in range(left, right + 1):
        px[bottom][x] = "k"
    for y in range(top, bottom + 1):
        px[y][left] = "k"
    for y in range(top + 5, bottom + 1):
        px[y][right] = "k"
    # Drop shadow.
    for y in range(top + 2, bottom + 2):
        if y < size:
            px[y][right + 1] = "g"
    for x in range(left + 2, right + 2):
        px[bottom + 1][x] = "g"
    # The curve, in red, two pixels thick.
    curve = [22, 21, 19, 17, 16, 16, 17, 19, 20, 20, 18, 15, 13, 12, 12, 13, 15, 16, 16, 15]
    for i, y in enumerate(curve):
        x = left + 2 + i
        # Joined to the previous point by a vertical run.
        previous = curve[i - 1] if i > 0 else y
        for yy in range(min(y, previous), max(y, previous) + 1):
            px[yy][x] = "r"
        px[y + 1][x] = "m"
    # A blue shock mark at the bottom.
    for x in range(left + 2, right - 1, 3):
        px[bottom - 2][x] = "b"
        px[bottom - 3][x] = "b"
    return px


def xpm_text(name, pixels):
    used = sorted({c for row in pixels for c in row})
    assert len(used) <= 16, used
    width, height = len(pixels[0]), len(pixels)
    lines = [f'"{width} {height} {len(used)} 1",']
    for code in used:
        colour = "None" if code == TRANSPARENT else PALETTE[code]
        lines.append(f'"{code} c {colour}",')
    for y, row in enumerate(pixels):
        end = "," if y + 1 < height else ""
        lines.append('"' + "".join(row) + '"' + end)
    text = "/* XPM */\nstatic const char* const " + name + "[] = {\n"
    text += "\n".join(lines) + "\n};\n"
    return text


ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def rgba(code):
    if code == TRANSPARENT:
        return (0, 0, 0, 0)
    value = PALETTE[code]
    return tuple(int(value[i : i + 2], 16) for i in (1, 3, 5)) + (255,)


def coverage(size, grid):
    """For each of `size` target pixels, the grid cells it covers along one
    axis and how much of each, in units of 1/size of a cell (integers, so
    the averages are exact)."""
    spans = []
    for t in range(size):
        start, end = t * grid, (t + 1) * grid
        spans.append(
            [
                (cell, min(end, (cell + 1) * size) - max(start, cell * size))
                for cell in range(start // size, (end - 1) // size + 1)
            ]
        )
    return spans


def divided(value, divisor):
    """value / divisor rounded to the nearest integer, halves up."""
    return (2 * value + divisor) // (2 * divisor)


def resampled(pixels, size):
    """The picture at size x size: each pixel the area average of the cells
    it covers, with colours weighted by their opacity."""
    grid = len(pixels)
    colours = [[rgba(c) for c in row] for row in pixels]
    spans = coverage(size, grid)
    area = grid * grid  # of one target pixel, in the units of coverage()
    out = []
    for ys in spans:
        row = []
        for xs in spans:
            total = [0, 0, 0, 0]
            for y, wy in ys:
                for x, wx in xs:
                    r, g, b, a = colours[y][x]
                    w = wy * wx * a
                    total[0] += w * r
                    total[1] += w * g
                    total[2] += w * b
                    total[3] += w
            if total[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(
                    tuple(divided(v, total[3]) for v in total[:3]) + (divided(total[3], area),)
                )
        out.append(row)
    return out


def png_bytes(rows):
    """An 8-bit RGBA PNG of the rows of (r, g, b, a) pixels."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def png_pixels(data):
    """The size and the raw scan lines of a PNG written by png_bytes, or None
    for anything else."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, header, idat = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos : pos + 4])
        kind, body = data[pos + 4 : pos + 8], data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    try:
        return header, zlib.decompress(idat)
    except zlib.error:
        return None


def svg_text(pixels):
    """One square per grid cell, a row's neighbouring cells of one colour
    joined into one rectangle."""
    size = len(pixels)
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}" shape-rendering="crispEdges">',
        "  <title>Tessellog</title>",
    ]
    for y, row in enumerate(pixels):
        x = 0
        while x < size:
            code = row[x]
            run = 1
            while x + run < size and row[x + run] == code:
                run += 1
            if code != TRANSPARENT:
                lines.append(
                    f'  <rect x="{x}" y="{y}" width="{run}" height="1" fill="{PALETTE[code]}"/>'
                )
            x += run
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def outputs(root):
    """Every file this script writes: path and content."""
    here = root / "ui" / "pictures"
    files = {
        here / "file_button.xpm": xpm_text("file_button_xpm", side_by_side(parse(FOLDER))),
        here / "run_button.xpm": xpm_text("run_button_xpm", side_by_side(parse(RUN))),
    }
    drawing = icon()
    theme = root / "dist" / "icons" / "hicolor"
    files[theme / "scalable" / "apps" / "tessellog.svg"] = svg_text(drawing)
    for size in ICON_SIZES:
        files[theme / f"{size}x{size}" / "apps" / "tessellog.png"] = png_bytes(
            resampled(drawing, size)
        )
    return files


def same(path, content):
    if not path.exists():
        return False
    if isinstance(content, str):
        return path.read_text() == content
    have = png_pixels(path.read_bytes())
    return have is not None and have == png_pixels(content)


def main(argv):
    root = pathlib.Path(__file__).resolve().parents[2]
    files = outputs(root)
    if argv[1:] == ["--check"]:
        stale = [path for path, content in files.items() if not same(path, content)]
        for path in stale:
            print(f"{path.relative_to(root)} differs from the drawing; run {argv[0]}")
        return 1 if stale else 0
    if argv[1:]:
        print(f"usage: {argv[0]} [--check]", file=sys.stderr)
        return 2
    for path, content in files.items():
        path.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(content, str):
            path.write_text(content)
        else:
            path.write_bytes(content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
