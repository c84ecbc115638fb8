#!/bin/sh
# Starts the real program on a virtual X server with an empty settings
# folder and checks that its window appears with the standard client area
# at the start position. Skips (77) without Xvfb.
#
# Usage: smoke_test.sh PROGRAM
set -eu
program="$1"

if [ -z "${SMOKE_TEST_INSIDE_X:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || exit 77
  command -v xwininfo >/dev/null 2>&1 || exit 77
  SMOKE_TEST_INSIDE_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$program"
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
"$program" >"$work/out" 2>&1 &
pid=$!

info=""
tries=0
while [ $tries -lt 100 ]; do
  if info=$(xwininfo -name "Brindlework Tessellog" 2>/dev/null); then
    if echo "$info" | grep -q "Map State: IsViewable"; then break; fi
  fi
  kill -0 "$pid" 2>/dev/null || { echo "program ended early"; cat "$work/out"; exit 1; }
  tries=$((tries + 1))
  sleep 0.1
done

echo "$info"
value() { echo "$info" | sed -n "s/^ *$1: *//p"; }
status=0
[ "$(value Width)" = 473 ] || { echo "width $(value Width), expected 473"; status=1; }
[ "$(value Height)" = 344 ] || { echo "height $(value Height), expected 344"; status=1; }
[ "$(value 'Absolute upper-left X')" = 456 ] || { echo "left edge not at 456"; status=1; }
[ "$(value 'Absolute upper-left Y')" = 334 ] || { echo "top edge not at 334"; status=1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=""
exit $status
