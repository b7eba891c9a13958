"""What scripts/test-windows.sh reads from a run of the Windows tests.

    windows_results.py unstarted RESULTS.xml
        prints a ctest -R pattern of the failed cases that Wine never started, when
        every failed case is such a case; prints nothing otherwise.
    windows_results.py summary WINDOWS_BUILD NATIVE_BUILD
        prints how many store cases ran on both backends, every case skipped on
        Windows or under Wine with its reason, and what Wine cannot show at all,
        as docs/saving.md lists it where it argues it on paper.
"""

import glob
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as tree

import skipped_cases


def failed_cases(results):
    """The failed <testcase> elements of a ctest JUnit file."""
    return [case for case in tree.parse(results).getroot().iter("testcase")
            if case.get("status") == "fail" or case.find("failure") is not None]


# A program that Wine does not start fails within this many seconds.
UNSTARTED_WITHIN = 10


def ran(case):
    """Whether a case's program started: a GoogleTest case that ran says
    "[ RUN ]", a Qt Test program "Start testing", a walk "ok" or "FAIL"; and a
    case that took longer than Wine takes to fail a start ran, whatever it said."""
    output = case.findtext("system-out") or ""
    markers = ("[ RUN      ]", "Start testing", "\nok   ", "\nFAIL ")
    return (any(marker in "\n" + output for marker in markers)
            or float(case.get("time") or 0) >= UNSTARTED_WITHIN)


def unstarted_pattern(results):
    """Now and then Wine fails to start a test program at all: the case then fails
    in a fraction of a second without a line of output. When every failed case is
    such a case, the pattern that runs them again; None when any case ran and
    failed, or none failed."""
    failed = failed_cases(results)
    if not failed or any(ran(case) for case in failed):
        return None
    return "^(" + "|".join(re.escape(case.get("name")) for case in failed) + ")$"


def cases_of(build, program):
    """Names of the ctest cases of one test program in a build; None when the
    build has none (or is no build)."""
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                             capture_output=True, text=True)
    if listing.returncode != 0:
        return None
    names = set()
    for test in json.loads(listing.stdout).get("tests", []):
        if any(program in part for part in test.get("command", [])):
            names.add(test["name"])
    return names or None


def shared_store_cases(windows, native):
    """The line that says how many store cases ran on both backends."""
    on_windows = cases_of(windows, "zimrel_store_tests")
    on_posix = cases_of(native, "zimrel_store_tests")
    windows_only = cases_of(windows, "zimrel_store_win32_tests") or set()
    if not (on_windows and on_posix):
        return "Store cases shared with the POSIX run: unknown (no native build with its tests)"
    return (f"Store cases shared by the POSIX and the Windows run: {len(on_windows & on_posix)}"
            f" (POSIX only: {len(on_posix - on_windows)},"
            f" Windows only: {len(on_windows - on_posix) + len(windows_only)})")


def skipped_on_windows(windows):
    """Every case skipped on Windows or under Wine, as "name: reason". The Qt Test
    programs' reports are files of their own (ctest keeps only the start of the
    output)."""
    reports = sorted(glob.glob(f"{windows}/tests/**/tst_*.txt", recursive=True))
    return skipped_cases.skipped_cases(f"{windows}/results.xml", reports)


# Where the Windows protocol and names are argued, for what Wine cannot show.
SAVING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "saving.md")


def shown_on_paper(saving=SAVING):
    """The items of docs/saving.md's "What Wine cannot show", as "what: where"."""
    items = []
    inside = False
    with open(saving, encoding="utf-8") as lines:
        for line in lines:
            if line.startswith("#"):
                inside = line.strip() == "### What Wine cannot show"
            elif inside and line.startswith("- "):
                items.append(line[2:].strip())
            elif inside and items and line.startswith("  "):
                items[-1] += " " + line.strip()
    named = []
    for item in items:
        what = re.match(r"\*\*(.+?)\*\*", item)
        where = re.search(r"see ([^.;]+)\.", item)
        named.append((what.group(1) if what else item)
                     + (f": docs/saving.md, {where.group(1)}" if where else ""))
    return named


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "unstarted":
        pattern = unstarted_pattern(arguments[0])
        if pattern:
            print(pattern)
    elif command == "summary":
        windows, native = arguments
        print(shared_store_cases(windows, native))
        skipped_cases.print_summary("Cases skipped on Windows or under Wine, with the reason",
                                    skipped_on_windows(windows))
        print("Not shown under Wine, argued on paper instead:")
        for line in shown_on_paper() or ["(docs/saving.md lists nothing)"]:
            print(f"  {line}")
    else:
        sys.exit(f"unknown command {command!r}: unstarted or summary")


if __name__ == "__main__":
    main()
