#!/bin/sh
# The quick start: installs what is missing, builds the window program alone
# (no tests, fuzzers or benchmarks), makes the sample log and opens the
# window on it. Without a display it says what to do instead of starting.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"

no_display() {
  cat >&2 <<TEXT
run.sh: $1
The window needs a graphical desktop session: run this command in a terminal
of your desktop, or log in with "ssh -X" so that the window opens on your
screen. Without a display, the converter does the same work from the command
line:
  scripts/install-deps.sh
  BUILD_TARGETS=tessellog-convert scripts/build.sh
  python3 tools/make_sample_log.py $BUILD_DIR/sample/trip.bin
  $BUILD_DIR/cli/tessellog-convert --16bit-temp $BUILD_DIR/sample/trip.bin
TEXT
  exit 1
}

# A platform chosen by hand (offscreen, vnc, ...) is the user's business.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ]; then
  no_display "there is no display to open the window on (DISPLAY is not set)."
fi

scripts/install-deps.sh
BUILD_TARGETS=tessellog scripts/build.sh

if [ -z "${QT_QPA_PLATFORM:-}" ] && ! xwininfo -root >/dev/null 2>&1; then
  no_display "the display \"$DISPLAY\" cannot be reached."
fi

mkdir -p "$BUILD_DIR/sample"
sample="$(cd "$BUILD_DIR/sample" && pwd)/trip.bin"
python3 tools/make_sample_log.py "$sample"
echo "Sample log: $sample"
echo "\"Los geht's\" writes its table to ${sample%.bin}.txt"
exec "$BUILD_DIR/ui/tessellog" "$sample"
