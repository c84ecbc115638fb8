#!/bin/sh
# Runs the Windows build of the window program under Wine on a virtual X
# server with openbox, as a user would, with the settings in the registry
# of a scratch Wine prefix, and checks:
#   - the standard layout opens with its client area of 473 x 344 and the
#     wide layout with the outer width 521, each with its frame at the
#     stored position (within openbox's frame, which stands in for
#     Windows' own), which a close saves unchanged;
#   - closing saves all 28 values to HKEY_LOCAL_MACHINE (read back from the
#     registry), and the next start loads them;
#   - a start field entered by Tab or Shift+Tab has its whole text
#     selected, so typed digits replace it; without a column chosen the
#     run button is disabled (a click converts nothing);
#   - "Los geht's" writes the same table as tessellog-convert.exe --saved
#     for the same log and settings;
#   - a log named with a character outside ASCII is stored as text (the
#     registry's ANSI view has it in the code page, not as UTF-8 bytes);
#   - a user's copy of the key in the virtual store is loaded and saved
#     instead of the machine's key;
#   - a missing value gives the error box before the main window.
# Screenshots of the two layouts and the error box go to $SCREENSHOT_DIR
# when that is set (for a person to look at: fonts, German texts, nothing
# cut).
#
# Usage: windows_smoke_test.sh TESSELLOG_EXE TESSELLOG_CONVERT_EXE
# Needs Wine (wine64), Xvfb, xdotool, x11-utils and openbox; exits 77
# (skipped) without them. WINEPREFIX may name a prefix made already (its
# Tessellog keys are replaced); otherwise a scratch one is made and removed.
set -eu
program=$(realpath "$1")
converter=$(realpath "$2")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

if [ -z "${SMOKE_TEST_INSIDE_X:-}" ]; then
  for tool in Xvfb xwininfo xprop xdotool openbox "$WINE"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
  done
  exec sh "$(dirname "$0")/../../test_support/with_x_server.sh" 1280x1024 env SMOKE_TEST_INSIDE_X=1 sh "$0" "$@"
fi

work=$(mktemp -d)
own_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="$work/prefix"
  own_prefix=1
fi
pid=""
wm_pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  if [ -n "$own_prefix" ]; then "$WINESERVER" -k 2>/dev/null || true; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
# Wine's ANSI code page is 1252 here; the window runs in German (Qt's own
# texts follow the locale, which Wine takes from the variable).
export WINEPREFIX WINEDEBUG=-all LC_ALL=C.UTF-8
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

if [ -n "$own_prefix" ]; then
  "$WINE" wineboot --init >/dev/null 2>&1
fi

openbox --sm-disable >"$work/openbox.out" 2>&1 &
wm_pid=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  [ $tries -lt 600 ] || { echo "openbox did not start"; cat "$work/openbox.out"; exit 1; }
  sleep 0.1
done

MACHINE_SUBKEY='Software\Brindlework\Tessellog'
USER_SUBKEY='Software\Classes\VirtualStore\MACHINE\SOFTWARE\Brindlework\Tessellog'
MACHINE_KEY="HKEY_LOCAL_MACHINE\\$MACHINE_SUBKEY"
USER_KEY="HKEY_CURRENT_USER\\$USER_SUBKEY"
# The machine's key alone until the test of the user's copy.
"$WINE" reg delete "$USER_KEY" /f >/dev/null 2>&1 || true
# A folder of the test as Windows names it (Wine's Z: drive is /).
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# The frame position 456, 200 is one where the wide layout (515 px tall)
# fits a screen of 1024 x 768, the size Wine shows the program on Xvfb: a
# window further down would rightly be moved inside the screen.
#
# Replaces the key $1 (alone) with every value as a default window saves it, the
# frame position 456, 200 and the Wide flag ($2); further arguments are
# NAME=REGVALUE lines put in instead, or names of values left out (-NAME).
write_settings() {
  key=$1
  wide_flag=$2
  shift 2
  "$WINE" reg delete "$key" /f >/dev/null 2>&1 || true
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[%s]\r\n' "$key"
    printf '"TopPos"=dword:000000c8\r\n"LeftPos"=dword:000001c8\r\n'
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
  } >"$work/base.reg"
  cp "$work/base.reg" "$work/settings.reg"
  for change in "$@"; do
    case "$change" in
      -*) grep -v "^\"${change#-}\"=" "$work/settings.reg" >"$work/next.reg" ;;
      *)
        grep -v "^\"${change%%=*}\"=" "$work/settings.reg" >"$work/next.reg"
        printf '"%s"=%s\r\n' "${change%%=*}" "${change#*=}" >>"$work/next.reg"
        ;;
    esac
    mv "$work/next.reg" "$work/settings.reg"
  done
  "$WINE" reg import "$(winpath "$work/settings.reg")" >/dev/null 2>&1 ||
    { echo "reg import failed"; exit 1; }
}

# The key $1 (HKLM or HKCU), $2 below it, one value a line as the Linux
# settings file has it, into $work/stored.reg; empty when the key is absent.
# (Not reg export or reg query: Wine's reg.exe cuts the last character of
# a text stored without a terminating zero, as the window stores them.)
x86_64-w64-mingw32-gcc-posix -municode -O1 -o "$work/reg_dump.exe" \
  "$(dirname "$0")/windows_reg_dump.c" || { echo "cannot build the registry reader"; exit 1; }
# A reader that fails is asked again, twice: once in a CI run it gave
# nothing for the key the window had just saved, while the reads before and
# after it worked.
export_key() {
  for attempt in 1 2 3; do
    "$WINE" "$work/reg_dump.exe" "$1" "$2" >"$work/dump.out" 2>/dev/null && break
    : >"$work/dump.out"
    [ "$attempt" = 3 ] || sleep 1
  done
  tr -d '\r' <"$work/dump.out" >"$work/stored.reg"
}

# The stored value of a name as the last export has it.
stored_value() {
  sed -n "s/^\"$1\"=//p" "$work/stored.reg"
}

# How many values the key holds, as the last export_key counted them.
value_count() {
  sed -n 's/^\([0-9]*\) values$/\1/p' "$work/stored.reg"
}

start_program() {
  LC_ALL=${window_locale:-de_DE.UTF-8} "$WINE" "$program" "$@" >"$work/out" 2>&1 &
  pid=$!
}

# Waits (up to a minute) for a visible window titled "Brindlework
# Tessellog" and prints its id.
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

# Sets frame_x, frame_y, outer_w, outer_h, client_w, client_h of window $1.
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

# A picture of window $1 with its frame, as $SCREENSHOT_DIR/$2.png.
screenshot() {
  [ -n "${SCREENSHOT_DIR:-}" ] || return 0
  command -v xwd >/dev/null && command -v xwdtopnm >/dev/null || return 0
  mkdir -p "$SCREENSHOT_DIR"
  measure "$1"
  xwd -root -silent | xwdtopnm 2>/dev/null |
    pnmcut "$frame_x" "$frame_y" "$outer_w" "$outer_h" | pnmtopng >"$SCREENSHOT_DIR/$2.png"
}

# Closes window $1 as a user does (Alt+F4) and waits for the program.
close_window() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  xdotool key alt+F4
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -ge 600 ]; then
      fail "the window did not close"
      kill "$pid" 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
  code=0
  wait "$pid" 2>/dev/null || code=$?
  pid=""
  [ "$code" = 0 ] || { fail "program exited with $code"; cat "$work/out"; }
}

# Starts the program and checks its frame position and size; $1 names the
# start, $2 x $3 the expected size, $4 whether outer or client.
check_place() {
  label=$1
  start_program
  id=$(wait_for_window) || { fail "$label: no window"; return; }
  sleep 1
  measure "$id"
  echo "$label: frame at $frame_x,$frame_y, outer $outer_w x $outer_h, client $client_w x $client_h"
  # Openbox draws the frame in place of Windows' own, a pixel or three
  # beside it; the X window holds the client area, and in the wide
  # (sizeable) layout Windows' borders too: 521 x 513 less the caption.
  near() { [ $(($1 - $2)) -ge -4 ] && [ $(($1 - $2)) -le 4 ]; }
  near "$frame_x" 456 && near "$frame_y" 200 ||
    fail "$label: frame at $frame_x,$frame_y, expected 456,200"
  [ "$client_w x $client_h" = "$2 x $3" ] ||
    fail "$label: window $client_w x $client_h, expected $2 x $3"
  if [ "$4" = outer ]; then
    [ "$client_w" = "$2" ] || fail "$label: outer width $client_w, expected $2"
  fi
  screenshot "$id" "$5"
  close_window "$id"
  export_key HKLM "$MACHINE_SUBKEY"
  [ "$(stored_value TopPos),$(stored_value LeftPos)" = "dword:000000c8,dword:000001c8" ] ||
    fail "$label: stored position $(stored_value LeftPos), $(stored_value TopPos), expected 456, 200"
}

# 1. Both layouts; the wide one twice: the second start reads what the
# first saved. Each close saves the 28 values, as the default window has
# them.
write_settings "$MACHINE_KEY" 0
check_place "standard layout" 473 344 client standard
count=$(value_count)
[ "$count" = 28 ] || fail "closing saved $count values, expected 28"
# The values saved are those loaded (the export's order aside).
export_key HKLM "$MACHINE_SUBKEY"
grep '^"' "$work/base.reg" | tr -d '\r' | sort >"$work/loaded"
grep '^"' "$work/stored.reg" | sort >"$work/saved"
cmp -s "$work/loaded" "$work/saved" ||
  { fail "saved values differ from the loaded ones"; diff "$work/loaded" "$work/saved" || true; }
write_settings "$MACHINE_KEY" 1
check_place "wide layout" 521 490 outer wide
check_place "wide layout after a restart" 521 490 outer wide-restart
export_key HKLM "$MACHINE_SUBKEY"
[ "$(stored_value Wide)" = dword:00000001 ] || fail "Wide flag not saved"

# 2. Keyboard: Tab from useDate to DayEdit, type, Tab to MonthEdit, type,
# Shift+Tab back, type, Tab, type: day 2, month 6. The next start loads
# them and saves them again unchanged.
write_settings "$MACHINE_KEY" 0
start_program
id=$(wait_for_window) || fail "keyboard: no window"
if [ -n "${id:-}" ]; then
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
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
  # Qt's own texts: the context menu of the log field, in German.
  if [ -n "${SCREENSHOT_DIR:-}" ] && command -v xwd >/dev/null; then
    xdotool mousemove --window "$id" 350 62 click 3
    sleep 1
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$SCREENSHOT_DIR/context-menu.png"
    xdotool key Escape
    sleep 0.5
  fi
  close_window "$id"
  export_key HKLM "$MACHINE_SUBKEY"
  day=$(stored_value StartDay)
  month=$(stored_value StartMonth)
  echo "keyboard: day $day, month $month"
  [ "$day,$month" = '"2","6"' ] || fail "keyboard: day $day, month $month, expected \"2\", \"6\""
  start_program
  id=$(wait_for_window) || fail "reload: no window"
  sleep 1
  [ -z "${id:-}" ] || close_window "$id"
  export_key HKLM "$MACHINE_SUBKEY"
  [ "$(stored_value StartDay),$(stored_value StartMonth)" = '"2","6"' ] ||
    fail "the next start did not load day and month"
fi

# 3. A run from the window against the converter with the same saved
# settings; the log is named on the command line, as a double click does.
python3 "$ROOT/tools/make_sample_log.py" "$work/trip.bin" --hours 2 >/dev/null
run_from_window() {
  label=$1
  shift
  write_settings "$MACHINE_KEY" 0 "$@"
  rm -f "$work/trip.txt"
  start_program "$(winpath "$work/trip.bin")"
  id=$(wait_for_window) || { fail "$label: no window"; return; }
  sleep 1
  # "Los geht's": 368, 272, 89 x 33 in the client area.
  xdotool mousemove --window "$id" 412 288 click 1
  sleep 3
  tries=0
  size=-1
  while [ $tries -lt 100 ]; do
    [ -f "$work/trip.txt" ] || { tries=$((tries + 1)); sleep 0.3; continue; }
    now=$(stat -c %s "$work/trip.txt")
    [ "$now" != "$size" ] || break
    size=$now
    tries=$((tries + 1))
    sleep 0.5
  done
  close_window "$id"
}
run_from_window "run"
if [ -f "$work/trip.txt" ]; then
  "$WINE" "$converter" --saved -o "$(winpath "$work/convert.txt")" "$(winpath "$work/trip.bin")" \
    >"$work/convert.out" 2>&1 || { fail "converter failed"; cat "$work/convert.out"; }
  if cmp -s "$work/trip.txt" "$work/convert.txt"; then
    echo "run: the window's table equals the converter's ($(wc -l <"$work/trip.txt") lines)"
  else
    fail "run: the window's table differs from the converter's"
    cmp "$work/trip.txt" "$work/convert.txt" || true
  fi
else
  fail "run: the window wrote no table"
fi
# Without any column the run button is disabled: a click writes nothing.
run_from_window "no column" IncludeDate=dword:00000000 IncludeTime=dword:00000000 \
  IncludePos=dword:00000000 IncludeTemp=dword:00000000 IncludeShocks=dword:00000000 \
  IncludeLum=dword:00000000 IncludeTrans=dword:00000000
[ ! -f "$work/trip.txt" ] || fail "no column: a disabled run button converted"

# 4. A log name outside ASCII: stored as text, which the registry's ANSI
# view (what the original program reads) has in its code page.
cp "$work/trip.bin" "$work/Fahrt-Köln.bin"
write_settings "$MACHINE_KEY" 0
# (In a UTF-8 locale that the system has, so that Wine takes the name's
# bytes for UTF-8.)
window_locale=C.UTF-8
start_program "$(winpath "$work/Fahrt-Köln.bin")"
window_locale=
id=$(wait_for_window) || fail "non-ASCII name: no window"
sleep 1
[ -z "${id:-}" ] || close_window "$id"
export_key HKLM "$MACHINE_SUBKEY"
# (The fields hold file names in lower case.)
expected_name=$(winpath "$work/Fahrt-Köln.bin" | tr 'A-Z' 'a-z' | sed 's/\\/\\\\/g')
in_file=$(stored_value InFile)
echo "non-ASCII name: InFile=$in_file"
[ "$in_file" = "\"$expected_name\"" ] ||
  fail "non-ASCII name stored as $in_file, expected \"$expected_name\""

# 5. A user's copy of the key (left in the virtual store by an earlier
# copy) wins over the machine's key, and the close saves into it.
write_settings "$MACHINE_KEY" 0
write_settings "$USER_KEY" 0 TopPos=dword:00000064 LeftPos=dword:00000078
start_program
id=$(wait_for_window) || fail "user's copy: no window"
if [ -n "${id:-}" ]; then
  sleep 1
  measure "$id"
  echo "user's copy: frame at $frame_x,$frame_y"
  near "$frame_x" 120 && near "$frame_y" 100 ||
    fail "user's copy: frame at $frame_x,$frame_y, expected 120,100"
  xdotool windowmove "$id" 200 150
  sleep 1
  close_window "$id"
  export_key HKCU "$USER_SUBKEY"
  user_top=$(stored_value TopPos)
  export_key HKLM "$MACHINE_SUBKEY"
  [ "$(stored_value TopPos)" = dword:000000c8 ] || fail "user's copy: the machine's key changed"
  [ "$user_top" != dword:00000064 ] || fail "user's copy: the new position was not saved into it"
fi

# 6. A missing value: the error box appears before the main window.
"$WINE" reg delete "$USER_KEY" /f >/dev/null 2>&1 || true
write_settings "$MACHINE_KEY" 0 -IncludeTemp
start_program
id=$(wait_for_window) || fail "error box: no window"
if [ -n "${id:-}" ]; then
  sleep 1
  measure "$id"
  echo "error box: outer $outer_w x $outer_h"
  [ "$client_w x $client_h" != "473 x 344" ] || fail "error box: the main window came first"
  screenshot "$id" error-box
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key Return
  sleep 2
  id=$(wait_for_window) || fail "error box: no main window after it"
  [ -z "${id:-}" ] || close_window "$id"
fi

exit $status
