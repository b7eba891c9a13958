#!/bin/sh
# Builds everything a second time with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer and with libFuzzer's coverage, into build/asan
# (the preset `sanitizers`), and runs the whole suite there: the store's, the
# toolkit's and the windows' tests, the smoke test, and the fuzz targets
# replaying their corpus (tests/fuzz/corpus). Any finding ends the run with a
# failure. The checks of the host rather than of a build (label host: layout,
# package, resource files) are the native part's; a sanitized program is not
# one to ship.
#
# The compiler is CC and CXX's, clang 14 where they are not set; a build
# folder keeps the compiler it was first configured with (remove build/asan to
# change it). On every core: CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL,
# where set, say how many jobs build and test instead.
set -eu
cd "$(dirname "$0")/.."
CC=${CC:-clang-14}
CXX=${CXX:-clang++-14}
export CC CXX
cmake --preset sanitizers
cmake --build --preset sanitizers
ctest --preset sanitizers -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
