#!/bin/sh
# Provides the libxlsxwriter that Tessellog writes workbooks with, in a cache
# folder outside the build folders, and prints that folder's path as its
# last line of output. Nothing is done when the folder is there already.
#
#   build-xlsxwriter.sh            for this Linux system (static, position-
#                                  independent, against its zlib), as
#                                  scripts/build.sh uses it
#   build-xlsxwriter.sh --windows  for 64-bit Windows (MinGW-w64, static,
#                                  against Debian's zlib for MinGW, linked
#                                  statically, so the programs need no
#                                  zlib1.dll), as scripts/test-windows.sh
#                                  uses it
#
# Built from Debian's libxlsxwriter 1.1.4 source package with its bundled
# minizip, tmpfileplus and MD5 on both systems, and otherwise than Debian's
# package in two ways, for speed (about twice the cells a second): numbers
# are written by the library's own formatter (its option USE_DTOA_LIBRARY,
# which also makes them the shortest that read back exactly, in any
# locale), not by printf's "%.16G"; and the parts are packed at zlib's
# fastest level (libxlsxwriter-fast-packing.patch beside this script).
# About 15 seconds on two cores for Linux, a minute for Windows.
#
#   CACHE:  $TESSELLOG_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/tessellog
#           (for Windows: $TESSELLOG_WINDOWS_CACHE, else
#           ${XDG_CACHE_HOME:-~/.cache}/tessellog-windows)
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
VERSION=1.1.4
DEBIAN_VERSION=$VERSION-2
# Changes with the way it is built, so that a cache of another build is
# not taken for this one.
BUILD=dtoa-fastpack
if [ "${1:-}" = "--windows" ]; then
  NAME=libxlsxwriter-$VERSION-$BUILD-mingw64-static
  CACHE="${TESSELLOG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellog-windows}"
  MINGW=/usr/x86_64-w64-mingw32
  PACKAGES="g++-mingw-w64-x86-64-posix libz-mingw-w64-dev"
  # zlib's static archive named outright, as CMake would take its import
  # library for the DLL.
  set -- -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DZLIB_INCLUDE_DIR="$MINGW/include" -DZLIB_LIBRARY="$MINGW/lib/libz.a"
else
  NAME=libxlsxwriter-$VERSION-$BUILD-linux-static
  CACHE="${TESSELLOG_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellog}"
  PACKAGES="gcc zlib1g-dev"
  # Linked into the workbook module as well as into programs.
  set -- -DCMAKE_POSITION_INDEPENDENT_CODE=ON
fi
PREFIX="$CACHE/$NAME"

# Complete means: installed to the end (the marker is written last).
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

# shellcheck disable=SC2086
scripts/install-deps.sh $PACKAGES cmake ninja-build dpkg-dev patch >&2
if [ -z "${MINGW:-}" ]; then
  # With the hardening flags Debian builds its own packages with.
  CFLAGS="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  export CFLAGS
fi
mkdir -p "$CACHE"
WORK="$CACHE/$NAME.source-build"
rm -rf "$PREFIX" "$WORK"
mkdir -p "$WORK"
echo "Building $NAME from Debian's libxlsxwriter source package" >&2
scripts/apt-source.sh "libxlsxwriter=$DEBIAN_VERSION" "$WORK"
SRC=$(find "$WORK" -mindepth 1 -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n 1)
patch -d "$SRC" -p1 -s <scripts/libxlsxwriter-fast-packing.patch
cmake -S "$SRC" -B "$WORK/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PREFIX.partial" -DBUILD_SHARED_LIBS=OFF -DUSE_DTOA_LIBRARY=ON \
  "$@" >&2
cmake --build "$WORK/build" >&2
cmake --install "$WORK/build" >&2
rm -rf "$PREFIX"
mv "$PREFIX.partial" "$PREFIX"
rm -rf "$WORK"
touch "$PREFIX/.complete"
echo "$PREFIX"
