#!/bin/sh
# Installs what is missing, builds, makes the sample log and opens the
# window on it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR="${BUILD_DIR:-build}"
mkdir -p "$BUILD_DIR/sample"
python3 tools/make_sample_log.py "$BUILD_DIR/sample/trip.bin"
exec "$BUILD_DIR/ui/tessellog" "$BUILD_DIR/sample/trip.bin"
