#!/bin/sh
# Installs the Debian packages of the given sections of scripts/debian-packages.txt
# that are missing, e.g. `install-deps.sh build test`.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "usage: $0 section..." >&2; exit 2; }

packages=""
for section in "$@"; do
    grep -qx "\[$section\]" "$here/debian-packages.txt" || {
        echo "$0: no section [$section] in debian-packages.txt" >&2
        exit 2
    }
    # The lines after the section's heading up to the next heading, without comments.
    packages="$packages $(awk -v heading="[$section]" '
        /^\[/ { inside = ($0 == heading); next }
        inside && !/^[[:space:]]*(#|$)/ { print $1 }' "$here/debian-packages.txt")"
done

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" installed") ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
echo "Installing:$missing"
$sudo apt-get update
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
