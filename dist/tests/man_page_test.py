#!/usr/bin/env python3
"""The converter's manual page lists exactly the options of its --help, each
with the same argument: a new, renamed or dropped option fails here until the
page's source is brought up to date (paste the new --help block into its
OPTIONEN section and translate).

usage: man_page_test.py CONVERTER PAGE_SOURCE
with dist/man on PYTHONPATH, as the CTest definition gives it.
"""

import os
import subprocess
import sys

from make_man import option_terms


def main(converter, source):
    help_text = subprocess.run(
        [converter, "--help"], capture_output=True, text=True, check=True
    ).stdout
    in_help = option_terms(help_text)
    with open(source, encoding="utf-8") as f:
        in_page = option_terms(f.read())
    if not in_help:
        print("no options found in --help")
        return 1
    status = 0
    for term in in_help:
        if term not in in_page:
            print(f"in --help, not in {os.path.basename(source)}: {term}")
            status = 1
    for term in in_page:
        if term not in in_help:
            print(f"in {os.path.basename(source)}, not in --help: {term}")
            status = 1
    if status == 0:
        print(f"{len(in_help)} options agree")
    return status


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
