#!/bin/sh
# Builds Zimrel natively with every test into build/ and runs them all with
# ctest, headless: the store's, the toolkit's and the windows' tests, the end-to-end
# walks, and the checks of the host rather than of a build (label host: the
# code's layout, the test command, the resource files, the Debian package),
# which only this part runs. Ends with ctest's summary and the cases skipped
# on this machine, with the reason (not root, no mount namespace, ...).
#
# On every core: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, where
# set, say how many jobs build and test instead.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Part of the test command: warnings are errors here.
sh scripts/configure.sh -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
cmake --build --preset native
status=0
# The whole output of every case, passed ones too, for the skip summary: a Qt
# Test program passes when it skips a case.
ctest --preset native -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" \
    --test-output-size-passed 1000000 --output-junit "$root/build/results.xml" || status=$?
echo
/usr/bin/python3 scripts/skipped_cases.py build/results.xml
exit $status
