#!/bin/sh
# Provides Qt 6.4.2's base module for 64-bit Windows (MinGW-w64, static:
# Core, Gui, Widgets, the Windows platform plugin and style) in a cache
# folder outside the build folders, and prints that folder's path as its
# last line of output. Nothing is done when the folder is there already.
#
# A prebuilt copy made by this same recipe is used when one lies in
# ../shared/windows/ beside the project (or in $TESSELLOG_QT_PREBUILT_DIR):
# it is unpacked after its checksum was checked. Otherwise Qt is built from
# Debian's qt6-base source package with Debian's host Qt 6.4.2 as its host
# tools; that takes about half an hour on two quiet cores.
#
#   CACHE:  $TESSELLOG_WINDOWS_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/tessellog-windows
set -eu
cd "$(dirname "$0")/.."
ROOT=$(pwd)
QT_VERSION=6.4.2
NAME=qt-$QT_VERSION-mingw64-static
CACHE="${TESSELLOG_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessellog-windows}"
PREFIX="$CACHE/$NAME"
PREBUILT="${TESSELLOG_QT_PREBUILT_DIR:-$ROOT/../shared/windows}"

# Complete means: installed to the end (the marker is written last).
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

# Host tools (moc, rcc, uic) and the cross compiler.
scripts/install-deps.sh g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools >&2
mkdir -p "$CACHE"
rm -rf "$PREFIX" "$PREFIX.partial"

if [ -f "$PREBUILT/$NAME.tar.xz" ] && [ -f "$PREBUILT/$NAME.tar.xz.sha256" ]; then
  echo "Unpacking the prebuilt $NAME from $PREBUILT" >&2
  (cd "$PREBUILT" && sha256sum --check --quiet "$NAME.tar.xz.sha256") >&2
  mkdir "$PREFIX.partial"
  tar -xJf "$PREBUILT/$NAME.tar.xz" -C "$PREFIX.partial"
  mv "$PREFIX.partial/$NAME" "$PREFIX"
  rmdir "$PREFIX.partial"
else
  # The recipe: Debian's source package with Debian's patches applied.
  echo "Building $NAME from Debian's qt6-base source package (about half an hour)" >&2
  scripts/install-deps.sh dpkg-dev xz-utils >&2
  WORK="$CACHE/qt-source-build"
  rm -rf "$WORK"
  mkdir -p "$WORK"
  scripts/apt-source.sh "qt6-base=$QT_VERSION+dfsg-10" "$WORK"
  SRC=$(find "$WORK" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
  mkdir "$PREFIX.partial"
  cp "$ROOT/cmake/qt-windows/mingw-w64-x86_64-posix.cmake" "$PREFIX.partial/"
  "$ROOT/cmake/qt-windows/qt-configure.sh" "$SRC" "$WORK/build" "$PREFIX.partial" \
    "$PREFIX.partial/mingw-w64-x86_64-posix.cmake" >&2
  cmake --build "$WORK/build" >&2
  cmake --install "$WORK/build" >&2
  mv "$PREFIX.partial" "$PREFIX"
  rm -rf "$WORK"
fi
touch "$PREFIX/.complete"
echo "$PREFIX"
