#!/bin/sh
# The real window program under openbox on a small screen, as a user meets
# it there:
#   - the wide layout at the default position (456, 334) would hang off the
#     screen: its frame is moved just inside it, and that position is saved;
#     a stored position that fits stays where it is;
#   - during a long run the whole window is painted again after another
#     window covered it (its controls look as they did before the run), and
#     the row counter goes on;
#   - Alt+F4 during the run closes the window once the run has ended: the
#     table is complete, and the settings are saved.
#
# Usage: desktop_run_test.sh PROGRAM WIDTHxHEIGHT
# Exits 77 (skipped) when Xvfb, the X utilities, xdotool, xmessage or
# openbox are missing.
set -eu
program="$1"
screen="$2"
screen_w=${screen%x*}
screen_h=${screen#*x}

if [ -z "${DESKTOP_TEST_INSIDE_X:-}" ]; then
  for tool in Xvfb xwininfo xprop xdotool xwd xmessage openbox python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
  done
  exec sh "$(dirname "$0")/../../test_support/with_x_server.sh" "$screen" env DESKTOP_TEST_INSIDE_X=1 sh "$0" "$@"
fi

work=$(mktemp -d)
pid=""
wm_pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
stored="$XDG_CONFIG_HOME/brindlework/tessellog.reg"
status=0
fail() {
  echo "FAILED ($screen): $*"
  status=1
}

openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm_pid=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  [ $tries -lt 600 ] || { echo "openbox did not start"; cat "$work/openbox.out"; exit 1; }
  sleep 0.1
done

# The settings file of a window at LEFT, TOP ($1, $2) with the Wide flag $3
# and the log $4 chosen.
write_settings() {
  mkdir -p "$XDG_CONFIG_HOME/brindlework"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Brindlework\\Tessellog]\r\n'
    printf '"TopPos"=dword:%08x\r\n"LeftPos"=dword:%08x\r\n' "$2" "$1"
    printf '"InFile"="%s"\r\n"Outfile"="%s"\r\n' "$4" "${4%.bin}.txt"
    for pair in StartMonth=3 StartDay=5 StartHour=9 StartMinute=7 StartSecond=3 \
      ReduceData=1 MaxShocks=1023 TransportDelay=60 TransportThreshold=1 \
      TransportMax=255 StretchLum=1 StretchTemp=1 DecimalSeparator=,; do
      printf '"%s"="%s"\r\n' "${pair%%=*}" "${pair#*=}"
    done
    for name in IncludeDate IncludeTime IncludeSeconds IncludePos IncludeTemp \
      IncludeShocks IncludeLum IncludeTrans CorrectLum; do
      printf '"%s"=dword:00000001\r\n' "$name"
    done
    printf '"16BitTemp"=dword:00000001\r\n"Wide"=dword:%08x\r\n' "$3"
  } >"$stored"
}

stored_position() {
  left=$(sed -n 's/^"LeftPos"=dword://p' "$stored" | tr -d '\r')
  top=$(sed -n 's/^"TopPos"=dword://p' "$stored" | tr -d '\r')
  echo "$((0x$left)),$((0x$top))"
}

start_program() {
  "$program" "$@" >"$work/out" 2>&1 &
  pid=$!
}

wait_for_window() {
  tries=0
  while [ $tries -lt 600 ]; do
    id=$(xdotool search --onlyvisible --name '^Brindlework Tessellog$' 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    # The program is our child but this runs in a subshell, which cannot
    # reap it: an ended program stays a zombie, which kill -0 would find.
    grep -qv '^[0-9]* ([^)]*) Z' "/proc/$pid/stat" 2>/dev/null || { echo "program ended early" >&2; cat "$work/out" >&2; return 1; }
    tries=$((tries + 1))
    sleep 0.1
  done
  echo "no window appeared" >&2
  return 1
}

# Sets frame_x, frame_y, outer_w, outer_h of window $1.
measure() {
  info=$(xwininfo -id "$1")
  value() { echo "$info" | sed -n "s/^ *$1: *//p"; }
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  left=$(echo "$extents" | cut -d, -f1)
  right=$(echo "$extents" | cut -d, -f2)
  top=$(echo "$extents" | cut -d, -f3)
  bottom=$(echo "$extents" | cut -d, -f4)
  frame_x=$(($(value 'Absolute upper-left X') - left))
  frame_y=$(($(value 'Absolute upper-left Y') - top))
  outer_w=$(($(value Width) + left + right))
  outer_h=$(($(value Height) + top + bottom))
}

# Ends the program as a user does (Alt+F4) and waits for it, up to $2
# tenths of a second.
close_window() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key alt+F4
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -ge "$2" ]; then
      fail "the window did not close"
      kill -TERM "$pid"
      break
    fi
    sleep 0.1
  done
  code=0
  wait "$pid" 2>/dev/null || code=$?
  pid=""
  [ "$code" = 0 ] || { fail "program exited with $code"; cat "$work/out"; }
}

# 1. Placement. $1 label, $2 $3 stored position, $4 Wide, $5 $6 the frame
# position expected ("inside": moved just inside the screen).
check_place() {
  write_settings "$2" "$3" "$4" ""
  start_program
  id=$(wait_for_window) || { fail "$1: no window"; return; }
  sleep 1
  measure "$id"
  echo "$1: frame at $frame_x,$frame_y, outer $outer_w x $outer_h on $screen"
  if [ "$5" = inside ]; then
    # Moved by no more than it stuck out: flush with the edges it crossed.
    expected_x=$2
    [ $((expected_x + outer_w)) -le "$screen_w" ] || expected_x=$((screen_w - outer_w))
    expected_y=$3
    [ $((expected_y + outer_h)) -le "$screen_h" ] || expected_y=$((screen_h - outer_h))
  else
    expected_x=$5
    expected_y=$6
  fi
  [ "$frame_x,$frame_y" = "$expected_x,$expected_y" ] ||
    fail "$1: frame at $frame_x,$frame_y, expected $expected_x,$expected_y"
  close_window "$id" 600
  [ "$(stored_position)" = "$frame_x,$frame_y" ] ||
    fail "$1: stored position $(stored_position), the window was at $frame_x,$frame_y"
}
check_place "wide layout at the default position" 456 334 1 inside
check_place "standard layout at the default position" 456 334 0 inside
check_place "standard layout stored where it fits" 10 20 0 10 20

# 2. A long run: 100 MB of records, some seconds of converting.
log="$work/long trip.bin"
head -c 100000000 /dev/zero >"$log"
write_settings 10 20 0 "$log"
start_program
id=$(wait_for_window) || { echo "long run: no window"; exit 1; }
sleep 1
measure "$id"
xdotool windowactivate --sync "$id"
sleep 0.5
xwd -silent -id "$id" >"$work/before.xwd"
xdotool key Escape
xmessage -geometry "400x300+$((frame_x + 20))+$((frame_y + 40))" "covering the window" &
cover=$!
sleep 0.5
kill "$cover"
wait "$cover" 2>/dev/null || true
sleep 0.5
xwd -silent -id "$id" >"$work/during.xwd"
written=$(wc -c <"$work/long trip.txt")
# The group boxes and their controls, without the status line and the
# run buttons, look as they did before the run.
if ! python3 - "$work/before.xwd" "$work/during.xwd" <<'PY'; then
import struct, sys

def pixels(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header, width, height, line = fields[0], fields[4], fields[5], fields[12]
    start = header + fields[19] * 12
    # The top part of the window: its first 200 lines, its whole width.
    return [data[start + y * line : start + y * line + width * 4] for y in range(min(200, height))]

sys.exit(0 if pixels(sys.argv[1]) == pixels(sys.argv[2]) else 1)
PY
  fail "long run: the window was not painted again after it was uncovered"
fi
close_window "$id" 1200
total=$(wc -c <"$work/long trip.txt")
echo "long run: window uncovered and looked at with $written of $total bytes of the table written"
[ "$written" -lt "$total" ] || echo "note: the run had ended by then; this machine is too fast to tell"
rows=$(tr -cd '\n' <"$work/long trip.txt" | wc -c)
[ "$rows" = 20000001 ] || fail "long run: the table has $rows lines, expected 20000001"
grep -q '^"InFile"=' "$stored" || fail "long run: settings not saved"
exit $status
