#!/bin/sh
# Checks the Debian package from scripts/package.sh as a user of Debian 12
# meets it: runs lintian on it; installs it into a clean, minimal Debian 12
# in a chroot and checks it there (dist/tests/package_chroot_test.sh: its
# dependencies complete, the programs as a normal user, a clean purge);
# installs it into this machine with apt (which must resolve its
# dependencies), checks the installed program (every check of
# dist/tests/check_install.py, the window's smoke test, the version of both
# programs), then purges it and checks that none of its files is left.
#
# The chroot needs root and the Debian mirror: without them it is skipped,
# saying why, except in CI ($CI set), which has both, where a skip fails.
#
# This changes the system: meant for throwaway machines such as CI's. It
# refuses to run when a package named tessellog is installed already, and
# purges what it installed however the checks end.
set -eu
cd "$(dirname "$0")/.."
ROOT="$(pwd)"
BUILD_DIR="${BUILD_DIR:-build}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

set -- "$BUILD_DIR"/package/tessellog_*.deb
if [ $# -ne 1 ] || [ ! -f "$1" ]; then
  echo "test-package.sh: run scripts/package.sh first" >&2
  exit 1
fi
deb="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
if dpkg-query -W -f='${Status}' tessellog 2>/dev/null | grep -q installed; then
  echo "test-package.sh: tessellog is installed on this machine already; not touching it" >&2
  exit 1
fi
version=$(dpkg-deb -f "$deb" Version)

passed=0
failed=0
check() {
  name="$1"
  shift
  if "$@"; then
    echo "ok    $name"
    passed=$((passed + 1))
  else
    echo "FAIL  $name"
    failed=$((failed + 1))
  fi
}

work=$(mktemp -d)
cleanup() {
  $SUDO apt-get purge -y -qq tessellog >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# A command whose output is shown only when it fails.
quietly() {
  if "$@" >"$work/output" 2>&1; then return 0; fi
  cat "$work/output"
  return 1
}

# Prints the version, with no display, and leaves no settings behind.
version_only() {
  home="$work/home-$1"
  mkdir "$home"
  printed=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$home" timeout 20 "$1" --version) &&
    echo "$printed" | grep -q "$version" && [ -z "$(ls -A "$home")" ]
}

# Debian's own check of a package: no error and no warning. What lintian
# says is shown either way.
lintian_clean() {
  code=0
  lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1 || code=$?
  grep -v "running with root privileges" "$work/lintian" || true
  return $code
}
check "lintian finds no error and no warning" lintian_clean

# Dependencies found by dpkg-shlibdeps, and the ones named by hand.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
depends_on() { echo "$depends" | sed 's/[,|]/\n/g' | sed 's/^ *//; s/ .*//' | grep -qxF "$1"; }
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
  check "depends on $package" depends_on "$package"
done

# A clean, minimal Debian 12: the bootstrapped base is cached (see the
# test), so only the first run takes long.
scripts/install-deps.sh debootstrap
chroot_code=0
sh dist/tests/package_chroot_test.sh "$deb" "$ROOT" "$BUILD_DIR/package-chroot" \
  "$BUILD_DIR/cli/tessellog-convert" || chroot_code=$?
if [ "$chroot_code" = 77 ] && [ -z "${CI:-}" ]; then
  echo "skip  the package in a minimal Debian 12 chroot"
else
  [ "$chroot_code" != 77 ] || echo "(CI has root and the mirror: the chroot test must run there)"
  check "the package in a minimal Debian 12 chroot" test "$chroot_code" = 0
fi

check "apt installs the package" quietly $SUDO apt-get install -y -qq "$deb"
dpkg-query -L tessellog >"$work/files"

check "tessellog-convert --version" version_only tessellog-convert
check "tessellog --version" version_only tessellog
check "the installed tree as a desktop sees it" \
  env PYTHONPATH="$ROOT/tools" python3 dist/tests/check_install.py /usr "$ROOT" "$version" --require-all
check "the window's smoke test with /usr/bin/tessellog" \
  quietly sh ui/tests/smoke_test.sh /usr/bin/tessellog all

check "apt purges the package" quietly $SUDO apt-get purge -y -qq tessellog
left=""
while IFS= read -r path; do
  if [ -f "$path" ] || [ -L "$path" ]; then left="$left $path"; fi
done <"$work/files"
check "no file of the package is left" test -z "$left"
[ -z "$left" ] || echo "left:$left"
check "the log type is gone from the MIME database" test ! -e /usr/share/mime/application/x-tessellog-log.xml
check "tessellog is gone from the PATH" sh -c '! command -v tessellog >/dev/null'

echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
