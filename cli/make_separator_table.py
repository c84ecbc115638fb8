#!/usr/bin/env python3
"""Writes the table of characters that cannot separate a temperature's decimals.

usage: make_separator_table.py UnicodeData.txt DerivedAge.txt OUTPUT.h

A decimal separator must be one visible character that is no digit. This
script reads the Unicode Character Database (Debian's unicode-data package
installs it in /usr/share/unicode) and writes a C++ header with the ranges
of code points whose general category rules them out: controls (Cc), format
characters (Cf), surrogates (Cs), private use (Co), unassigned code points
(Cn), combining marks (Mn, Mc, Me), decimal digits (Nd) and separators (Zs,
Zl, Zp). The same header serves every build, the cross-built Windows one
too, which has no Unicode library of its own.

UnicodeData.txt lists assigned code points only: a code point that it does
not name is unassigned (Cn). A "<..., First>" line and the "<..., Last>"
line after it give one category to the whole range between them.
"""

import sys

REFUSED = ("Cc", "Cf", "Cs", "Co", "Cn", "Mn", "Mc", "Me", "Nd", "Zs", "Zl", "Zp")
LAST_CODE_POINT = 0x10FFFF


def assigned_ranges(lines):
    """(first, last, category) of every assigned code point, in order."""
    first_of_range = None
    for line in lines:
        line = line.strip()
        if not line:
            continue
        fields = line.split(";")
        code, name, category = int(fields[0], 16), fields[1], fields[2]
        if name.endswith(", First>"):
            first_of_range = code
            continue
        if name.endswith(", Last>"):
            if first_of_range is None:
                raise ValueError("a Last line without its First: " + line)
            yield first_of_range, code, category
            first_of_range = None
            continue
        yield code, code, category
    if first_of_range is not None:
        raise ValueError("a First line without its Last")


def category_ranges(lines):
    """(first, last, category) covering every code point, Cn for the gaps,
    neighbours of one category merged."""
    ranges = []

    def add(first, last, category):
        if ranges and ranges[-1][2] == category and ranges[-1][1] + 1 == first:
            ranges[-1] = (ranges[-1][0], last, category)
        else:
            ranges.append((first, last, category))

    next_code = 0
    for first, last, category in assigned_ranges(lines):
        if first < next_code:
            raise ValueError("code points out of order at %04X" % first)
        if first > next_code:
            add(next_code, first - 1, "Cn")
        add(first, last, category)
        next_code = last + 1
    if next_code <= LAST_CODE_POINT:
        add(next_code, LAST_CODE_POINT, "Cn")
    return ranges


def unicode_version(derived_age_lines):
    """The version named in DerivedAge.txt's first line, "# DerivedAge-15.0.0.txt"."""
    first = derived_age_lines[0].strip() if derived_age_lines else ""
    prefix, suffix = "# DerivedAge-", ".txt"
    if not (first.startswith(prefix) and first.endswith(suffix)):
        raise ValueError("DerivedAge.txt does not name its version: " + first)
    return first[len(prefix):-len(suffix)]


def header(ranges, version):
    refused = [r for r in ranges if r[2] in REFUSED]
    out = [
        "// Made by cli/make_separator_table.py from the Unicode Character Database",
        "// %s: do not edit." % version,
        "#pragma once",
        "",
        '#include "cli/separator_categories.h"',
        "",
        "namespace tessellog::cli {",
        "",
        'inline constexpr char kSeparatorTableUnicodeVersion[] = "%s";' % version,
        "",
        "// The code points of the refused general categories, ascending, without",
        "// overlaps.",
        "inline constexpr CategoryRange kRefusedSeparatorRanges[] = {",
    ]
    for first, last, category in refused:
        out.append("    {0x%04X, 0x%04X, Category::k%s}," % (first, last, category))
    out += ["};", "", "}  // namespace tessellog::cli", ""]
    return "\n".join(out)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        ranges = category_ranges(f.readlines())
    with open(sys.argv[2], encoding="utf-8") as f:
        version = unicode_version(f.readlines())
    with open(sys.argv[3], "w", encoding="utf-8") as f:
        f.write(header(ranges, version))


if __name__ == "__main__":
    main()
