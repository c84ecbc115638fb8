#!/bin/sh
# The window program's --help and --version answer without a display and
# without reading or writing the settings; an unknown option is refused
# before any setting is read. Usage: arguments_test.sh PROGRAM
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
echo "$out" | grep -q '^Usage: tessellog ' || fail "--help printed '$out'"
code=0
# Known only once Qt has taken its own options, so with a window system.
QT_QPA_PLATFORM=offscreen timeout 20 "$program" --no-such-option 2>"$work/err" || code=$?
[ "$code" = 2 ] || fail "unknown option exited with $code"
grep -q "unknown option '--no-such-option'" "$work/err" || fail "unknown option: $(cat "$work/err")"
[ ! -e "$XDG_CONFIG_HOME" ] || fail "settings touched: $(find "$XDG_CONFIG_HOME")"
exit $status
