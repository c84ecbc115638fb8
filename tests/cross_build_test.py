"""Runs two builds of tessellog-convert (say the Linux one and the Windows one
under Wine) on the same random logs and settings and requires the same table,
byte for byte, the same exit status and the same messages.

usage: cross_build_test.py CONVERTER OTHER_CONVERTER [CASES] [SEED]
with tools and tests on PYTHONPATH, as the CTest definition gives it.
"""

import os
import random
import subprocess
import sys
import tempfile

from cli_vs_model_test import random_log, random_settings
from reference_model import cli_arguments


def run(converter, args, out_name):
    """Exit status, messages and table of one run; the table file is removed."""
    if os.path.exists(out_name):
        os.remove(out_name)
    result = subprocess.run([converter] + args, capture_output=True, stdin=subprocess.DEVNULL)
    table = None
    if os.path.exists(out_name):
        with open(out_name, "rb") as f:
            table = f.read()
    # Console text on Windows ends its lines with CR LF; the tables do not
    # depend on the system and are compared as they are.
    messages = (result.stdout + result.stderr).replace(b"\r\n", b"\n")
    return result.returncode, messages, table


def main():
    converter, other = sys.argv[1], sys.argv[2]
    cases = int(sys.argv[3]) if len(sys.argv) > 3 else 100
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 20260115
    rng = random.Random(seed)
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        log_name = os.path.join(folder, "log.bin")
        out_name = os.path.join(folder, "out.txt")
        runs = [["--version"], ["--help"], ["--reduce", "x", log_name],
                ["-o", out_name, os.path.join(folder, "missing.bin")]]
        for case in range(cases):
            s = random_settings(rng)
            with open(log_name, "wb") as f:
                f.write(random_log(rng, s))
            record_size = [] if s.temp16 else ["--8bit-temp"]
            runs.append(cli_arguments(s) + record_size + ["-o", out_name, log_name])
            first = run(converter, runs[-1], out_name)
            second = run(other, runs[-1], out_name)
            if first != second:
                failures += 1
                what = [name for name, a, b in zip(("exit status", "messages", "table"), first,
                                                   second) if a != b]
                print("case %d: %s differ\n  args: %s" % (case, ", ".join(what),
                                                           " ".join(runs[-1])))
                if failures >= 10:
                    break
            runs.pop()
        for args in runs:
            if run(converter, args, out_name) != run(other, args, out_name):
                failures += 1
                print("differ for: %s" % " ".join(args))
    if failures:
        print("%d cases differ" % failures)
        return 1
    print("%d cases agree" % (cases + len(runs)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
