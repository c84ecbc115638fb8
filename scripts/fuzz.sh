#!/bin/sh
# Builds the libFuzzer targets with clang into ./build-fuzz (or $BUILD_DIR)
# and fuzzes each named target (all three by default) in turn, one process
# each, starting from the committed seeds.
#
#   FUZZ_RUNS   executions per target (default 10000000)
#   FUZZ_TIME   seconds per target at most (default 3600)
#   FUZZ_NICE   niceness of the fuzzing processes (default 0)
#   FUZZ_TIMEOUT seconds one input may take (default 60: generous, for a
#               machine busy with other work)
#
# Per target, under $BUILD_DIR/fuzzing/<target>/: the growing corpus
# (corpus/), anything that fails (crash-*, timeout-*, ...) and the log
# (log.txt, with libFuzzer's final statistics). A failing input belongs in
# fuzz/regressions/<target>/ once its fault is fixed.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD_DIR="${BUILD_DIR:-build-fuzz}"
FUZZ_RUNS="${FUZZ_RUNS:-10000000}"
FUZZ_TIME="${FUZZ_TIME:-3600}"
FUZZ_NICE="${FUZZ_NICE:-0}"
FUZZ_TIMEOUT="${FUZZ_TIMEOUT:-60}"
TARGETS="${*:-field_number_fuzzer convert_fuzzer settings_fuzzer}"

missing=""
for p in clang libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSELLOG_XLSXWRITER_DIR="$(scripts/build-xlsxwriter.sh | tail -n 1)" -DTESSELLOG_FUZZ=ON -DTESSELLOG_BUILD_TESTS=OFF -DTESSELLOG_BUILD_UI=OFF \
  -DTESSELLOG_BUILD_BENCHMARKS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" --target $TARGETS

for target in $TARGETS; do
  work="$ROOT/$BUILD_DIR/fuzzing/$target"
  mkdir -p "$work/corpus"
  echo "fuzzing $target: at most $FUZZ_RUNS runs or $FUZZ_TIME s; log in $work/log.txt"
  status=0
  (cd "$work" && nice -n "$FUZZ_NICE" "$ROOT/$BUILD_DIR/fuzz/$target" \
    -runs="$FUZZ_RUNS" -max_total_time="$FUZZ_TIME" -timeout="$FUZZ_TIMEOUT" -print_final_stats=1 \
    -artifact_prefix="$work/" corpus "$ROOT/fuzz/corpus/$target" >log.txt 2>&1) || status=$?
  grep -E 'DONE|^stat::' "$work/log.txt" || true
  if [ "$status" -ne 0 ]; then
    echo "$target FAILED (exit $status); see $work/log.txt"
    exit "$status"
  fi
done
