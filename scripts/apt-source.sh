#!/bin/sh
# Fetches Debian's source package PACKAGE=VERSION into FOLDER (unpacked,
# with Debian's patches applied), as `apt-get source` does.
#
# Usage: apt-source.sh PACKAGE=VERSION FOLDER
#
# apt-get source needs deb-src entries. Where the system has none, they are
# added (/etc/apt/sources.list.d/tessellog-deb-src.sources, through sudo
# unless run as root, as scripts/install-deps.sh installs packages): the
# same archives, suites and components as its deb entries, so the sources
# come from where its packages come from.
set -eu
package="$1"
folder="$2"
has_deb_src() {
  grep -rqs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ ||
    grep -rqsi '^Types:.*deb-src' /etc/apt/sources.list.d/
}
if ! has_deb_src; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  list=/etc/apt/sources.list.d/tessellog-deb-src.sources
  {
    # deb822 stanzas with their Types line made deb-src; one-line entries
    # as stanzas of their own.
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] || continue
      [ "$file" = "$list" ] && continue
      sed 's/^Types:.*/Types: deb-src/; /^#/d' "$file"
      echo
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$file" ] || continue
      sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) \([^ ]*\) \(.*\)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' "$file"
    done
  } | $SUDO tee "$list.new" >/dev/null
  $SUDO mv "$list.new" "$list"
  echo "Added deb-src entries for Debian's source packages: $list" >&2
  $SUDO apt-get update -qq >&2
fi
mkdir -p "$folder"
(cd "$folder" && apt-get source --only-source "$package") >&2
