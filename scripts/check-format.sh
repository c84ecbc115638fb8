#!/bin/sh
# Fails when a C++ file of the tree differs from what clang-format makes of
# it under the root's .clang-format; names each such file and line.
set -eu
cd "$(dirname "$0")/.."
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
