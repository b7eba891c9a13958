#!/bin/sh
# The test command (scripts/test.sh) runs its Windows part, its sanitizer build
# and its native part whatever the others give, and fails when any failed. The
# real script runs in a copy of the scripts folder whose other scripts, cmake and ctest are
# stand-ins that log their call and end as the case says.
#   test_command.sh path/to/scripts/test.sh
set -eu
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

failures=0
# case name | native build | Windows half | sanitizer build | native tests | expected exit (0 or fail) | expected log
check() {
    name=$1 build=$2 windows=$3 sanitizers=$4 tests=$5 expected=$6 log=$7
    tree="$work/$name"
    mkdir -p "$tree/scripts" "$tree/bin"
    cp "$script" "$tree/scripts/test.sh"
    for stand_in in install-deps configure; do
        printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/$stand_in.sh"
    done
    printf '#!/bin/sh\necho windows >>"%s/log"\nexit %s\n' "$tree" "$windows" \
        >"$tree/scripts/test-windows.sh"
    printf '#!/bin/sh\necho sanitizers >>"%s/log"\nexit %s\n' "$tree" "$sanitizers" \
        >"$tree/scripts/test-sanitizers.sh"
    printf '#!/bin/sh\necho build >>"%s/log"\nexit %s\n' "$tree" "$build" >"$tree/bin/cmake"
    printf '#!/bin/sh\necho tests >>"%s/log"\nexit %s\n' "$tree" "$tests" >"$tree/bin/ctest"
    chmod +x "$tree/scripts/"*.sh "$tree/bin/"*
    : >"$tree/log"

    code=0
    PATH="$tree/bin:$PATH" sh "$tree/scripts/test.sh" >"$tree/output" 2>&1 || code=$?
    ran=$(tr '\n' ' ' <"$tree/log" | sed 's/ $//')
    outcome=0
    [ "$code" -eq 0 ] || outcome=fail
    if [ "$outcome" != "$expected" ] || [ "$ran" != "$log" ]; then
        echo "FAIL $name: exit $code, ran '$ran'; expected $expected, ran '$log'"
        sed 's/^/    /' "$tree/output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

check all-pass          0 0 0 0    0    "build windows sanitizers tests"
check windows-fails     0 1 0 0    fail "build windows sanitizers tests"
check sanitizers-fail   0 0 1 0    fail "build windows sanitizers tests"
check native-fails      0 0 0 8    fail "build windows sanitizers tests"
check all-fail          0 1 1 8    fail "build windows sanitizers tests"
check build-fails       2 0 0 0    fail "build windows sanitizers"

[ "$failures" -eq 0 ]
