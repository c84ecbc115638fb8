#!/bin/sh
# Installs what is missing (what only a test uses too), builds (CMake
# options as arguments), and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests
# Every part, also in a build folder that the quick start configured for
# the window alone.
scripts/build.sh -DTESSELLOG_BUILD_UI=ON -DTESSELLOG_BUILD_TESTS=ON -DTESSELLOG_BUILD_BENCHMARKS=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
