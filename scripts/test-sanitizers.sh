#!/bin/sh
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or $BUILD_DIR), and runs
# every test there. Any finding stops the test that met it, which fails.
set -eu
cd "$(dirname "$0")/.."
export BUILD_DIR="${BUILD_DIR:-build-asan}"
scripts/install-deps.sh
scripts/build.sh -DTESSELLOG_SANITIZE=ON -DTESSELLOG_BUILD_BENCHMARKS=OFF "$@"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)"
