#!/bin/sh
# Installs the Debian packages that Tessellog needs, and only those that are
# missing, with any packages named as arguments. Safe to run again.
#
#   install-deps.sh              everything: build, run, test, package
#   install-deps.sh --window     building and running the window (and the
#                                converter) alone, as scripts/run.sh does
#   install-deps.sh --converter  building and running the converter alone
#   install-deps.sh --tests      everything, and what only a test uses
#                                (LibreOffice Calc), as scripts/test.sh does
#   install-deps.sh --list ...   prints the packages (one a line) instead of
#                                installing them, e.g. --list --window
#
# When another program holds the package manager's lock (the desktop's
# updater, say), it waits for it up to $TESSELLOG_APT_WAIT seconds (300),
# saying so, and then gives up with a message.
set -eu

# The converter: compiler, build tools, Python for the manual pages and the
# sample log, Unicode's character data for the separator rule, and what
# scripts/build-xlsxwriter.sh builds the workbook library from and with.
CONVERTER="g++ cmake ninja-build pkg-config make python3 unicode-data zlib1g-dev dpkg-dev patch"
# The window beside it: Qt, the X11 library the window asks for its frame,
# the font its layout was drawn for, and xwininfo, with which run.sh checks
# the display.
WINDOW="$CONVERTER
  qt6-base-dev qt6-qpa-plugins libgl-dev qt6-translations-l10n libxcb1-dev
  fonts-liberation x11-utils"
# Tests, benchmarks, the formatting check and the package on top.
EVERYTHING="$WINDOW
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox x11-apps clang-format libicu-dev
  python3-openpyxl locales
  desktop-file-utils appstream shared-mime-info hicolor-icon-theme libglib2.0-bin man-db
  dpkg-dev file lintian git
  fusefat dosfstools"
# LibreOffice Calc, which one test opens workbooks with: the test command
# alone installs it (neither the program nor its package needs it).
TESTS="$EVERYTHING libreoffice-calc"

PACKAGES="$EVERYTHING"
list=""
while [ $# -gt 0 ]; do
  case "$1" in
    --window) PACKAGES="$WINDOW" ;;
    --converter) PACKAGES="$CONVERTER" ;;
    --tests) PACKAGES="$TESTS" ;;
    --list) list=1 ;;
    *) break ;;
  esac
  shift
done
PACKAGES="$PACKAGES $*"

if [ -n "$list" ]; then
  # shellcheck disable=SC2086
  printf '%s\n' $PACKAGES
  exit 0
fi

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

wait_limit="${TESSELLOG_APT_WAIT:-300}"
poll="${TESSELLOG_APT_POLL:-5}"
started=$(date +%s)
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

# Runs apt-get with the arguments; while it fails only because another
# program holds the lock, tries again until the wait is over.
apt_get() {
  said=""
  while :; do
    waited=$(($(date +%s) - started))
    left=$((wait_limit - waited))
    [ "$left" -gt 0 ] || left=0
    # apt-get waits for the dpkg lock itself; the lists lock of "update" is
    # waited for here.
    if $SUDO apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>"$errors"; then
      cat "$errors" >&2
      return 0
    fi
    if ! grep -q -e "Could not get lock" -e "Unable to acquire" -e "Unable to lock" "$errors"; then
      cat "$errors" >&2
      return 1
    fi
    if [ "$waited" -ge "$wait_limit" ]; then
      cat "$errors" >&2
      echo "install-deps.sh: the package manager has been busy for $wait_limit seconds" \
        "(another installation or the desktop's updater holds its lock). Try again when" \
        "it has finished; TESSELLOG_APT_WAIT=SECONDS waits longer." >&2
      exit 1
    fi
    if [ -z "$said" ]; then
      echo "install-deps.sh: another program is installing packages (it holds the" \
        "package manager's lock); waiting for it, at most $wait_limit seconds..." >&2
      said=1
    fi
    sleep "$poll"
  done
}

apt_get update -qq
# shellcheck disable=SC2086
apt_get install -y -qq --no-install-recommends $missing
