#!/bin/sh
# Runs COMMAND with DISPLAY set to a virtual X server of its own, and ends
# the server afterwards; exits with COMMAND's status (1 when the server does
# not start).
#
# Usage: with_x_server.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
#
# The server picks its display number itself (-displayfd): tests started
# together never share one. (A search for a free number from outside, as
# xvfb-run -a makes, can give two runs the same one, and the first to end
# takes the display from under the other.)
#
# -noreset: by default an X server resets when its last client leaves, and
# a client that connects during the reset is dropped ("could not connect to
# display"). Tests start one program after another on a bare server, so the
# next one often connects just as the previous one leaves.
#
# COMMAND starts once the server takes clients, not merely once it has
# announced its number.
set -eu
screen="$1"
shift
command -v Xvfb >/dev/null 2>&1 || { echo "skipped: no Xvfb"; exit 77; }
xdir=$(mktemp -d)
Xvfb -displayfd 3 -noreset -screen 0 "${screen}x24" -nolisten tcp 3>"$xdir/display" 2>"$xdir/log" &
xpid=$!
stop_server() {
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$xdir"
}
trap stop_server EXIT
tries=0
until [ -s "$xdir/display" ] && DISPLAY=":$(cat "$xdir/display")" xprop -root >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ $tries -ge 600 ] || ! kill -0 "$xpid" 2>/dev/null; then
    echo "Xvfb did not start"
    cat "$xdir/log"
    exit 1
  fi
  sleep 0.1
done
code=0
DISPLAY=":$(cat "$xdir/display")" "$@" || code=$?
exit "$code"
