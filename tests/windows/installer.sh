#!/bin/sh
# The installer as a Windows user runs it, under Wine in a prefix of its own:
# installed for the current user without questions (/S), it puts the program
# with everything it needs into %LOCALAPPDATA%\Programs\Zimrel, a Start-menu
# entry and an uninstall entry; the installed program starts from there; the
# uninstaller takes all of it away again and leaves the notes alone.
#   installer.sh build/windows
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work="$build/installer-test"
rm -rf "$work"
mkdir -p "$work"
(cd "$build" && cpack -G NSIS -B "$work/package" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    exit 1
}
installer=$(ls "$work"/package/zimrel-*-windows-x64.exe)
echo "installer: $(basename "$installer"), $(du -k "$installer" | cut -f1) KiB"

# Wine in a prefix of its own, with the set-up of scripts/wine-env.sh.
prefix="$work/wineprefix"
in_prefix() {
    sh "$here/../../scripts/wine-env.sh" "$prefix" "$@"
}
in_prefix wineboot </dev/null >/dev/null 2>&1
user_folder="$prefix/drive_c/users/$(id -un)"
local_data="$user_folder/AppData/Local"
folder="$local_data/Programs/Zimrel"
shortcut="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Zimrel.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zimrel'

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

in_prefix wine "$installer" /S </dev/null
for file in zimrel.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll libstdc++-6.dll \
    libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    styles/qwindowsvistastyle.dll LICENSE.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu entry"
in_prefix wine reg query "$key" /v UninstallString </dev/null >/dev/null 2>&1 || fail "no uninstall entry"
echo "installed: $(cd "$folder" && find . -type f | sort | tr '\n' ' ')"

# Started where it is installed, from another folder: it finds all it needs beside it.
answer=$(cd "$work" && in_prefix wine "$folder/zimrel.exe" --version </dev/null) \
    || fail "the installed program ended with $?: '$answer'"
version=$(printf '%s\n' "$answer" | tr -d '\r' | head -n 1)
case "$version" in
    "zimrel "*) echo "installed program: $version" ;;
    *) fail "the installed program did not start: '$answer'" ;;
esac

# A note of the user's, which the uninstaller must leave.
mkdir -p "$local_data/Zimrel"
printf 'blijft\r\n' >"$local_data/Zimrel/Blijft.txt"

# The uninstaller copies itself away and runs from there, so its end is waited for
# by what it removes.
in_prefix wine "$folder/Uninstall.exe" /S </dev/null
deadline=$(($(date +%s) + 120))
while [ -e "$folder" ] && [ "$(date +%s)" -lt "$deadline" ]; do
    sleep 1
done
[ ! -e "$folder" ] || fail "left after uninstalling: $(cd "$folder" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the Start-menu entry was left"
if in_prefix wine reg query "$key" </dev/null >/dev/null 2>&1; then fail "the uninstall entry was left"; fi
[ "$(cat "$local_data/Zimrel/Blijft.txt")" = "$(printf 'blijft\r')" ] || fail "the notes were touched"
echo "uninstalled: nothing left but the notes"
