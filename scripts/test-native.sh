#!/bin/sh
# Builds Zimrel natively with every test into build/ and runs them all with
# ctest, headless: the store's, the toolkit's and the windows' tests, the end-to-end
# walks, and the checks of the host rather than of a build (label host: the
# code's layout, the test command, the resource files, the Debian package),
# which only this part runs. Ends with ctest's summary.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Part of the test command: warnings are errors here.
"$root/scripts/configure.sh" -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
cmake --build "$root/build" -j2
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build" --output-on-failure -j2
