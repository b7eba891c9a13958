#!/bin/sh
# Checks that the C++ sources are laid out as .clang-format says; names every
# place that is not and fails. `git clang-format` or `clang-format -i` mends them.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# find fails when any file fails the check, or when it cannot read a folder.
find app bench forms store tests \( -name '*.cpp' -o -name '*.h' \) \
    -exec clang-format --dry-run -Werror {} +
