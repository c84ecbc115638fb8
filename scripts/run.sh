#!/bin/sh
# The quick start: installs what is missing for the window alone (no test
# tooling), builds the window program alone (no tests, fuzzers or
# benchmarks), makes the sample log and opens the window on it. Without a
# display it says what to do instead of starting; every command it prints
# works as printed in a fresh clone (scripts/tests/fresh_clone_test.sh).
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
# What the quick start builds; scripts/test.sh turns every part on again.
CONVERTER_ONLY="-DTESSELLOG_BUILD_UI=OFF -DTESSELLOG_BUILD_TESTS=OFF -DTESSELLOG_BUILD_BENCHMARKS=OFF"
WINDOW_ONLY="-DTESSELLOG_BUILD_UI=ON -DTESSELLOG_BUILD_TESTS=OFF -DTESSELLOG_BUILD_BENCHMARKS=OFF"

no_display() {
  cat >&2 <<TEXT
run.sh: $1
The window needs a graphical desktop session: run this command in a terminal
of your desktop, or log in with "ssh -X" so that the window opens on your
screen. Without a display, the converter does the same work from the command
line:
  scripts/install-deps.sh --converter
  BUILD_TARGETS=tessellog-convert scripts/build.sh $CONVERTER_ONLY
  python3 tools/make_sample_log.py $BUILD_DIR/sample/trip.bin
  $BUILD_DIR/cli/tessellog-convert --16bit-temp $BUILD_DIR/sample/trip.bin
TEXT
  exit 1
}

# A platform chosen by hand (offscreen, vnc, ...) is the user's business.
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ]; then
  no_display "there is no display to open the window on (DISPLAY is not set)."
fi

scripts/install-deps.sh --window
# shellcheck disable=SC2086
BUILD_TARGETS=tessellog scripts/build.sh $WINDOW_ONLY

if [ -z "${QT_QPA_PLATFORM:-}" ] && ! xwininfo -root >/dev/null 2>&1; then
  no_display "the display \"$DISPLAY\" cannot be reached."
fi

mkdir -p "$BUILD_DIR/sample"
sample="$(cd "$BUILD_DIR/sample" && pwd)/trip.bin"
python3 tools/make_sample_log.py "$sample"
echo "Sample log: $sample"
echo "\"Los geht's\" writes its table to ${sample%.bin}.txt"
exec "$BUILD_DIR/ui/tessellog" "$sample"
