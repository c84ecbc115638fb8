#!/bin/sh
# Cross-builds the engine, the settings store, tessellog-convert and the
# window tessellog (against Qt for Windows from scripts/build-qt-windows.sh)
# with their tests for 64-bit Windows (MinGW-w64, static runtime) into
# ./build-windows (or $WINDOWS_BUILD_DIR), and runs the tests under Wine in
# a scratch prefix that is removed afterwards. Among them: the Windows
# converter against the reference model, and against the Linux converter of
# ./build (or $BUILD_DIR; brought up to date first), table for table.
# Options are passed on to CMake, e.g. -DCMAKE_CXX_COMPILER_LAUNCHER=ccache.
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
WINDOWS_BUILD_DIR="${WINDOWS_BUILD_DIR:-build-windows}"
LINUX_BUILD_DIR="${BUILD_DIR:-build}"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

# The cross compiler and Wine, with the project's own packages
# (GoogleTest's sources among them).
scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64

# The Linux converter that the Windows one is compared with.
BUILD_DIR="$LINUX_BUILD_DIR" BUILD_TARGETS=tessellog-convert scripts/build.sh "$@"
LINUX_CONVERTER="$(cd "$LINUX_BUILD_DIR" && pwd)/cli/tessellog-convert"

# A scratch prefix, its server kept running so that each test program
# starts at once. The build needs it too: it asks each test program for its
# tests.
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tessellog-wine.XXXXXX")
SMALL_DISK=""
cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  if [ -n "$SMALL_DISK" ]; then
    umount "$SMALL_DISK" 2>/dev/null || true
  fi
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# Fixed locale: Wine's ANSI code page (1252) and UTF-8 file names follow it.
export WINEPREFIX WINEDEBUG=-all LC_ALL=C.UTF-8
echo "Creating the Wine prefix $WINEPREFIX"
"$WINESERVER" -p
"$WINE" wineboot --init >/dev/null 2>&1

# A small file system for the full-disk test, where one can be mounted
# (root with the right to mount); the test is skipped without it.
SMALL_DISK="$WINEPREFIX/small-disk"
mkdir "$SMALL_DISK"
if mount -t tmpfs -o size=640k tessellog-small-disk "$SMALL_DISK" 2>/dev/null; then
  TESSELLOG_SMALL_DISK="Z:$(printf '%s' "$SMALL_DISK" | tr / '\\')"
  export TESSELLOG_SMALL_DISK
else
  SMALL_DISK=""
fi

# GoogleTest for Windows, from Debian's sources, once per build folder.
GTEST_PREFIX="$ROOT/$WINDOWS_BUILD_DIR/googletest-install"
if [ ! -f "$GTEST_PREFIX/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$WINDOWS_BUILD_DIR/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$GTEST_PREFIX" "$@" >/dev/null
  cmake --build "$WINDOWS_BUILD_DIR/googletest"
  cmake --install "$WINDOWS_BUILD_DIR/googletest" >/dev/null
fi

# Libraries built for Windows, each in a prefix of its own in a cache folder
# outside the build folders: Qt for the window, libxlsxwriter (with Debian's
# zlib for MinGW) for workbooks.
QT_WINDOWS=$(scripts/build-qt-windows.sh | tail -n 1)
XLSXWRITER_WINDOWS=$(scripts/build-xlsxwriter.sh --windows | tail -n 1)

cmake -S . -B "$WINDOWS_BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSELLOG_BUILD_BENCHMARKS=OFF \
  -DCMAKE_PREFIX_PATH="$QT_WINDOWS" -DTESSELLOG_XLSXWRITER_DIR="$XLSXWRITER_WINDOWS" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DGTest_DIR="$GTEST_PREFIX/lib/cmake/GTest" -DTESSELLOG_OTHER_CONVERTER="$LINUX_CONVERTER" \
  "$@" >/dev/null
cmake --build "$WINDOWS_BUILD_DIR"
# One test at a time, and a failed one once more: Wine's server has been
# seen to crash under several busy programs at once (every program then
# fails or is refused its pass), which says nothing of the code under test;
# a fault of the code fails the second time too.
ctest --test-dir "$WINDOWS_BUILD_DIR" --output-on-failure -j1 --repeat until-pass:2

# The window under Wine on a virtual X server with openbox, in the tests'
# prefix; then the installer made from this build, installed, started and
# uninstalled in a fresh prefix of its own. Each is skipped (77) without
# its X tools.
scripts/install-deps.sh nsis x11-apps netpbm
ran_window=0
sh ui/tests/windows_smoke_test.sh "$WINDOWS_BUILD_DIR/ui/tessellog.exe" \
  "$WINDOWS_BUILD_DIR/cli/tessellog-convert.exe" || ran_window=$?
[ "$ran_window" = 0 ] || [ "$ran_window" = 77 ] || exit "$ran_window"
SETUP=$(scripts/package-windows.sh | tail -n 1)
ls -l "$SETUP"
ran_installer=0
sh dist/windows/installer_test.sh "$SETUP" || ran_installer=$?
[ "$ran_installer" = 0 ] || [ "$ran_installer" = 77 ] || exit "$ran_installer"
