#!/bin/sh
# Runs the real window program on a virtual X server, as a user would, and
# checks what only a real desktop shows:
#   - the standard layout opens with its client area of 473 x 344 and its
#     frame at the stored position, and saves that position unchanged;
#   - the wide layout opens with the outer size 521 x 513 (the client area
#     too where there is no frame) with its frame at the stored position,
#     and again after a close and a restart: the position does not drift;
#   - a start field entered by Tab or Shift+Tab has its whole text selected,
#     so typed digits replace it;
#   - the error box of a failed start is centred on the screen by its frame.
# Under openbox the window is closed as a user closes it (Alt+F4); without a
# window manager the program ends by SIGTERM, which closes the window as
# well. Either way it saves its settings, which are read back from the
# settings file.
#
# Usage: smoke_test.sh PROGRAM [none|openbox|all]
#   PROGRAM  the window program to try (a build's or an installed one)
#   none     a bare X server without window manager
#   openbox  the openbox window manager, which draws frames
#   all      both, one after the other (the default)
# Exits 77 (skipped) when Xvfb, the X utilities, xdotool or openbox are
# missing.
set -eu
program="$1"
desktop="${2:-all}"

if [ "$desktop" = all ]; then
  # Both, whatever the first gives; skipped only when both are.
  first=0
  sh "$0" "$program" none || first=$?
  second=0
  sh "$0" "$program" openbox || second=$?
  for code in $first $second; do
    [ "$code" = 0 ] || [ "$code" = 77 ] || exit "$code"
  done
  [ "$first" = 77 ] && [ "$second" = 77 ] && exit 77
  exit 0
fi

if [ -z "${SMOKE_TEST_INSIDE_X:-}" ]; then
  for tool in Xvfb xwininfo xprop xdotool; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
  done
  if [ "$desktop" = openbox ]; then
    command -v openbox >/dev/null 2>&1 || { echo "skipped: no openbox"; exit 77; }
  fi
  # Large enough for both layouts at the stored position (a window that
  # would hang off a smaller screen is moved: desktop_run_test.sh).
  exec sh "$(dirname "$0")/../../test_support/with_x_server.sh" 1280x1024 env SMOKE_TEST_INSIDE_X=1 sh "$0" "$program" "$desktop"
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
  echo "FAILED ($desktop): $*"
  status=1
}

if [ "$desktop" = openbox ]; then
  openbox --sm-disable >"$work/openbox.out" 2>&1 &
  wm_pid=$!
  tries=0
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    [ $tries -lt 600 ] || { echo "openbox did not start"; cat "$work/openbox.out"; exit 1; }
    sleep 0.1
  done
fi

# Writes the settings file: every value as a default window saves it, the
# frame position 456, 334, and the Wide flag ($1); further arguments are
# names of values left out.
write_settings() {
  wide_flag=$1
  shift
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
    printf '"16BitTemp"=dword:00000000\r\n"Wide"=dword:0000000%s\r\n' "$wide_flag"
  } | {
    if [ $# -gt 0 ]; then
      pattern=$(printf '^"%s"=|' "$@")
      grep -Ev "${pattern%|}"
    else
      cat
    fi
  } >"$stored"
}

# The stored value of a name, as its line in the settings file has it.
stored_value() {
  sed -n "s/^\"$1\"=//p" "$stored" | tr -d '\r'
}

start_program() {
  "$program" "$@" >"$work/out" 2>&1 &
  pid=$!
}

# Waits (up to a minute: a loaded machine starts Qt slowly) for the
# program's visible window titled "Brindlework Tessellog" and
# prints its id.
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
  show_state >&2
  return 1
}

# Sets frame_x, frame_y (outer top-left corner), outer_w, outer_h and
# client_w, client_h of window $1. The frame is what _NET_FRAME_EXTENTS
# says; without a window manager there is none.
measure() {
  info=$(xwininfo -id "$1")
  value() { echo "$info" | sed -n "s/^ *$1: *//p"; }
  client_x=$(value 'Absolute upper-left X')
  client_y=$(value 'Absolute upper-left Y')
  client_w=$(value Width)
  client_h=$(value Height)
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  left=$(echo "$extents" | cut -d, -f1)
  right=$(echo "$extents" | cut -d, -f2)
  top=$(echo "$extents" | cut -d, -f3)
  bottom=$(echo "$extents" | cut -d, -f4)
  frame_x=$((client_x - left))
  frame_y=$((client_y - top))
  outer_w=$((client_w + left + right))
  outer_h=$((client_h + top + bottom))
}

# What is on the screen and what the program said: for a failure that
# would otherwise be only a timeout.
show_state() {
  for window in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    echo "  visible window $window: $(xdotool getwindowname "$window" 2>/dev/null)"
  done
  sed 's/^/  program: /' "$work/out"
}

# Ends the program as a logout would and waits for it (up to a minute); it
# saves on the way.
end_program() {
  kill -TERM "$pid"
  tries=0
  while kill -0 "$pid" 2>/dev/null && [ $tries -lt 600 ]; do
    tries=$((tries + 1))
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the program did not end on SIGTERM"
    show_state
    kill -KILL "$pid"
  fi
  code=0
  wait "$pid" 2>/dev/null || code=$?
  pid=""
  # Nonzero also when a sanitizer found something on the way out.
  [ "$code" = 0 ] || { fail "program exited with $code"; cat "$work/out"; }
}

# Closes window $1 as a user does where a window manager offers it, else
# ends the program by SIGTERM.
close_window() {
  if [ "$desktop" != openbox ]; then
    end_program
    return
  fi
  xdotool windowactivate --sync "$1"
  xdotool key alt+F4
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -ge 600 ]; then
      fail "the window did not close"
      end_program
      return
    fi
    sleep 0.1
  done
  code=0
  wait "$pid" 2>/dev/null || code=$?
  pid=""
  # Nonzero also when a sanitizer found something on the way out.
  [ "$code" = 0 ] || { fail "program exited with $code"; cat "$work/out"; }
}

# Starts the program with the settings as they are and checks its frame
# position and size; $1 names the start.
check_place() {
  label=$1
  expected_w=$2
  expected_h=$3
  what=$4  # outer or client
  start_program
  id=$(wait_for_window) || { fail "$label: no window"; return; }
  # Give a window manager time to place the window, and the program time to
  # do anything it might still do to it.
  sleep 1
  measure "$id"
  echo "$label: frame at $frame_x,$frame_y, outer $outer_w x $outer_h, client $client_w x $client_h"
  [ "$frame_x,$frame_y" = "456,334" ] || fail "$label: frame at $frame_x,$frame_y, expected 456,334"
  if [ "$what" = outer ]; then
    [ "$outer_w x $outer_h" = "$expected_w x $expected_h" ] ||
      fail "$label: outer size $outer_w x $outer_h, expected $expected_w x $expected_h"
  else
    [ "$client_w x $client_h" = "$expected_w x $expected_h" ] ||
      fail "$label: client area $client_w x $client_h, expected $expected_w x $expected_h"
  fi
  close_window "$id"
  [ "$(stored_value TopPos),$(stored_value LeftPos)" = "dword:0000014e,dword:000001c8" ] ||
    fail "$label: stored position $(stored_value LeftPos), $(stored_value TopPos), expected 456, 334"
}

# 1. Standard layout, then the wide layout twice: the second start reads
# the position the first one saved.
write_settings 0
check_place "standard layout" 473 344 client
write_settings 1
check_place "wide layout" 521 513 outer
check_place "wide layout after a restart" 521 513 outer
grep -q '^"Wide"=dword:00000001' "$stored" || fail "Wide flag not saved"

# 2. Keyboard: Tab from useDate to DayEdit, type, Tab to MonthEdit, type,
# Shift+Tab back, type, Tab, type. Each field entered has its whole text
# selected, so each digit replaces the text: day 2, month 6.
write_settings 0
start_program
id=$(wait_for_window) || fail "keyboard: no window"
if [ -n "${id:-}" ]; then
  if [ "$desktop" = openbox ]; then
    xdotool windowactivate --sync "$id"
  else
    xdotool windowfocus --sync "$id"
  fi
  sleep 0.5
  xdotool key --delay 60 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
  xdotool type --delay 60 3
  xdotool key --delay 60 Tab
  xdotool type --delay 60 4
  xdotool key --delay 60 shift+Tab
  xdotool type --delay 60 2
  xdotool key --delay 60 Tab
  xdotool type --delay 60 6
  sleep 0.5
  end_program
  day=$(stored_value StartDay)
  month=$(stored_value StartMonth)
  echo "keyboard: day $day, month $month"
  [ "$day,$month" = '"2","6"' ] || fail "keyboard: day $day, month $month, expected \"2\", \"6\""
fi

# 3. A settings file without IncludeTemp: the default error box appears
# before the main window, centred on the 1280 x 1024 screen by its frame.
write_settings 0 IncludeTemp
start_program
id=$(wait_for_window) || fail "error box: no window"
if [ -n "${id:-}" ]; then
  sleep 1
  measure "$id"
  centre_x=$((frame_x + outer_w / 2))
  centre_y=$((frame_y + outer_h / 2))
  echo "error box: frame at $frame_x,$frame_y, outer $outer_w x $outer_h, centre $centre_x,$centre_y"
  [ $((centre_x - 640)) -ge -1 ] && [ $((centre_x - 640)) -le 1 ] &&
    [ $((centre_y - 512)) -ge -1 ] && [ $((centre_y - 512)) -le 1 ] ||
    fail "error box: centre $centre_x,$centre_y, expected 640,512"
  # Enter closes the box; then the main window opens.
  if [ "$desktop" = openbox ]; then
    xdotool windowactivate --sync "$id"
  else
    xdotool windowfocus --sync "$id"
  fi
  xdotool key Return
  tries=0
  while xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; do
    tries=$((tries + 1))
    [ $tries -lt 50 ] || break
    sleep 0.1
  done
  sleep 0.5
  end_program
fi

exit $status
