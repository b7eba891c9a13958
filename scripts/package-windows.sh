#!/bin/sh
# Builds Zimrel for Windows and its installer and portable zip:
#   build/windows/zimrel-<version>-windows-x64.exe  (per-user installer)
#   build/windows/zimrel-<version>-windows-x64.zip  (the same files, unpacked anywhere)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build package test
"$root/scripts/configure-windows.sh"
cd "$root"
cmake --build --preset windows
cd build/windows
cpack
