#!/usr/bin/env bash
# Formats the C++ with clang-format (.clang-format) and checks it with --check.
# The engine's own search and evaluation, and their tests, keep the layout they were
# written and measured in, and the files that tools write (the magic numbers, the
# tuner's weights) keep their writers' layout: they are left out.
#
#   scripts/format.sh          rewrite the files in place
#   scripts/format.sh --check  list the files that differ, exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

files=$(git ls-files '*.cpp' '*.h' | grep -Ev '^(src/search|src/evaluation|tests/search|tests/evaluation)/[^/]+$' |
    grep -Ev '^src/board/magics\.h$|^src/evaluation/game/(weightValues|wdlValues)\.h$')
if [ "${1:-}" = --check ]; then
    bad=0
    for f in $files; do
        clang-format "$f" | cmp -s - "$f" || { echo "$f"; bad=1; }
    done
    exit $bad
fi
# shellcheck disable=SC2086
clang-format -i $files
