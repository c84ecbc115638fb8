#!/bin/sh
# Draws the README's pictures of a workbook in LibreOffice Calc: the sample
# log (make_sample_log.py) converted to trip.xlsx, opened in Calc in a German
# locale on a virtual screen, the sheets "Tabelle" and "Grafik" taken as
# they show. Needs the converter built, libreoffice-calc, xvfb, openbox,
# xdotool and xwd (x11-apps).
#
# usage: tools/make_readme_workbook.sh [CONVERTER]
set -eu
cd "$(dirname "$0")/.."
CONVERTER="${1:-build/cli/tessellog-convert}"
WORK="$(mktemp -d)"
DISPLAY_NUMBER=:97
cleanup() {
  [ -f "$WORK/calc.group" ] && kill -- "-$(cat "$WORK/calc.group")" 2>/dev/null || true
  for pid_file in "$WORK"/*.pid; do
    [ -f "$pid_file" ] && kill "$(cat "$pid_file")" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
trap "exit 1" INT TERM

python3 tools/make_sample_log.py "$WORK/trip.bin"
"$CONVERTER" -q --start "05.03 06:00:00" -o "$WORK/trip.xlsx" "$WORK/trip.bin"
Xvfb "$DISPLAY_NUMBER" -screen 0 1280x800x24 >/dev/null 2>&1 &
echo $! >"$WORK/xvfb.pid"
sleep 2
export DISPLAY="$DISPLAY_NUMBER"
openbox >/dev/null 2>&1 &
echo $! >"$WORK/openbox.pid"
# In a process group of its own, which the cleanup ends as a whole.
LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 LANGUAGE=de HOME="$WORK" \
  setsid localc -env:UserInstallation="file://$WORK/profile" \
  --norestore --nologo "$WORK/trip.xlsx" >/dev/null 2>&1 &
echo $! >"$WORK/calc.group"
window=""
for _ in $(seq 1 300); do
  window="$(xdotool search --name 'trip.xlsx' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 1
done
[ -n "$window" ] || { echo "Calc showed no window" >&2; exit 1; }
xdotool windowsize "$window" 1280 800 windowmove "$window" 0 0
sleep 5

# A screen dump (32 bits a pixel) as a PNG.
shot() {
  xwd -root -silent >"$WORK/screen.xwd"
  python3 - "$WORK/screen.xwd" "$1" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
fields = struct.unpack(">25I", data[:100])
header_size, width, height, byte_order, bytes_per_line = (fields[0], fields[4], fields[5],
                                                          fields[7], fields[12])
offset = header_size + fields[19] * 12  # past the colour map
rows = []
for y in range(height):
    line = data[offset + y * bytes_per_line:][:width * 4]
    pixels = bytearray(b"\0")
    for x in range(width):
        b, g, r, _ = line[4 * x:4 * x + 4] if byte_order == 0 else line[4 * x:4 * x + 4][::-1]
        pixels += bytes((r, g, b))
    rows.append(bytes(pixels))
def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
with open(sys.argv[2], "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
EOF
}
shot tools/workbook_table.png
xdotool windowactivate "$window" key ctrl+Next ctrl+Next
sleep 5
shot tools/workbook_chart.png
echo "tools/workbook_table.png, tools/workbook_chart.png"
