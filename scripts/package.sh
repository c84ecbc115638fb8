#!/bin/sh
# Makes the Debian package tessellog_VERSION_ARCH.deb in ./build/package (or
# $BUILD_DIR/package) from the build in ./build (or $BUILD_DIR): installs
# what is missing, brings the programs and manual pages up to date (nothing
# to do after scripts/test.sh) and packs them with CPack; the dependencies
# come from dpkg-shlibdeps. Prints the package's path. scripts/test-package.sh
# checks it (lintian among others).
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
deb=$(ls "$BUILD_DIR"/package/tessellog_*.deb)
# CPack gives a package maintainer scripts that run ldconfig whenever a
# shared object lies in a folder below /usr/lib. The chart painter module in
# /usr/lib/tessellog is opened by its full name and is no library in
# ldconfig's search path (dpkg's ldconfig trigger serves those), so the
# package goes without them.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -R "$deb" "$unpacked/root"
rm -f "$unpacked/root/DEBIAN/postinst" "$unpacked/root/DEBIAN/postrm"
dpkg-deb --root-owner-group --build "$unpacked/root" "$deb" >/dev/null
echo "$deb"
