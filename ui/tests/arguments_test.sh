#!/bin/sh
# The window program's --help and --version answer without a display and
# without reading or writing the settings; an unknown option is refused
# before any setting is read, and so is a start without any window system.
# Usage: arguments_test.sh PROGRAM
set -eu
program="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb  # a window would need a display and fail
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

out=$("$program" --version) || fail "--version exited with $?"
[ "$out" = "tessellog 2.2" ] || fail "--version printed '$out'"
out=$("$program" --help) || fail "--help exited with $?"
echo "$out" | grep -q '^Aufruf: tessellog ' || fail "--help printed '$out'"
# Help and version that cannot be written fail, as coreutils' programs do:
# a full disk, a closed standard output.
for call in "--version >/dev/full" "--help >/dev/full" "--version >&-" "--help >&-"; do
  code=0
  eval "\"\$program\" $call" 2>"$work/err" || code=$?
  [ "$code" = 1 ] || fail "$call exited with $code"
  grep -q "^tessellog: Schreibfehler auf der Standardausgabe: " "$work/err" ||
    fail "$call: $(cat "$work/err")"
done
code=0
# Known only once Qt has taken its own options, so with a window system.
QT_QPA_PLATFORM=offscreen timeout 20 "$program" --no-such-option 2>"$work/err" || code=$?
[ "$code" = 2 ] || fail "unknown option exited with $code"
grep -q "unbekannte Option „--no-such-option“" "$work/err" || fail "unknown option: $(cat "$work/err")"
# Without any window system a command line that would be refused anyway is
# refused first, as it is with a display.
code=0
env -u QT_QPA_PLATFORM timeout 20 "$program" --foo 2>"$work/err" || code=$?
[ "$code" = 2 ] || fail "unknown option without a display exited with $code"
grep -q "unbekannte Option „--foo“" "$work/err" || fail "unknown option without a display: $(cat "$work/err")"
code=0
env -u QT_QPA_PLATFORM timeout 20 "$program" -style fusion trip.bin 2>"$work/err" || code=$?
grep -q "keine grafische Sitzung" "$work/err" || fail "Qt's options without a display: $(cat "$work/err")"
# Without any window system the program says so, in German, instead of
# Qt's abort.
code=0
env -u QT_QPA_PLATFORM timeout 20 "$program" 2>"$work/err" || code=$?
[ "$code" = 1 ] || fail "without a display exited with $code"
grep -q "keine grafische Sitzung" "$work/err" || fail "without a display: $(cat "$work/err")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "settings touched: $(find "$XDG_CONFIG_HOME")"
exit $status
