#!/bin/sh
# Builds Zimrel with every test and runs them all headless, warnings as errors:
#   sh scripts/test.sh             the whole run, the three parts below in turn
#   sh scripts/test.sh native      the native build and its tests (scripts/test-native.sh)
#   sh scripts/test.sh windows     the Windows cross build under Wine (scripts/test-windows.sh)
#   sh scripts/test.sh sanitizers  the clang build under ASan and UBSan (scripts/test-sanitizers.sh)
# Each part ends with its own summary. In the whole run every part runs whatever
# the others give, so that one failure never hides the others' results; it ends
# with each part's outcome and time, and fails if any part failed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
parts="native windows sanitizers"
case $# in
    0) ;;
    1) case " $parts " in
           *" $1 "*) parts=$1 ;;
           *) echo "usage: $0 [native | windows | sanitizers]" >&2; exit 2 ;;
       esac ;;
    *) echo "usage: $0 [native | windows | sanitizers]" >&2; exit 2 ;;
esac

"$root/scripts/install-deps.sh" build package test
summary=""
failed=0
for part in $parts; do
    started=$(date +%s)
    status=0
    sh "$root/scripts/test-$part.sh" || status=$?
    minutes=$(( ($(date +%s) - started + 30) / 60 ))
    if [ "$status" -eq 0 ]; then
        outcome="passed"
    else
        outcome="FAILED (scripts/test-$part.sh ended with $status)"
        failed=1
    fi
    summary="$summary
  $part: $outcome, $minutes min"
done
echo
echo "Test command:$summary"
exit $failed
