#!/bin/sh
# Installs the Debian packages that building, running and testing Tessellog
# need, and only those that are missing, with any packages named as
# arguments. Safe to run again.
set -eu

PACKAGES="
  g++ cmake ninja-build pkg-config make
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n libxcb1-dev
  xvfb xauth x11-utils xdotool openbox fonts-liberation
  python3 clang-format
  libxlsxwriter-dev python3-openpyxl
  desktop-file-utils appstream shared-mime-info hicolor-icon-theme libglib2.0-bin man-db
  dpkg-dev file
  $*
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
