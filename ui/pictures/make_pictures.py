#!/usr/bin/env python3
"""Draws the window's button glyphs and the program icon as XPM files.

Each glyph picture holds two 16 x 16 glyphs side by side: the left one is
shown while the button is enabled, the right one (derived here: the shape in
shadow grey over a white highlight one pixel lower right) while it is
disabled. All pictures use the 16-colour Windows palette; "None" marks
transparent pixels. Run from this folder to regenerate the .xpm files, which
the program includes as C arrays.
"""

import pathlib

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


def write_xpm(path, name, pixels):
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
    pathlib.Path(path).write_text(text)


if __name__ == "__main__":
    here = pathlib.Path(__file__).resolve().parent
    write_xpm(here / "file_button.xpm", "file_button_xpm", side_by_side(parse(FOLDER)))
    write_xpm(here / "run_button.xpm", "run_button_xpm", side_by_side(parse(RUN)))
    write_xpm(here / "main_icon.xpm", "main_icon_xpm", icon())
