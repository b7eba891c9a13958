#!/bin/sh
# Cross-builds Zimrel for 64-bit Windows (mingw-w64) into build/windows: the
# program with the DLLs it needs beside it, the store's tests, the toolkit's and
# the windows' Qt Test suites and the end-to-end walks of the program, and runs
# them all under Wine through ctest on a virtual X server (Wine opens its windows
# there, hidden ones included). Qt for Windows comes from
# scripts/build-qt-windows.sh, which builds it once into a cache. Then it says
# how many store cases ran on both backends (when the native build in build/
# has its store tests) and which cases Wine could not decide.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"

# The same prefix and settings as the emulator line of the toolchain file, so that
# the server started here is the one the tests talk to.
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Part of the test command: warnings are errors here.
"$root/scripts/configure-windows.sh" -DZIMREL_TESTS=ON -DZIMREL_WERROR=ON
mkdir -p "$WINEPREFIX"
cmake --build "$build" -j2
# A loop of links for the listing: Wine shows a host link to a folder as a
# Windows link, but a program under Wine cannot make one itself.
fixtures="$WINEPREFIX/drive_c/zimrel-fixtures"
rm -rf "$fixtures"
mkdir -p "$fixtures/loop/Zimrel/Werk"
printf 'plan\r\n' >"$fixtures/loop/Zimrel/Werk/plan.txt"
ln -s .. "$fixtures/loop/Zimrel/Werk/terug"

status=0
# Under a virtual X server of its own, with one persistent Wine server started
# there: otherwise every test starts its own, and a server or service started
# by a test keeps ctest's output pipe open after the test ends. Its streams and
# wineboot's are detached for the same reason.
under_x() {
    xvfb-run --auto-servernum --server-num=373 -s "-screen 0 1280x1024x24" sh -c '
        wineserver -k >/dev/null 2>&1 || true
        wineserver -p </dev/null >/dev/null 2>&1
        wineboot </dev/null >/dev/null 2>&1
        status=0
        "$@" || status=$?
        wineserver -k >/dev/null 2>&1 || true
        exit $status' under_x "$@"
}
under_x ctest --test-dir "$build" --output-on-failure -j2 --output-junit "$build/results.xml" \
    || status=$?

# Now and then Wine fails to start a test program at all: the case then fails
# in a fraction of a second without a line of output. When every failed case
# is such a case, they never ran, and they run once more. When any case ran
# and failed, nothing runs again and the run fails.
if [ "$status" -ne 0 ]; then
    unstarted=$(/usr/bin/python3 - "$build/results.xml" <<'PYTHON'
import re, sys, xml.etree.ElementTree as tree
failed = [case for case in tree.parse(sys.argv[1]).getroot().iter("testcase")
          if case.get("status") == "fail" or case.find("failure") is not None]
# A GoogleTest case that ran says "[ RUN ]", a Qt Test program "Start testing".
def ran(case):
    output = case.findtext("system-out") or ""
    return "[ RUN      ]" in output or "Start testing" in output
if failed and not any(ran(case) for case in failed):
    print("|".join(re.escape(case.get("name")) for case in failed))
PYTHON
)
    if [ -n "$unstarted" ]; then
        echo "Wine did not start these cases; running them once more: $unstarted"
        status=0
        under_x ctest --test-dir "$build" --output-on-failure -R "^($unstarted)\$" \
            || status=$?
    fi
fi

# Debian's own interpreter: the one on PATH may lack the standard modules.
/usr/bin/python3 - "$build" "$root/build" <<'PYTHON'
import glob, json, subprocess, sys, xml.etree.ElementTree as tree

windows, native = sys.argv[1], sys.argv[2]

def cases_of(build, program):
    """Names of the ctest cases of one test program in a build."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True)
    if listing.returncode != 0:
        return None
    names = set()
    for test in json.loads(listing.stdout).get("tests", []):
        if any(program in part for part in test.get("command", [])):
            names.add(test["name"])
    return names or None

on_windows = cases_of(windows, "zimrel_store_tests")
on_posix = cases_of(native, "zimrel_store_tests")
windows_only = cases_of(windows, "zimrel_store_win32_tests") or set()
print()
if on_windows and on_posix:
    print(f"Store cases shared by the POSIX and the Windows run: {len(on_windows & on_posix)}"
          f" (POSIX only: {len(on_posix - on_windows)},"
          f" Windows only: {len(on_windows - on_posix) + len(windows_only)})")
else:
    print("Store cases shared with the POSIX run: unknown (no native build with its tests)")

print("Cases skipped on Windows or under Wine, with the reason:")
skipped = 0
for case in tree.parse(f"{windows}/results.xml").getroot().iter("testcase"):
    output = case.findtext("system-out") or ""
    lines = output.splitlines()
    # A GoogleTest case is a ctest case of its own.
    if case.get("status") == "notrun" or case.find("skipped") is not None:
        reason = next((lines[i + 1] for i, line in enumerate(lines[:-1])
                       if line.endswith(": Skipped")), "(no reason given)")
        print(f"  {case.get('name')}: {reason}")
        skipped += 1
# A Qt Test program reports "SKIP   : tst_x::case() reason" for each of its
# skipped cases, in its report file (ctest keeps only the start of the output).
for report in sorted(glob.glob(f"{windows}/tests/**/tst_*.txt", recursive=True)):
    with open(report, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("SKIP   : "):
                print(f"  {line[len('SKIP   : '):].rstrip()}")
                skipped += 1
if skipped == 0:
    print("  none")
PYTHON
exit $status
