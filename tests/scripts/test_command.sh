#!/bin/sh
# The test command (scripts/test.sh): the whole run runs its native, Windows and
# sanitizer parts whatever the others give, fails when any failed and names it;
# one part asked for runs alone. The real script runs in a copy of the scripts
# folder whose part scripts are stand-ins that log their call and end as the
# case says.
#   test_command.sh path/to/scripts/test.sh
set -eu
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

failures=0
# case name | argument | native | Windows | sanitizers | expected exit | expected log | failed parts
check() {
    name=$1 argument=$2 expected=$6 log=$7 failed=$8
    tree="$work/$name"
    mkdir -p "$tree/scripts"
    cp "$script" "$tree/scripts/test.sh"
    printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/install-deps.sh"
    for part in native:$3 windows:$4 sanitizers:$5; do
        printf '#!/bin/sh\necho %s >>"%s/log"\nexit %s\n' "${part%:*}" "$tree" "${part#*:}" \
            >"$tree/scripts/test-${part%:*}.sh"
    done
    chmod +x "$tree/scripts/"*.sh
    : >"$tree/log"

    code=0
    # shellcheck disable=SC2086 # no argument at all for the whole run
    sh "$tree/scripts/test.sh" $argument >"$tree/output" 2>&1 || code=$?
    ran=$(tr '\n' ' ' <"$tree/log")
    ran=${ran% }
    named=$(sed -n 's/^  \([a-z]*\): FAILED.*/\1/p' "$tree/output" | tr '\n' ' ')
    named=${named% }
    if [ "$code" != "$expected" ] || [ "$ran" != "$log" ] || [ "$named" != "$failed" ]; then
        echo "FAIL $name: exit $code, ran '$ran', failed '$named';" \
            "expected $expected, ran '$log', failed '$failed'"
        sed 's/^/    /' "$tree/output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

check all-pass          ""         0 0 0 0 "native windows sanitizers" ""
check native-fails      ""         2 0 0 1 "native windows sanitizers" "native"
check windows-fails     ""         0 1 0 1 "native windows sanitizers" "windows"
check sanitizers-fail   ""         0 0 8 1 "native windows sanitizers" "sanitizers"
check all-fail          ""         2 1 8 1 "native windows sanitizers" "native windows sanitizers"
check native-alone      native     0 1 1 0 "native" ""
check windows-alone     windows    0 1 0 1 "windows" "windows"
check sanitizers-alone  sanitizers 1 1 0 0 "sanitizers" ""
check unknown-part      asan       0 0 0 2 "" ""

[ "$failures" -eq 0 ]
