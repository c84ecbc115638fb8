#!/bin/sh
# Provides libxlsxwriter 1.1.4 for 64-bit Windows (MinGW-w64, static) in a
# cache folder outside the build folders, and prints that folder's path as
# its last line of output. Nothing is done when the folder is there already.
#
# Built from Debian's libxlsxwriter source package with its bundled minizip
# and tmpfileplus, against Debian's zlib for MinGW (libz-mingw-w64-dev,
# linked statically, so the programs need no zlib1.dll). A minute on two
# cores.
#
#   CACHE:  $TESSELLOG_WINDOWS_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/tessellog-windows
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
VERSION=1.1.4
NAME=libxlsxwriter-$VERSION-mingw64-static
CACHE="${TESSELLOG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellog-windows}"
PREFIX="$CACHE/$NAME"
MINGW=/usr/x86_64-w64-mingw32

# Complete means: installed to the end (the marker is written last).
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

scripts/install-deps.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev cmake ninja-build \
  dpkg-dev >&2
mkdir -p "$CACHE"
WORK="$CACHE/libxlsxwriter-source-build"
rm -rf "$PREFIX" "$WORK"
mkdir -p "$WORK"
echo "Building $NAME from Debian's libxlsxwriter source package" >&2
scripts/apt-source.sh "libxlsxwriter=$VERSION-2" "$WORK"
SRC=$(find "$WORK" -mindepth 1 -maxdepth 1 -type d -name 'libxlsxwriter-*' | head -n 1)
# Static library, bundled minizip and tmpfileplus (the source's defaults);
# zlib's static archive named outright, as CMake would take its import
# library for the DLL.
cmake -S "$SRC" -B "$WORK/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$PREFIX.partial" -DBUILD_SHARED_LIBS=OFF \
  -DZLIB_INCLUDE_DIR="$MINGW/include" -DZLIB_LIBRARY="$MINGW/lib/libz.a" >&2
cmake --build "$WORK/build" >&2
cmake --install "$WORK/build" >&2
rm -rf "$PREFIX"
mv "$PREFIX.partial" "$PREFIX"
rm -rf "$WORK"
touch "$PREFIX/.complete"
echo "$PREFIX"
