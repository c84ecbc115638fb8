#!/usr/bin/env python3
"""Checks an installed Tessellog as a user's desktop sees it.

usage: check_install.py PREFIX SOURCE_DIR VERSION [--require-all]
with SOURCE_DIR/tools on PYTHONPATH.

PREFIX is where it was installed (/usr for the Debian package), SOURCE_DIR
the source tree it came from. Each check prints "ok", "FAIL" or "skip" (a
tool it needs is missing; with --require-all a skip fails too). Exit status
1 when a check failed.

The checks run with an empty home of their own (settings, desktop
associations), with PREFIX/bin first in PATH and PREFIX/share first among
the data folders, as a desktop session started with that prefix would.
"""

import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from log_record import encode_record

LOG_TYPE = "application/x-tessellog-log"
ENTRY = "tessellog.desktop"


class Skip(Exception):
    pass


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Skip(f"{tool} not found")


def run(args, env, check=True, timeout=60):
    result = subprocess.run(
        args, env=env, capture_output=True, text=True, timeout=timeout, check=False
    )
    if check and result.returncode != 0:
        raise AssertionError(
            f"{' '.join(map(str, args))} exited with {result.returncode}:\n"
            f"{result.stdout}{result.stderr}"
        )
    return result


class Installed:
    def __init__(self, prefix, source, version, home):
        self.prefix = pathlib.Path(prefix)
        self.data = self.prefix / "share"
        self.source = pathlib.Path(source)
        self.version = version
        self.home = pathlib.Path(home)
        self.env = dict(os.environ)
        self.env.update(
            PATH=f"{self.prefix / 'bin'}:{os.environ.get('PATH', '/usr/bin:/bin')}",
            HOME=str(self.home),
            XDG_CONFIG_HOME=str(self.home / "config"),
            XDG_DATA_HOME=str(self.home / "data"),
            XDG_CACHE_HOME=str(self.home / "cache"),
            XDG_DATA_DIRS=f"{self.data}:/usr/local/share:/usr/share",
            MANPATH=str(self.data / "man"),
            LC_ALL="C.UTF-8",
        )
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MANWIDTH"):
            self.env.pop(name, None)

    def sample(self, name, records=12):
        """A small log: records of 5 bytes, then the end marker."""
        path = self.home / name
        body = b"".join(encode_record(5, i, (0x80 + i) << 8 | 0x10, 0x19, 5) for i in range(records))
        path.write_bytes(body + b"\xff" * 5)
        return path

    # The checks, in the order they run.

    def files_are_in_place(self):
        expected = [
            "bin/tessellog",
            "bin/tessellog-convert",
            f"share/applications/{ENTRY}",
            "share/mime/packages/tessellog.xml",
            "share/man/man1/tessellog.1.gz",
            "share/man/man1/tessellog-convert.1.gz",
            "share/man/de/man1/tessellog.1.gz",
            "share/man/de/man1/tessellog-convert.1.gz",
            "share/doc/tessellog/copyright",
            "share/doc/tessellog/changelog.gz",
        ]
        missing = [name for name in expected if not (self.prefix / name).is_file()]
        assert not missing, f"missing: {missing}"
        for program in expected[:2]:
            assert os.access(self.prefix / program, os.X_OK), f"{program} is not executable"
        # Every icon drawn in the source, installed unchanged into the theme.
        theme = self.source / "dist" / "icons" / "hicolor"
        icons = sorted(p.relative_to(theme) for p in theme.rglob("tessellog.*"))
        assert len(icons) >= 8, icons
        for icon in icons:
            installed = self.data / "icons" / "hicolor" / icon
            assert installed.is_file(), f"missing icon {installed}"
            assert installed.read_bytes() == (theme / icon).read_bytes(), f"{installed} differs"

    def converter_runs(self):
        result = run(["tessellog-convert", "--version"], self.env)
        assert result.stdout.strip() == f"tessellog-convert {self.version}", result.stdout
        found = shutil.which("tessellog-convert", path=self.env["PATH"])
        assert found == str(self.prefix / "bin" / "tessellog-convert"), found
        log = self.sample("run.bin")
        run(["tessellog-convert", "-q", str(log)], self.env)
        table = log.with_suffix(".txt").read_bytes()
        lines = table.split(b"\r\n")
        assert len(lines) > 2 and lines[-1] == b"", table[:200]
        # A PNG chart needs the painter module from the installed library folder.
        chart = log.with_suffix(".png")
        run(["tessellog-convert", "-q", "--no-table", "--plot", str(chart), str(log)], self.env)
        assert chart.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", chart.read_bytes()[:16]
        # So does a workbook, with the module of the workbook's library.
        book = log.with_suffix(".xlsx")
        run(["tessellog-convert", "-q", "-o", str(book), str(log)], self.env)
        assert book.read_bytes()[:2] == b"PK", book.read_bytes()[:16]

    def desktop_entry_validates(self):
        need("desktop-file-validate")
        result = run(["desktop-file-validate", self.data / "applications" / ENTRY], self.env)
        assert result.stdout.strip() == "", result.stdout

    def metainfo_validates(self):
        """One metainfo file of ours, named after its reverse-domain id, that
        appstreamcli accepts without a warning. Installed into /usr, the
        folder holds other packages' files too."""
        found = sorted((self.data / "metainfo").glob("*tessellog*.metainfo.xml"))
        assert len(found) == 1, found
        component = found[0].name[: -len(".metainfo.xml")]
        assert re.fullmatch(r"[a-z][a-z0-9-]*(\.[A-Za-z0-9_-]+){2,}", component), component
        assert f"<id>{component}</id>" in found[0].read_text(encoding="utf-8"), component
        need("appstreamcli")
        run(["appstreamcli", "validate", "--no-net", "--pedantic", found[0]], self.env)

    def content_type(self, path):
        result = run(["gio", "info", "-a", "standard::content-type", str(path)], self.env)
        match = re.search(r"standard::content-type: (\S+)", result.stdout)
        assert match, result.stdout
        return match.group(1)

    def handlers(self, mime_type):
        """The default application for a type and all registered ones."""
        result = run(["gio", "mime", mime_type], self.env, check=False)
        default = re.search(r"Default application for .*?: (\S+)", result.stdout)
        registered = re.search(r"Registered applications:\n((?:\t.*\n)*)", result.stdout)
        return (
            default.group(1) if default else None,
            registered.group(1).split() if registered else [],
        )

    def logs_open_with_tessellog_and_other_files_do_not(self):
        need("gio")
        if not (self.data / "mime" / f"{LOG_TYPE}.xml").exists():
            need("update-mime-database")
            raise AssertionError(f"{LOG_TYPE} is not in the MIME database of {self.data}")
        cases = {
            "trip.bin": LOG_TYPE,
            "TRIP.BIN": LOG_TYPE,  # loggers on FAT media write upper-case names
            "trip.dat": None,
            "firmware.img": None,
        }
        for name, expected in cases.items():
            path = self.sample(name)
            found = self.content_type(path)
            if expected:
                assert found == expected, f"{name}: {found}"
            else:
                assert found != LOG_TYPE, f"{name} taken for a log"
        default, registered = self.handlers(LOG_TYPE)
        assert default == ENTRY, f"default for logs: {default}"
        assert ENTRY in registered, registered
        # Not offered, let alone the default, for binary files in general.
        default, registered = self.handlers("application/octet-stream")
        assert default != ENTRY and ENTRY not in registered, (default, registered)

    def manual_pages_open(self):
        """English pages in the C locale, German ones for German readers."""
        need("man")
        for page in ("tessellog", "tessellog-convert"):
            for language, folder, heading in (
                ("C", "man1", "SYNOPSIS"),
                ("de", "de/man1", "ÜBERSICHT"),
            ):
                where = run(["man", "-L", language, "-w", page], self.env).stdout.strip()
                assert where == str(self.data / "man" / folder / f"{page}.1.gz"), where
                shown = run(["man", "-L", language, "--warnings", "-P", "cat", page], self.env)
                assert shown.stderr == "", shown.stderr
                assert re.search(rf"^NAME\n\s+{re.escape(page)}\s+-\s", shown.stdout, re.M), (
                    shown.stdout
                )
                assert re.search(rf"^{heading}$", shown.stdout, re.M), (language, shown.stdout)

    def file_manager_opens_a_log_in_the_window(self):
        """What a double click in a file manager does: the type's default
        application gets the file; it shows up as the log on start and is
        saved as the log when the program ends."""
        need("gio", "Xvfb", "xwininfo", "xprop")
        log = self.sample("from file manager.bin")
        with VirtualDisplay() as display:
            env = dict(self.env, DISPLAY=display)
            # The program inherits gio's output: a file, not a pipe to wait on.
            output = self.home / "gio-open.txt"
            with open(output, "w") as out:
                opened = subprocess.run(
                    ["gio", "open", str(log)], env=env, stdout=out, stderr=out, timeout=60
                )
            assert opened.returncode == 0, output.read_text()
            window = None
            deadline = time.monotonic() + 30
            while window is None and time.monotonic() < deadline:
                found = run(["xwininfo", "-name", "Brindlework Tessellog"], env, check=False)
                window = re.search(r"Window id: (0x[0-9a-f]+)", found.stdout)
                if window is None and "could not connect to display" in output.read_text():
                    break
                time.sleep(0.2)
            assert window, f"no window appeared; output: {output.read_text()}"
            pid = run(["xprop", "-id", window.group(1), "_NET_WM_PID"], env).stdout
            pid = int(pid.split("=")[1])
            arguments = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")
            assert str(log).encode() in arguments, arguments
            # Ends like closing the window: the settings are saved.
            os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 30
            while pathlib.Path(f"/proc/{pid}").exists() and time.monotonic() < deadline:
                time.sleep(0.1)
        settings = self.home / "config" / "brindlework" / "tessellog.reg"
        assert settings.exists(), "no settings saved"
        stored = settings.read_bytes().decode("latin-1")
        assert f'"InFile"="{log}"' in stored, stored


class VirtualDisplay:
    """An X server of its own on a display number that the server picks
    itself, so that parallel tests never race for one. It does not reset
    when its last client leaves: a client connecting during a reset is
    dropped, and the polling xwininfo calls are such last clients."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write)
        with os.fdopen(read) as announced:
            number = announced.readline().strip()
        if not number:
            self.server.kill()
            self.server.wait()
            raise AssertionError("Xvfb did not start")
        # Clients can connect before a program is started on it.
        env = dict(os.environ, DISPLAY=f":{number}")
        deadline = time.monotonic() + 10
        while run(["xwininfo", "-root"], env, check=False).returncode != 0:
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.server.kill()
                self.server.wait()
                raise AssertionError(f"Xvfb on :{number} takes no clients")
            time.sleep(0.1)
        return f":{number}"

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()


CHECKS = [
    Installed.files_are_in_place,
    Installed.converter_runs,
    Installed.desktop_entry_validates,
    Installed.metainfo_validates,
    Installed.logs_open_with_tessellog_and_other_files_do_not,
    Installed.manual_pages_open,
    Installed.file_manager_opens_a_log_in_the_window,
]


def main(argv):
    args = [a for a in argv[1:] if a != "--require-all"]
    if len(args) != 3:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    require_all = "--require-all" in argv
    failed = 0
    with tempfile.TemporaryDirectory(prefix="tessellog-home-") as home:
        installed = Installed(*args, home)
        for check in CHECKS:
            name = check.__name__.replace("_", " ")
            started = time.monotonic()
            try:
                check(installed)
                print(f"ok    {name} ({time.monotonic() - started:.1f} s)")
            except Skip as why:
                print(f"skip  {name}: {why}")
                failed += require_all
            except (AssertionError, subprocess.TimeoutExpired) as why:
                print(f"FAIL  {name}: {why}")
                failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
