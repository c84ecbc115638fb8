#!/bin/sh
# Starts the real program on a virtual X server without window manager and
# checks that its window appears at the start position with the size of the
# layout: "standard" (empty settings folder) gives the client area 473 x 344,
# "wide" (a stored key with the Wide flag on) the outer size 521 x 513, which
# without a window manager's frame is the client area too. Then ends it with
# SIGTERM and checks that it saved its settings. Skips (77) without Xvfb.
#
# Usage: smoke_test.sh PROGRAM standard|wide
set -eu
program="$1"
layout="$2"

if [ -z "${SMOKE_TEST_INSIDE_X:-}" ]; then
  command -v xvfb-run >/dev/null 2>&1 || exit 77
  command -v xwininfo >/dev/null 2>&1 || exit 77
  SMOKE_TEST_INSIDE_X=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" "$program" "$layout"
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
if [ "$layout" = wide ]; then
  width=521
  height=513
  mkdir -p "$XDG_CONFIG_HOME/brindlework"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\r\n'
    printf '"TopPos"=dword:0000014e\r\n"LeftPos"=dword:000001c8\r\n'
    for name in InFile Outfile; do printf '"%s"=""\r\n' "$name"; done
    for pair in StartMonth=3 StartDay=5 StartHour=9 StartMinute=7 StartSecond=3 \
      ReduceData=1 MaxShocks=1023 TransportDelay=60 TransportThreshold=1 \
      TransportMax=255 StretchLum=1 StretchTemp=1 DecimalSeparator=,; do
      printf '"%s"="%s"\r\n' "${pair%%=*}" "${pair#*=}"
    done
    for name in IncludeDate IncludeTime IncludeSeconds IncludePos IncludeTemp \
      IncludeShocks IncludeLum IncludeTrans CorrectLum; do
      printf '"%s"=dword:00000001\r\n' "$name"
    done
    printf '"16BitTemp"=dword:00000000\r\n"Wide"=dword:00000001\r\n'
  } >"$XDG_CONFIG_HOME/brindlework/tessellog.reg"
else
  width=473
  height=344
fi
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
[ "$(value Width)" = "$width" ] || { echo "width $(value Width), expected $width"; status=1; }
[ "$(value Height)" = "$height" ] || { echo "height $(value Height), expected $height"; status=1; }
[ "$(value 'Absolute upper-left X')" = 456 ] || { echo "left edge not at 456"; status=1; }
[ "$(value 'Absolute upper-left Y')" = 334 ] || { echo "top edge not at 334"; status=1; }
# A termination request ends the program like closing its window: the
# settings are saved on the way out.
kill -TERM "$pid"
code=0
wait "$pid" 2>/dev/null || code=$?
pid=""
# Nonzero also when a sanitizer found something on the way out.
[ "$code" = 0 ] || { echo "program exited with $code"; cat "$work/out"; status=1; }
stored="$XDG_CONFIG_HOME/brindlework/tessellog.reg"
grep -q '^"Wide"=dword:0000000' "$stored" 2>/dev/null ||
  { echo "settings not saved at the end"; cat "$work/out"; status=1; }
exit $status
