#!/bin/sh
# Installs what is missing, builds, makes the sample log and converts it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
mkdir -p "$BUILD_DIR/sample"
python3 tools/make_sample_log.py "$BUILD_DIR/sample/trip.bin"
"$BUILD_DIR/cli/tessellog-convert" "$BUILD_DIR/sample/trip.bin"
echo "Wrote $BUILD_DIR/sample/trip.txt"
