#!/bin/sh
# Every command that scripts/run.sh prints when there is no display works
# as printed in a fresh clone of the repository: the clone is made from the
# committed tree, run.sh is asked for its recipe without a display, and each
# printed command runs there in turn; the last one must leave a table.
# Usage: fresh_clone_test.sh SOURCE_TREE WORK_FOLDER
# WORK_FOLDER is emptied first; inside the build tree, the compiler cache
# serves the clone's build too.
set -eu
source_tree="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
git clone --quiet "$source_tree" "$work/clone"
cd "$work/clone"
# As a newcomer has it: the build folder the README names, whatever folder
# the build that runs this test was told to use.
unset BUILD_DIR

code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM sh scripts/run.sh >"$work/out" 2>"$work/recipe" ||
  code=$?
if [ "$code" != 1 ]; then
  echo "FAILED: run.sh without a display exited with $code"
  cat "$work/out" "$work/recipe"
  exit 1
fi
# The recipe: the lines indented by two blanks.
sed -n 's/^  \(.*\)$/\1/p' "$work/recipe" >"$work/commands"
if [ ! -s "$work/commands" ]; then
  echo "FAILED: run.sh printed no commands:"
  cat "$work/recipe"
  exit 1
fi
while IFS= read -r command; do
  echo "\$ $command"
  if ! sh -c "$command" >"$work/output" 2>&1 </dev/null; then
    cat "$work/output"
    echo "FAILED: the printed command failed: $command"
    exit 1
  fi
  tail -n 3 "$work/output"
done <"$work/commands"
[ -s build/sample/trip.txt ] || {
  echo "FAILED: the recipe left no table build/sample/trip.txt"
  exit 1
}
head -n 2 build/sample/trip.txt
echo "every printed command worked"
