#!/bin/sh
# Installs the built tree into a fresh prefix, checks it there as a desktop
# would see it (check_install.py), uninstalls it, and checks that only the
# desktop's regenerated caches are left.
#
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -eu
build="$1"
source="$2"
version="$3"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

# All install rules are in the default component; naming it keeps the
# build's own install_manifest.txt (the user's install) untouched.
manifest="$build/install_manifest_Unspecified.txt"
cmake --install "$build" --component Unspecified --prefix "$prefix" >/dev/null
status=0
PYTHONPATH="$source/tools" python3 "$source/dist/tests/check_install.py" "$prefix" "$source" "$version" ||
  status=1

cmake -DMANIFEST="$manifest" -P "$source/dist/uninstall.cmake" >/dev/null
left=$(cd "$prefix" && find . -type f ! -path './share/mime/*' ! -path './share/applications/mimeinfo.cache')
if [ -n "$left" ]; then
  echo "FAIL  uninstall left: $left"
  status=1
else
  echo "ok    uninstall removes every installed file"
fi
if [ -n "$(ls -A "$prefix/share/mime/packages" 2>/dev/null)" ] || [ -e "$prefix/share/mime/application/x-tessellog-log.xml" ]; then
  echo "FAIL  the log type is still in the MIME database"
  status=1
fi
exit $status
