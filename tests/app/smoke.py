"""Drives the real program under a virtual X server (see smoke.sh).

smoke.py PROGRAM TITLE...: starts PROGRAM, waits until its window "Zimrel" is
mapped, checks its window class and, through the accessibility interface, its
menu bar and its note list "Notities" against the TITLEs; then closes the
window as a window manager does (WM_DELETE_WINDOW) and expects the program to
end with exit code 0.
"""

import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402
from Xlib import X, display  # noqa: E402
from Xlib.protocol import event  # noqa: E402

TIMEOUT = 60


def fail(message, program):
    program.kill()
    _, errors = program.communicate()
    sys.exit(f"smoke test failed: {message}\n--- program's stderr ---\n{errors}")


def wait_for(what, probe, program):
    """Polls `probe` until it gives a value; the program may take a while to
    start under a loaded machine, so the bound is generous."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if program.poll() is not None:
            fail(f"program ended early (exit code {program.returncode}) "
                 f"while waiting for {what}", program)
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    fail(f"timed out waiting for {what}", program)


def find(accessible, test):
    if accessible is None:
        return None
    if test(accessible):
        return accessible
    for i in range(accessible.get_child_count()):
        found = find(accessible.get_child_at_index(i), test)
        if found:
            return found
    return None


def application(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == name:
            return app
    return None


def note_list(app):
    return find(app, lambda a: a.get_role() in (Atspi.Role.LIST, Atspi.Role.LIST_BOX)
                and a.get_name() == "Notities")


def menu_titles(app):
    bar = find(app, lambda a: a.get_role() == Atspi.Role.MENU_BAR)
    if bar is None:
        return []
    return [bar.get_child_at_index(i).get_name() for i in range(bar.get_child_count())]


def window_class(window_id):
    screen = display.Display()
    found = screen.create_resource_object("window", window_id).get_wm_class()
    screen.close()
    return found


def close_window(window_id):
    screen = display.Display()
    window = screen.create_resource_object("window", window_id)
    protocols = screen.intern_atom("WM_PROTOCOLS")
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    screen.flush()


def main():
    program_path, expected = sys.argv[1], sorted(sys.argv[2:])
    program = subprocess.Popen([program_path], stderr=subprocess.PIPE, text=True)

    search = subprocess.run(
        ["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Zimrel$"],
        capture_output=True, text=True, timeout=TIMEOUT, check=False)
    if search.returncode != 0 or not search.stdout.split():
        fail("the window Zimrel was not mapped", program)
    window_id = int(search.stdout.split()[0])

    app = wait_for("the application on the accessibility bus",
                   lambda: application("Zimrel"), program)
    frame = find(app, lambda a: a.get_role() == Atspi.Role.FRAME)
    if frame is None or frame.get_name() != "Zimrel":
        fail("no window named Zimrel on the accessibility bus", program)
    # The desktop knows the program by its name (task bar, window class).
    if window_class(window_id) is None or window_class(window_id)[1] != "Zimrel":
        fail(f"window class {window_class(window_id)}, expected Zimrel", program)
    menus = menu_titles(app)
    if menus != ["Bestand", "Notitie", "Over"]:
        fail(f"the menu bar shows {menus}", program)
    titles_list = wait_for("the note list", lambda: note_list(app), program)
    titles = sorted(titles_list.get_child_at_index(i).get_name()
                    for i in range(titles_list.get_child_count()))
    if titles != expected:
        fail(f"the list shows {titles}, expected {expected}", program)

    close_window(window_id)
    try:
        code = program.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the program did not end after its window was closed", program)
    if code != 0:
        fail(f"exit code {code}", program)
    print(f"smoke test passed: window Zimrel with {len(titles)} notes, exit code 0")


if __name__ == "__main__":
    main()
