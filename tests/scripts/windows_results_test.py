"""scripts/windows_results.py: which failed cases of the Windows run are taken as
never started by Wine, and so run once more. A case that ran and failed is
never one of them, or a real failure would pass on its second try. And what
the summary names as shown on paper only: each item leads to a part of
docs/saving.md that is there.

    windows_results_test.py <scripts folder>
"""

import os
import sys
import tempfile
import xml.etree.ElementTree as tree

sys.path.insert(0, sys.argv[1])
import windows_results  # noqa: E402

NOT_STARTED = "(no report: the program did not start, or ended before it wrote one)"

# failed cases (name, seconds, output) | the pattern that runs them again, or None
CASES = [
    ([("Win32Notes.Save", 0.3, "")], "^(Win32Notes\\.Save)$"),
    ([("tst_form", 0.4, NOT_STARTED)], "^(tst_form)$"),
    ([("A.b", 0.2, ""), ("tst_form", 0.4, NOT_STARTED)], "^(A\\.b|tst_form)$"),
    ([("tst_form", 0.4, "********* Start testing of tst_form *********\nFAIL!  : x")], None),
    ([("A.b", 0.2, ""), ("A.c", 0.2, "[ RUN      ] A.c\nfailure")], None),
    ([("windows_walks", 0.5, "ok   start-up\nFAIL a new note: timed out")], None),
    ([("windows_walks", 152.8, "Xlib: connection refused")], None),
    ([], None),
]


def results_file(folder, cases):
    suite = tree.Element("testsuite")
    tree.SubElement(suite, "testcase", name="passed", time="1.0", status="run")
    for name, seconds, output in cases:
        case = tree.SubElement(suite, "testcase", name=name, time=str(seconds), status="fail")
        tree.SubElement(case, "failure", message="Failed")
        tree.SubElement(case, "system-out").text = output
    path = os.path.join(folder, f"results-{len(os.listdir(folder))}.xml")
    tree.ElementTree(suite).write(path)
    return path


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for cases, expected in CASES:
            got = windows_results.unstarted_pattern(results_file(folder, cases))
            names = ", ".join(name for name, _, _ in cases) or "none failed"
            if got == expected:
                print(f"ok   {names}")
            else:
                print(f"FAIL {names}: {got!r}, expected {expected!r}")
                failures += 1
    with open(windows_results.SAVING, encoding="utf-8") as saving:
        text = saving.read()
    items = windows_results.shown_on_paper()
    if not items:
        print("FAIL docs/saving.md names nothing that Wine cannot show")
        failures += 1
    for item in items:
        where = item.partition(": docs/saving.md, ")[2]
        if where and (f"**{where}" in text or f"# {where}\n" in text):
            print(f"ok   on paper: {item}")
        else:
            print(f"FAIL on paper: {item}: no such part of docs/saving.md")
            failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
