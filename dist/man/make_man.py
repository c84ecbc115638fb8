#!/usr/bin/env python3
"""Turns a manual page written in a small plain-text format into roff.

usage: make_man.py SOURCE VERSION OUTPUT

The source format, chosen so that a program's --help text can be pasted in:

    # name(1) -- what it does            the title line, first in the file
    ## HEADING                           a section
    text                                 paragraphs, separated by blank lines
      TERM  description                  a list entry: two blanks, the term,
                                         two or more blanks, the description;
                                         deeper indented lines continue it
      -o, --output FILE  description     an option entry, as --help shows it:
                                         up to eight blanks, the options, an
                                         argument after one blank (a word or a
                                         quoted text), then the description
        verbatim                         after a blank line, four or more
                                         blanks start a block kept as it is

In text, **bold** and *italic* mark words; a backslash before an asterisk
keeps it. In a list entry's term, words that begin with "-" are set bold
(options) and words in capitals italic (their arguments).

OUTPUT is written as roff; OUTPUT.gz beside it, compressed reproducibly, is
what gets installed.
"""

import gzip
import re
import sys

TITLE = re.compile(r"^# (\S+)\((\d)\) -- (.+)$")
ENTRY = re.compile(r"^ *(\S.*?)(?: {2,}(\S.*))?$")
OPTION = re.compile(r'^ *(-[^\s,]+(?:, -[^\s,]+)*(?: (?! )(?:"[^"]*"|[^\s"]+))?)(?:\s+(\S.*))?$')
BOLD = re.compile(r"\*\*(\S(?:.*?\S)?)\*\*")
ITALIC = re.compile(r"(?<![\\*])\*(\S(?:.*?[^\s\\])?)\*")


def is_entry(text):
    """Whether a source line starts a list entry."""
    indent = len(text) - len(text.lstrip(" "))
    return indent == 2 or (2 <= indent <= 8 and text.lstrip().startswith("-"))


def entry_parts(text):
    """A list entry's first line split into its term and the start of its
    description (None when the description begins on the next line)."""
    match = OPTION.match(text) if text.lstrip().startswith("-") else None
    return (match or ENTRY.match(text)).groups()


def option_terms(text):
    """The terms of every option entry in a --help text or a page's source,
    blanks evened out: what the two must agree on."""
    return [
        " ".join(entry_parts(line)[0].split())
        for line in text.split("\n")
        if is_entry(line) and line.lstrip().startswith("-")
    ]


def escaped(text):
    """Plain text as roff: backslashes, hyphens and non-ASCII letters escaped
    so that they come out as typed (hyphen-minus, not a typographic hyphen,
    so that options can be copied from the page)."""
    out = []
    for c in text:
        if c == "\\":
            out.append("\\e")
        elif c == "-":
            out.append("\\-")
        elif ord(c) > 127:
            out.append(f"\\[u{ord(c):04X}]")
        else:
            out.append(c)
    return "".join(out)


def inline(text):
    """Text with its bold and italic marks as roff font changes."""
    marks = []

    def keep(font):
        def replace(match):
            marks.append(f"\\f{font}{escaped(match.group(1))}\\fR")
            return f"\0{len(marks) - 1}\0"

        return replace

    text = BOLD.sub(keep("B"), text)
    text = ITALIC.sub(keep("I"), text)
    text = text.replace("\\*", "*")
    parts = text.split("\0")
    return "".join(marks[int(p)] if i % 2 else escaped(p) for i, p in enumerate(parts))


def term(text):
    """A list entry's term: options bold, their arguments italic."""
    if "*" in text:
        return inline(text)
    words = re.split(r"(\s+|,)", text)
    out = []
    for word in words:
        if word.startswith("-"):
            out.append(f"\\fB{escaped(word)}\\fR")
        elif re.fullmatch(r'"?[A-Z][A-Z0-9_.:\s]*"?', word):
            out.append(f"\\fI{escaped(word)}\\fR")
        else:
            out.append(escaped(word))
    return "".join(out)


def line(text):
    """One output line, protected against being read as a request."""
    return "\\&" + text if text.startswith((".", "'")) else text


def blocks(lines):
    """The source's lines grouped: (kind, lines) with kind "heading",
    "paragraph", "entry" (term line first) or "verbatim"."""
    found = []
    current = None
    for raw in lines:
        text = raw.rstrip()
        indent = len(text) - len(text.lstrip(" "))
        if not text:
            current = None
        elif text.startswith("## "):
            found.append(("heading", [text[3:].strip()]))
            current = None
        elif is_entry(text):
            current = ("entry", [text])
            found.append(current)
        elif current and current[0] == "entry" and indent > 2:
            current[1].append(text.strip())
        elif indent >= 4 and (current is None or current[0] == "verbatim"):
            if current is None:
                current = ("verbatim", [])
                found.append(current)
            current[1].append(text[4:])
        elif current and current[0] == "paragraph":
            current[1].append(text.strip())
        else:
            current = ("paragraph", [text.strip()])
            found.append(current)
    return found


def convert(source, version):
    # The version is the project's; a page says @VERSION@ where it names it.
    lines = source.replace("@VERSION@", version).split("\n")
    title = TITLE.match(lines[0])
    if not title:
        raise ValueError("the first line must be: # name(section) -- what it does")
    name, section, summary = title.groups()
    out = [
        f'.TH "{name.upper()}" "{section}" "" "Tessellog {version}" "Tessellog"',
        ".nh",
        ".SH NAME",
        f"{escaped(name)} \\- {inline(summary)}",
    ]
    for kind, body in blocks(lines[1:]):
        if kind == "heading":
            out.append(f'.SH "{escaped(body[0])}"')
        elif kind == "paragraph":
            out.append(".PP")
            out.extend(line(inline(text)) for text in body)
        elif kind == "entry":
            name, description = entry_parts(body[0])
            out.extend([".TP", line(term(name))])
            if description:
                out.append(line(inline(description)))
            out.extend(line(inline(text)) for text in body[1:])
        else:
            out.extend([".PP", ".RS 4", ".nf"])
            out.extend(line(escaped(text)) for text in body)
            out.extend([".fi", ".RE"])
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 4:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    source, version, output = argv[1:]
    with open(source, encoding="utf-8") as f:
        roff = convert(f.read(), version)
    with open(output, "w", encoding="ascii") as f:
        f.write(roff)
    with open(output + ".gz", "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, mtime=0, compresslevel=9) as z:
            z.write(roff.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
