#!/bin/sh
# Installs what is missing, builds (CMake options as arguments), and runs
# every test. LibreOffice Calc, which one test opens workbooks with, is
# installed here only: the program itself does not need it.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh libreoffice-calc
scripts/build.sh "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
