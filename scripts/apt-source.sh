#!/bin/sh
# Fetches Debian's source package PACKAGE=VERSION into FOLDER (unpacked,
# with Debian's patches applied), as `apt-get source` does.
#
# Usage: apt-source.sh PACKAGE=VERSION FOLDER
#
# apt-get source needs deb-src entries. Where the system has none, they are
# added as root (/etc/apt/sources.list.d/tessellog-deb-src.sources): the
# same archives, suites and components as its deb entries, so the sources
# come from where its packages come from. Without root, it says what to add.
set -eu
package="$1"
folder="$2"
has_deb_src() {
  grep -rqs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ ||
    grep -rqsi '^Types:.*deb-src' /etc/apt/sources.list.d/
}
if ! has_deb_src; then
  if [ "$(id -u)" != 0 ]; then
    echo "apt-get source needs a deb-src entry for Debian's archive, e.g. in" >&2
    echo "/etc/apt/sources.list.d/debian-src.list:" >&2
    echo "  deb-src http://deb.debian.org/debian bookworm main" >&2
    exit 1
  fi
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
  } >"$list.new"
  mv "$list.new" "$list"
  echo "Added deb-src entries for Debian's source packages: $list" >&2
  apt-get update -qq >&2
fi
mkdir -p "$folder"
(cd "$folder" && apt-get source --only-source "$package") >&2
