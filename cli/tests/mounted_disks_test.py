"""Runs batches of tessellog-convert on disks where two different names lead
to one file: a FAT image mounted through FUSE (fusefat), whose names differ
in case only, and a folder mounted a second time (mount --bind, in a mount
namespace of its own). Each batch that would write a table over a log, or
two tables into one file, must be refused before anything is converted.

Needs root (CI runs as root) and the mount tools; each part that the
machine cannot mount is skipped with the reason, and the test then exits
77 (skipped) when no part could run.

usage: mounted_disks_test.py CONVERTER
with tools on PYTHONPATH, as the CTest definition gives it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from log_record import encode_record

SKIPPED = 77
# Two 5-byte records and the end marker.
LOG = (encode_record(5, 16, 2880, 90, 5) + encode_record(0, 0, 2880, 255, 5) +
       bytes([255, 255, 255, 0, 255]))
REFUSED = 2


def write(path, data=LOG):
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(converter, args, cwd, prefix=()):
    result = subprocess.run(list(prefix) + [converter, "-q"] + args, cwd=cwd,
                            capture_output=True, text=True, timeout=120)
    return result.returncode, result.stderr


def expect_refused(converter, args, cwd, message, prefix=()):
    status, err = run(converter, args, cwd, prefix)
    assert status == REFUSED, "%s: status %d, %s" % (args, status, err)
    assert message in err, "%s: %r lacks %r" % (args, err, message)


def fat_image_part(converter, work):
    """A FAT disk: names that differ in case only are one file."""
    for tool in ("mkfs.fat", "fusefat", "fusermount"):
        if shutil.which(tool) is None:
            return "no %s (Debian packages dosfstools, fusefat)" % tool
    image, disk = os.path.join(work, "fat.img"), os.path.join(work, "fat")
    os.mkdir(disk)
    subprocess.run(["mkfs.fat", "-C", image, "4096"], check=True, capture_output=True)
    mounted = subprocess.run(["fusefat", "-o", "rw+", image, disk], capture_output=True,
                             text=True)
    if mounted.returncode != 0 or not os.path.ismount(disk):
        return "fusefat cannot mount here: %s" % mounted.stderr.strip()
    try:
        write(os.path.join(disk, "trip.bin"))
        write(os.path.join(disk, "TRIP.TXT"))
        write(os.path.join(disk, "Fahrt.bin"))
        write(os.path.join(disk, "fahrt"))
        os.mkdir(os.path.join(disk, "out"))
        logs = os.path.join(work, "logs")
        os.mkdir(logs)
        write(os.path.join(logs, "x.bin"))
        write(os.path.join(logs, "X.bin"))
        assert read(os.path.join(disk, "Trip.Bin")) == LOG, "the image does not fold case"

        # trip.bin's table trip.txt is the log TRIP.TXT.
        expect_refused(converter, ["trip.bin", "TRIP.TXT"], disk,
                       "die Tabelle „trip.txt“ von „trip.bin“ wäre die Logdatei „TRIP.TXT“")
        # Fahrt.txt and fahrt.txt are one table.
        expect_refused(converter, ["Fahrt.bin", "fahrt"], disk,
                       "„Fahrt.bin“ und „fahrt“ schrieben beide die Tabelle „Fahrt.txt“")
        # Into an empty folder of the disk, from a disk where case counts.
        expect_refused(converter, ["--output-dir", os.path.join(disk, "out"),
                                   os.path.join(logs, "x.bin"), os.path.join(logs, "X.bin")],
                       work, "schrieben beide die Tabelle")
        assert read(os.path.join(disk, "TRIP.TXT")) == LOG, "the log was written"
        names = sorted(os.listdir(disk))
        assert names == ["Fahrt.bin", "TRIP.TXT", "fahrt", "out", "trip.bin"], names
        assert os.listdir(os.path.join(disk, "out")) == [], "a probe was left behind"

        # Names that are other files here too are converted as usual.
        status, err = run(converter, ["trip.bin", "fahrt", "--output-dir", "out"], disk)
        assert status == 0, err
        assert sorted(os.listdir(os.path.join(disk, "out"))) == ["fahrt.txt", "trip.txt"]
    finally:
        subprocess.run(["fusermount", "-u", disk], capture_output=True)
        for _ in range(50):
            if not os.path.ismount(disk):
                break
            time.sleep(0.1)
    return None


def second_mount_part(converter, work):
    """b is d mounted a second time: b/a is d/a, and b/a.txt is d/a.txt."""
    if shutil.which("unshare") is None:
        return "no unshare"
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "no mount namespace here (not root?): %s" % probe.stderr.strip()
    d, b = os.path.join(work, "d"), os.path.join(work, "b")
    os.mkdir(d)
    os.mkdir(b)
    write(os.path.join(d, "a.bin"))
    write(os.path.join(d, "a"))
    write(os.path.join(d, "c"))
    write(os.path.join(d, "c.txt"))
    # The converter runs inside the namespace, where b shows d.
    prefix = ["unshare", "-m", "sh", "-c", 'mount --bind d b && exec "$@"', "sh"]
    status, err = run("true", [], work, prefix)
    if status != 0:
        return "mount --bind fails here: %s" % err.strip()
    expect_refused(converter, ["d/a.bin", "b/a"], work,
                   "„d/a.bin“ und „b/a“ schrieben beide die Tabelle „d/a.txt“", prefix)
    expect_refused(converter, ["d/c", "b/c.txt"], work,
                   "die Tabelle „d/c.txt“ von „d/c“ wäre die Logdatei „b/c.txt“", prefix)
    assert sorted(os.listdir(d)) == ["a", "a.bin", "c", "c.txt"], os.listdir(d)
    assert read(os.path.join(d, "c.txt")) == LOG
    status, err = run(converter, ["d/a.bin", "b/c"], work, prefix)
    assert status == 0, err
    assert sorted(os.listdir(d)) == ["a", "a.bin", "a.txt", "c", "c.txt"], os.listdir(d)
    return None


def main():
    converter = os.path.abspath(sys.argv[1])
    ran = 0
    for part in (fat_image_part, second_mount_part):
        with tempfile.TemporaryDirectory() as work:
            reason = part(converter, work)
        if reason is None:
            ran += 1
            print("%s: passed" % part.__name__)
        else:
            print("%s: skipped, %s" % (part.__name__, reason))
    return 0 if ran > 0 else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
