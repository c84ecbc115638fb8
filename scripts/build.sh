#!/bin/sh
# Configures and builds everything into ./build (or $BUILD_DIR); only the
# targets named in $BUILD_TARGETS when it is set.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
# The library the workbooks are written with, built once into a cache.
XLSXWRITER_DIR=$(scripts/build-xlsxwriter.sh | tail -n 1)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSELLOG_XLSXWRITER_DIR="$XLSXWRITER_DIR" "$@" >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
