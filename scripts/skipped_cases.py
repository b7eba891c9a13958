"""The cases a ctest run skipped, and why: the end of the native and the Windows
parts of the test command.

    skipped_cases.py RESULTS.xml [REPORT...]
        prints every case skipped in a ctest JUnit file with its reason: the
        GoogleTest cases (each a ctest case of its own) and the Qt Test cases,
        read from the output ctest kept or, where the programs wrote their
        reports to files instead, from those REPORTs.
"""

import sys
import xml.etree.ElementTree as tree

QT_SKIP = "SKIP   : "


def qt_skips(lines):
    """A Qt Test program reports "SKIP   : tst_x::case() reason" for each of its
    skipped cases; the program itself passes."""
    return [line[len(QT_SKIP):].rstrip() for line in lines if line.startswith(QT_SKIP)]


def skipped_cases(results, reports=None):
    """Every case skipped in the ctest JUnit file `results`, as "name: reason";
    the Qt Test cases from the report files `reports` when given, else from the
    output of the ctest cases."""
    skipped = []
    for case in tree.parse(results).getroot().iter("testcase"):
        lines = (case.findtext("system-out") or "").splitlines()
        if case.get("status") == "notrun" or case.find("skipped") is not None:
            # GTEST_SKIP() << reason: "file:line: Skipped", then the reason.
            reason = next((lines[i + 1] for i, line in enumerate(lines[:-1])
                           if line.endswith(": Skipped")), "(no reason given)")
            skipped.append(f"{case.get('name')}: {reason}")
        elif reports is None:
            skipped += qt_skips(lines)
    for report in reports or []:
        with open(report, encoding="utf-8", errors="replace") as lines:
            skipped += qt_skips(lines)
    return skipped


def print_summary(heading, skipped):
    print(f"{heading} ({len(skipped)}):")
    for line in skipped or ["none"]:
        print(f"  {line}")


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: skipped_cases.py RESULTS.xml [REPORT...]")
    print_summary("Cases skipped, with the reason", skipped_cases(sys.argv[1], sys.argv[2:] or None))


if __name__ == "__main__":
    main()
