#!/bin/sh
# Builds Qt 6 for 64-bit Windows (mingw-w64) from Debian's own qt6-base source
# package, the same version as the native Qt, and installs it into a cache
# outside the clone, and prints the cache's path (and nothing else) on the
# standard output; --cache-path prints it without building.
#
#   ${XDG_CACHE_HOME:-~/.cache}/zimrel/qt-windows-<version>-<key>
#
# The key is a hash of what decides the build: the Debian source version, the
# configure options below, the patch (scripts/qt-windows/) and the tool chain
# (cmake/mingw-w64-x86_64.cmake); an edit elsewhere in this script keeps the
# cache. A cache that is there is taken as it is: a second run costs nothing. The
# build is installed into a temporary folder beside it and renamed into place
# only when it is whole, so a half-built cache is never taken for a whole one.
# About 45 processor-minutes (25 to 30 minutes on two cores), built on every
# core (CMAKE_BUILD_PARALLEL_LEVEL, where set, says how many jobs).
#
# Only what Zimrel and its tests need: Core, Gui, Widgets, Test, the windows and
# offscreen platform plugins, with bundled zlib, libpng, freetype, harfbuzz and
# pcre2. The tools (moc, rcc, uic) are the host's: Debian's native Qt.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
patch_file="$root/scripts/qt-windows/directwrite-needs-direct2d.patch"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# The native Qt's Debian version: the source fetched is exactly that version.
version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev 2>/dev/null) || {
    echo "$0: Debian's qt6-base-dev is not installed (scripts/install-deps.sh build)" >&2
    exit 1
}
upstream=${version%%+*}
upstream=${upstream%%-*}

configure_options="-xplatform win32-g++ -qt-host-path /usr -release -shared
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu -no-fontconfig
    -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -no-libjpeg
    -no-feature-vulkan -no-feature-sql -no-feature-network -no-feature-printsupport
    -no-feature-concurrent -no-feature-xml -no-feature-tabletevent -no-feature-direct2d
    -no-feature-zstd -no-feature-testlib_selfcover"
cmake_options="-DFEATURE_system_doubleconversion=OFF"

# Read first on their own: in the pipe below a file that cannot be read would
# only change the key.
for input in "$patch_file" "$toolchain"; do
    [ -r "$input" ] || { echo "$0: cannot read $input" >&2; exit 1; }
done
key=$( (echo "$version"; echo "$configure_options"; echo "$cmake_options"
    cat "$patch_file" "$toolchain") | sha256sum | cut -c1-12)
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/zimrel"
cache="$cache_root/qt-windows-$upstream-$key"
# Where the cache for these inputs is, built or not (the key's test asks this).
if [ "${1-}" = --cache-path ]; then
    echo "$cache"
    exit 0
fi
if [ -f "$cache/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    echo "$cache"
    exit 0
fi
# The host Qt's CMake files, where the installed Qt says they are.
host_cmake_dir="$(qtpaths6 --query QT_INSTALL_LIBS)/cmake"
[ -f "$host_cmake_dir/Qt6/Qt6Config.cmake" ] || {
    echo "$0: no host Qt CMake files in $host_cmake_dir (qt6-base-dev)" >&2
    exit 1
}
# From here on only the cache's path goes to the standard output, at the end:
# everything the build says goes to the standard error.
exec 3>&1 1>&2

# On every core, or as many jobs as CMAKE_BUILD_PARALLEL_LEVEL says.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
mkdir -p "$cache_root"
work=$(mktemp -d "$cache_root/qt-windows-build.XXXXXX")
# A failure of any step below stops here with that step's own message above
# this last line; nothing is cached.
trap 'status=$?; rm -rf "$work"
    [ "$status" -eq 0 ] || echo "$0: Qt for Windows not built (exit $status), nothing cached" >&2' EXIT
trap 'exit 1' INT TERM HUP
started=$(date +%s)

# The source, through a sources list and apt state of our own, so that the
# machine's apt configuration stays as it is: the machine's own entries, with
# deb-src for deb. apt checks the .dsc and the tarballs against the signed
# Sources index; dpkg-source then checks the tarballs against the .dsc.
apt="$work/apt"
mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/none"
: >"$apt/src.list"
[ -f /etc/apt/sources.list ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' \
    /etc/apt/sources.list >>"$apt/src.list"
for list in /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >>"$apt/src.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
    [ -f "$sources" ] && sed 's/^Types:.*/Types: deb-src/' "$sources" \
        >"$apt/parts/$(basename "$sources")"
done
set -- -o Dir::Etc::SourceList="$apt/src.list" -o Dir::Etc::SourceParts="$apt/parts" \
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" \
    -o APT::Sandbox::User=root -o Debug::NoLocking=1
apt-get "$@" -q update
(cd "$work" && apt-get "$@" -q source --download-only "qt6-base=$version")
dsc=$(ls "$work"/qt6-base_*.dsc)
dpkg-source --no-check -x "$dsc" "$work/src" >/dev/null
# --no-check above skips only the signature (Debian's keyring of uploaders is
# not on the machine); the checksums of the .dsc are checked here.
awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
    on && NF == 3 { print $1 "  " $3 }' "$dsc" >"$work/sums"
[ -s "$work/sums" ] || { echo "$0: no checksums in $dsc" >&2; exit 1; }
(cd "$work" && sha256sum -c --quiet sums)
src="$work/src"

# Our one change to Debian's source, applied exactly or not at all: without fuzz,
# so that a source it no longer fits stops here and not forty minutes later.
patch -d "$src" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch <"$patch_file" || {
    echo "$0: $patch_file no longer applies to qt6-base $version" >&2
    exit 1
}

staging="$work/install"
mkdir -p "$work/build"
cd "$work/build"
# shellcheck disable=SC2086 # the options are words
"$src/configure" $configure_options -prefix "$staging" \
    -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZIMREL_BUILDING_QT=ON \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" $cmake_options
cmake --build . --parallel "$jobs"
cmake --install .

# Whole: into place in one rename. The installed CMake files name the staging
# prefix nowhere (they are relocatable), so the rename moves nothing else.
rm -rf "$cache"
mv "$staging" "$cache"
echo "Qt for Windows built in $(( ($(date +%s) - started) / 60 )) minutes."
echo "$cache" >&3
