#!/bin/sh
# Checks that store/core/ holds rules and algorithms alone: it includes only its
# own headers and the C++ standard library's (no system, backend or public
# header), and nothing in it depends on the platform it is built for (no #if).
# Names every line that breaks this and fails.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
found=$( (grep -nE '^[[:space:]]*#[[:space:]]*include' store/core/* \
        | grep -vE '#[[:space:]]*include[[:space:]]*("store/core/[A-Za-z]+\.h"|<[a-z_]+>)' || true
    grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)' store/core/* || true) )
if [ -n "$found" ]; then
    echo "store/core/ must include only its own and standard headers, and use no #if:"
    echo "$found"
    exit 1
fi
