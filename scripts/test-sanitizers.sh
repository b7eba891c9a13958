#!/bin/sh
# Builds everything a second time with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer and with libFuzzer's coverage, into build/asan, and
# runs the whole suite there: the store's, the toolkit's and the windows' tests,
# the smoke test, and the fuzz targets replaying their corpus
# (tests/fuzz/corpus). Any finding ends the run with a failure.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/asan"

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIMREL_FUZZ=ON -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake --build "$build" -j2

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

# The checks of the host rather than of a build (label host: layout, package,
# resource files) are the native part's; a sanitized program is not one to ship.
ctest --test-dir "$build" --output-on-failure -j2 -LE '^host$'
