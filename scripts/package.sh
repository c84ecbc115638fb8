#!/bin/sh
# Makes the Debian package tessellog_VERSION_ARCH.deb in ./build/package (or
# $BUILD_DIR/package) from the build in ./build (or $BUILD_DIR): installs
# what is missing, brings the programs and manual pages up to date (nothing
# to do after scripts/test.sh) and packs them with CPack; the dependencies
# come from dpkg-shlibdeps. Prints the package's path.
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
scripts/install-deps.sh
BUILD_TARGETS=tessellog_dist scripts/build.sh
rm -f "$BUILD_DIR"/package/tessellog_*.deb
if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$BUILD_DIR/package" >"$BUILD_DIR/cpack.log" 2>&1; then
  cat "$BUILD_DIR/cpack.log" >&2
  exit 1
fi
ls "$BUILD_DIR"/package/tessellog_*.deb
