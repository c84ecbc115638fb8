#!/bin/sh
# Installs Tessellog with its Windows installer under Wine, silently (/S),
# into a scratch Wine prefix on a virtual X server, and checks: both
# programs in the installed place, the Start-menu entry, .bin logs offered
# to Tessellog without taking .bin from another program that claims it,
# the window starting from the installed place; then the silent uninstall
# leaves nothing of it but the settings.
#
# Usage: installer_test.sh SETUP_EXE
# Needs Wine (wine64), Xvfb, xdotool and x11-utils; exits 77 without them.
set -eu
setup=$(realpath "$1")
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

if [ -z "${INSTALLER_TEST_INSIDE_X:-}" ]; then
  for tool in Xvfb xprop xdotool "$WINE"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
  done
  exec sh "$(dirname "$0")/../../test_support/with_x_server.sh" 1024x768 env INSTALLER_TEST_INSIDE_X=1 sh "$0" "$@"
fi

work=$(mktemp -d)
WINEPREFIX="$work/prefix"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX WINEDEBUG=-all LC_ALL=C.UTF-8
status=0
fail() {
  echo "FAILED: $*"
  status=1
}
"$WINE" wineboot --init >/dev/null 2>&1

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Tessellog"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tessellog.lnk"
SETTINGS='HKLM\Software\Brindlework\Tessellog'
PROG_ID='Brindlework.Tessellog.Log'
query() { "$WINE" reg query "$@" 2>/dev/null | tr -d '\r'; }
has_key() { "$WINE" reg query "$1" >/dev/null 2>&1; }

# Another program's .bin type is there first: it stays the default.
"$WINE" reg add 'HKLM\Software\Classes\.bin' /ve /d 'Other.DiskImage' /f >/dev/null 2>&1
"$WINE" reg add 'HKLM\Software\Classes\Other.DiskImage' /ve /d 'Disk image' /f >/dev/null 2>&1

# Install, silently.
"$WINE" "$setup" /S >"$work/install.out" 2>&1 || fail "the installer failed: $(cat "$work/install.out")"
"$WINESERVER" -w
for file in tessellog.exe tessellog-convert.exe uninstall.exe; do
  [ -f "$installed/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
query "HKLM\\Software\\Classes\\$PROG_ID\\shell\\open\\command" | grep -q 'tessellog.exe" "%1"' ||
  fail "no open command for logs"
query 'HKLM\Software\Classes\.bin\OpenWithProgids' | grep -q "$PROG_ID" ||
  fail "Tessellog not offered for .bin"
query 'HKLM\Software\Classes\.bin' /ve | grep -q 'Other.DiskImage' ||
  fail "the other program's .bin default was taken over"

# The programs run from the installed place.
version=$("$WINE" "$installed/tessellog-convert.exe" --version 2>&1 | tr -d '\r') || true
echo "installed converter: $version"
case "$version" in tessellog-convert*) ;; *) fail "the installed converter did not start" ;; esac
"$WINE" "$installed/tessellog.exe" >"$work/window.out" 2>&1 &
pid=$!
tries=0
id=""
while [ $tries -lt 600 ] && [ -z "$id" ]; do
  id=$(xdotool search --onlyvisible --name '^Brindlework Tessellog$' 2>/dev/null | head -n 1) || true
  tries=$((tries + 1))
  sleep 0.1
done
if [ -n "$id" ]; then
  echo "the installed window opened"
  xdotool windowclose "$id" 2>/dev/null || xdotool key --window "$id" alt+F4
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ $tries -lt 300 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
else
  fail "the installed window did not open"
  kill "$pid" 2>/dev/null || true
fi
wait "$pid" 2>/dev/null || true
pid=""
"$WINE" reg add "$SETTINGS" /v TopPos /t REG_DWORD /d 334 /f >/dev/null 2>&1

# Uninstall, silently; _? keeps the uninstaller in place, so that it runs
# to its end before it returns.
"$WINE" "$installed/uninstall.exe" /S "_?=C:\\Program Files\\Tessellog" >"$work/uninstall.out" 2>&1 ||
  fail "the uninstaller failed: $(cat "$work/uninstall.out")"
"$WINESERVER" -w
# The uninstaller itself, kept in place by _?, goes last.
rm -f "$installed/uninstall.exe"
rmdir "$installed" 2>/dev/null || true
[ ! -e "$installed" ] || fail "left in the installed place: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry was left"
for key in "HKLM\\Software\\Classes\\$PROG_ID" 'HKLM\Software\Classes\Applications\tessellog.exe' \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessellog'; do
  has_key "$key" && fail "key left: $key"
done
query 'HKLM\Software\Classes\.bin\OpenWithProgids' | grep -q "$PROG_ID" &&
  fail "still offered for .bin"
query 'HKLM\Software\Classes\.bin' /ve | grep -q 'Other.DiskImage' ||
  fail "the other program's .bin default was lost"
has_key "$SETTINGS" || fail "the settings were removed"

# Without another program's .bin type, Tessellog becomes its default, and
# the uninstall takes .bin away again.
"$WINE" reg delete 'HKLM\Software\Classes\.bin' /f >/dev/null 2>&1
"$WINE" "$setup" /S >/dev/null 2>&1 || fail "the second install failed"
"$WINESERVER" -w
query 'HKLM\Software\Classes\.bin' /ve | grep -q "$PROG_ID" || fail ".bin not opened with Tessellog"
"$WINE" "$installed/uninstall.exe" /S "_?=C:\\Program Files\\Tessellog" >/dev/null 2>&1 ||
  fail "the second uninstall failed"
"$WINESERVER" -w
has_key 'HKLM\Software\Classes\.bin' && fail ".bin left behind"

[ "$status" = 0 ] && echo "installer: installed, started, uninstalled"
exit $status
