#!/bin/sh
# Builds the Debian package from a finished build and checks it as Debian and a
# desktop would: lintian, owners, then, unpacked into a scratch root, every file
# where the desktop, the software centre and man look for it, and the program itself.
#   test-package.sh <build folder> <version> "<icon sizes>"
set -eu
build=$(cd "$1" && pwd)
version=$2
icon_sizes=$3
package="$build/zimrel_${version}_$(dpkg --print-architecture).deb"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

rm -f "$package"
(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log"; fail "cpack"; }
[ -f "$package" ] || fail "no $package"
echo "Built $package"

# The package as dpkg sees it.
control=$(dpkg-deb --field "$package")
for field in "Package: zimrel" "Version: $version" "Section: utils" "Maintainer: .* <.*@.*>" \
    "Depends: .*libqt6widgets6" "Depends: .*qt6-qpa-plugins" "Description: .*"; do
    printf '%s\n' "$control" | grep -q "^$field" || fail "control field $field"
done
# The long description has at least one line.
printf '%s\n' "$control" | grep -q '^ [A-Za-z]' || fail "no long description"
contents=$(dpkg-deb --contents "$package") || fail "dpkg-deb --contents"
owners=$(printf '%s\n' "$contents" | awk '$2 != "root/root" { print $6 }')
[ -z "$owners" ] || fail "files not owned by root: $owners"

# Every tag lintian finds fails the test, down to the pedantic ones; tags that
# Debian's tools report wrongly would be overridden in the package, with the reason.
status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$package" \
    >"$build/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$build/lintian.log" || true
echo "lintian: $(grep -c '^[EWIPX]:' "$build/lintian.log" || true) tags"
[ "$status" -eq 0 ] || fail "lintian ended with $status"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT INT TERM
dpkg-deb --extract "$package" "$root"
usr="$root/usr"

for path in bin/zimrel share/applications/io.github.zimrel.Zimrel.desktop \
    share/metainfo/io.github.zimrel.Zimrel.metainfo.xml share/man/man1/zimrel.1.gz \
    share/doc/zimrel/copyright share/doc/zimrel/changelog.gz \
    share/icons/hicolor/scalable/apps/zimrel.svg; do
    [ -f "$usr/$path" ] || fail "not in the package: /usr/$path"
done
[ -x "$usr/bin/zimrel" ] || fail "/usr/bin/zimrel is not executable"

# The desktop entry as the menus read it.
desktop-file-validate "$usr/share/applications/io.github.zimrel.Zimrel.desktop" \
    >"$build/desktop-file-validate.log" 2>&1 || true
if [ -s "$build/desktop-file-validate.log" ]; then
    cat "$build/desktop-file-validate.log"
    fail "desktop-file-validate"
fi
grep -qx 'Exec=zimrel' "$usr/share/applications/io.github.zimrel.Zimrel.desktop" \
    || fail "the entry does not start zimrel"
grep -qx 'Icon=zimrel' "$usr/share/applications/io.github.zimrel.Zimrel.desktop" \
    || fail "the entry does not name the icon zimrel"

# Each icon of the theme has the size its folder names.
for size in $icon_sizes; do
    icon="$usr/share/icons/hicolor/${size}x${size}/apps/zimrel.png"
    [ -f "$icon" ] || fail "no icon of $size pixels"
    kind=$(file -b "$icon") || fail "file $icon"
    case "$kind" in
        "PNG image data, $size x $size,"*) ;;
        *) fail "$icon is $kind" ;;
    esac
done

# The metadata, and the tree around it: its desktop entry and icon are in place.
appstreamcli validate --no-net --explain "$usr/share/metainfo/io.github.zimrel.Zimrel.metainfo.xml" \
    || fail "appstreamcli validate"
appstreamcli validate-tree --no-net --explain "$root" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"" \
    "$usr/share/metainfo/io.github.zimrel.Zimrel.metainfo.xml" \
    || fail "the metadata has no dated release $version"

# The manual page: man finds it where the package puts it and renders it warning-free.
[ "$(MANPATH="$usr/share/man" man -w zimrel)" = "$usr/share/man/man1/zimrel.1.gz" ] \
    || fail "man does not find the page"
manual=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/zimrel.1.gz" 2>&1 >/dev/null) \
    || fail "man -l ended with $?: $manual"
[ -z "$manual" ] || fail "man warns: $manual"
page=$(zcat "$usr/share/man/man1/zimrel.1.gz") || fail "zcat of the manual page"
printf '%s\n' "$page" | grep -q "^\.TH ZIMREL 1 .*\"Zimrel $version\"" \
    || fail "the manual page is not of version $version"
changelog=$(zcat "$usr/share/doc/zimrel/changelog.gz") || fail "zcat of the changelog"
printf '%s\n' "$changelog" | head -n 1 | grep -q "^zimrel ($version) " \
    || fail "the changelog does not start with $version"

# The installed program answers without a display.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$usr/bin/zimrel" --version) \
    || fail "zimrel --version ended with $?"
[ "$(printf '%s\n' "$answer" | head -n 1)" = "zimrel $version" ] \
    || fail "zimrel --version said: $answer"

echo "Package checked: $package"
