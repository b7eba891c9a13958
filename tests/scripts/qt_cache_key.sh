#!/bin/sh
# The key of the Qt for Windows cache (scripts/build-qt-windows.sh): an edit
# that changes nothing of Qt's build keeps the cache, one that changes what
# decides it (configure options, the patch, the tool chain) does not. Each case
# edits a copy of the script, the patch and the tool chain and asks for the
# cache's path, which builds nothing.
#   qt_cache_key.sh <source folder>
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

copy() {
    mkdir -p "$work/$1/scripts/qt-windows" "$work/$1/cmake"
    cp "$source/scripts/build-qt-windows.sh" "$work/$1/scripts/"
    cp "$source"/scripts/qt-windows/*.patch "$work/$1/scripts/qt-windows/"
    cp "$source/cmake/mingw-w64-x86_64.cmake" "$work/$1/cmake/"
}
cache_of() {
    XDG_CACHE_HOME="$work/cache" sh "$work/$1/scripts/build-qt-windows.sh" --cache-path
}

copy unchanged
unchanged=$(cache_of unchanged)
case "$unchanged" in
    "$work/cache/zimrel/qt-windows-"*) ;;
    *) echo "FAIL: the cache's path is '$unchanged'"; exit 1 ;;
esac

failures=0
# case name | file edited | sed script | kept or changed
check() {
    copy "$1"
    sed -i "$3" "$work/$1/$2"
    cmp -s "$work/unchanged/$2" "$work/$1/$2" && { echo "FAIL $1: the edit changed nothing"; exit 1; }
    key=$(cache_of "$1")
    outcome=changed
    [ "$key" != "$unchanged" ] || outcome=kept
    if [ "$outcome" = "$4" ]; then
        echo "ok   $1: $4"
    else
        echo "FAIL $1: the cache is $outcome ($key), not $4"
        failures=$((failures + 1))
    fi
}

check comment scripts/build-qt-windows.sh '2i # A comment of no consequence.' kept
check code-elsewhere scripts/build-qt-windows.sh 's/^jobs=.*/jobs=3/' kept
check configure-option scripts/build-qt-windows.sh 's/ -no-feature-sql / -feature-sql /' changed
check cmake-option scripts/build-qt-windows.sh \
    's/-DFEATURE_system_doubleconversion=OFF/-DFEATURE_system_doubleconversion=ON/' changed
check patch scripts/qt-windows/directwrite-needs-direct2d.patch '$a\ ' changed
check tool-chain cmake/mingw-w64-x86_64.cmake '$a # a comment' changed

[ "$failures" -eq 0 ]
