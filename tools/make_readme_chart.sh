#!/bin/sh
# Draws the README's chart: the sample log of make_sample_log.py as
# tessellog-convert --plot shows it, small enough to keep in the repository.
#
# usage: tools/make_readme_chart.sh [CONVERTER] [OUTPUT]
#   CONVERTER  default: build/cli/tessellog-convert
#   OUTPUT     default: tools/sample_chart.png
set -eu
cd "$(dirname "$0")/.."
converter="${1:-build/cli/tessellog-convert}"
output="${2:-tools/sample_chart.png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 tools/make_sample_log.py "$work/trip.bin"
# The trip starts on 5 March at 06:00, as the sample log's story says.
"$converter" --quiet --start "05.03 06:00:00" --no-table --summary \
  --plot "$work/trip.png" --plot-size 900x450 "$work/trip.bin"
mv "$work/trip.png" "$output"
echo "$output: $(wc -c <"$output") bytes"
