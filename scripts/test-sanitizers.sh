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
# The compiler is CXX's, clang 14 where it is not set (Zimrel has no C code,
# so CC does not matter); another one than build/asan was configured with
# configures it afresh. On every core: CMAKE_BUILD_PARALLEL_LEVEL and
# CTEST_PARALLEL_LEVEL, where set, say how many jobs build and test instead.
set -eu
cd "$(dirname "$0")/.."
cmake --preset sanitizers -DCMAKE_CXX_COMPILER="${CXX:-clang++-14}"
cmake --build --preset sanitizers
ctest --preset sanitizers -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
