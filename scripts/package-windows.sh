#!/bin/sh
# Makes the Windows installer (NSIS, dist/windows/tessellog.nsi) from the
# Windows build in ./build-windows (or $WINDOWS_BUILD_DIR; scripts/test-windows.sh
# makes it): build-windows/package/tessellog-VERSION-setup.exe, holding both
# programs without their debugging information.
set -eu
cd "$(dirname "$0")/.."
WINDOWS_BUILD_DIR="${WINDOWS_BUILD_DIR:-build-windows}"
scripts/install-deps.sh nsis >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD_DIR/CMakeCache.txt")
stage="$WINDOWS_BUILD_DIR/package/programs"
rm -rf "$stage"
mkdir -p "$stage"
for program in ui/tessellog.exe cli/tessellog-convert.exe; do
  x86_64-w64-mingw32-strip -o "$stage/$(basename "$program")" "$WINDOWS_BUILD_DIR/$program"
done
cp "$WINDOWS_BUILD_DIR/ui/tessellog.ico" "$stage/"
setup="$WINDOWS_BUILD_DIR/package/tessellog-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DPROGRAMS="$(realpath "$stage")" \
  -DOUTFILE="$(realpath "$WINDOWS_BUILD_DIR/package")/tessellog-$version-setup.exe" \
  dist/windows/tessellog.nsi >&2
echo "$setup"
