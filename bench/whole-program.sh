#!/bin/sh
# Whole-program timings: the program beside plain Qt on a virtual X server of
# its own (whole_program.py says what is timed). After a build of the benchmarks:
#   sh bench/whole-program.sh [build folder] [--rounds N] [--notes N] [--lines N ...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
case ${1-} in
    -* | '') ;;
    *) build=$1; shift ;;
esac
build=$(cd "$build" && pwd)
exec xvfb-run --auto-servernum -s "-screen 0 1280x1024x24" \
    /usr/bin/python3 "$here/whole_program.py" "$build" "$@"
