"""What the end-to-end walks share: tests/app/smoke.py (the Linux program) and
tests/windows/walks.py (the Windows program under Wine), each on a virtual X
server of its own with a window manager. A walk acts only through real key and
mouse events (XTest, through xdotool) and the window manager (close boxes).
Nothing waits a fixed time: every wait polls for a state, with a generous bound
for a loaded machine, and one that times out says what it saw instead.

A window is one of the program's (its process id) that the window manager
manages and shows, found by its exact caption; the main window is never taken
for a message that has the same caption, however late the message comes.
"""

import os
import subprocess
import time

from Xlib import X, Xatom, display

# The bound of every wait, and the pause between two looks at a state. A walker
# whose program starts slower sets longer ones (walks.py, under Wine).
TIMEOUT = 60
POLL = 0.05


class WalkFailed(Exception):
    pass


def wait_for(what, probe, program=None, timeout=None, seen=None):
    """Polls `probe` until it gives a value, and gives that value. A time-out
    names what was waited for and, when `seen` is given, what it says of the
    state found instead."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while time.monotonic() < deadline:
        if program is not None and program.poll() is not None:
            raise WalkFailed(f"the program ended (exit code {program.returncode}) "
                             f"while waiting for {what}")
        value = probe()
        if value:
            return value
        time.sleep(POLL)
    raise WalkFailed(f"timed out waiting for {what}" + (f"; {seen()}" if seen else ""))


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                            timeout=TIMEOUT, check=False)
    if result.returncode != 0:
        raise WalkFailed(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}")
    return result.stdout


def expect(what, actual, expected):
    if actual != expected:
        raise WalkFailed(f"{what}: {actual!r}, expected {expected!r}")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def expect_kept(folder, title, label, content):
    """The one note beside `title` that keeps a text it lost, "<title> (<label>
    date time)", holds `content`; gives its file name."""
    kept = [name for name in os.listdir(folder) if name.startswith(f"{title} ({label} ")]
    expect(f"notes kept beside {title!r}", len(kept), 1)
    expect("kept text", read(os.path.join(folder, kept[0])), content)
    return kept[0]


def start_window_manager():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    x = display.Display()
    check = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
    wait_for("the window manager",
             lambda: x.screen().root.get_full_property(check, Xatom.WINDOW), manager)
    x.close()
    return manager


class WindowsOfProgram:
    """A walked program's windows, as the X server and the window manager see
    them, and the keys typed into them. The class that takes this in has
    `process` (its subprocess.Popen), `x` (an Xlib display) and `main` (the
    main window's id once it is known, None before)."""

    # Milliseconds between two keys typed.
    typing_delay = 20

    def _property(self, window, name, kind=X.AnyPropertyType):
        """A property's values, None when the window has none or is gone."""
        try:
            found = self.x.create_resource_object("window", window).get_full_property(
                self.x.intern_atom(name), kind)
        except Exception:  # noqa: BLE001 - a window can go while we look
            return None
        return None if found is None else found.value

    def _ours(self, window):
        """Whether the window is the program's: Qt and Wine both give each window
        the process id."""
        pid = self._property(window, "_NET_WM_PID", Xatom.CARDINAL)
        return pid is not None and pid[0] == self.process.pid

    def caption(self, window):
        """The window's caption as the window manager shows it (Qt and Wine both
        give it in UTF-8), None when it has none or is gone."""
        name = self._property(window, "_NET_WM_NAME")
        return None if name is None else bytes(name).decode("utf-8", "replace")

    def described(self, window):
        return f"{window:#x} {self.caption(window)!r}" if window else "none"

    def managed(self):
        """The program's windows that the window manager manages and shows
        (its list of clients, in the order it took them in)."""
        clients = self._property(self.x.screen().root.id, "_NET_CLIENT_LIST", Xatom.WINDOW)
        shown = []
        for window in clients if clients is not None else []:
            try:
                viewable = (self.x.create_resource_object("window", window)
                            .get_attributes().map_state == X.IsViewable)
            except Exception:  # noqa: BLE001 - gone while we looked
                continue
            if viewable and self._ours(window):
                shown.append(window)
        return shown

    def popups(self):
        """The program's shown windows that no window manager takes in, such as
        an open menu."""
        shown = []
        for child in self.x.screen().root.query_tree().children:
            try:
                attributes = child.get_attributes()
            except Exception:  # noqa: BLE001 - gone while we looked
                continue
            if (attributes.override_redirect and attributes.map_state == X.IsViewable
                    and self._ours(child.id)):
                shown.append(child.id)
        return shown

    def window(self, title):
        """The id of the window with that caption, once the window manager
        manages it and shows it. The main window is never another one's answer
        (a message can have its caption), and any other window must be the
        program's only one with that caption."""
        def probe():
            found = [window for window in self.managed()
                     if window != self.main and self.caption(window) == title]
            return found[0] if len(found) == 1 else None
        return wait_for(f"the window {title!r}", probe, self.process, seen=self.shown)

    def active_window(self):
        active = self._property(self.x.screen().root.id, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return active[0] if active else None

    def active(self, window):
        """Waits until the window manager has given the window the focus."""
        wait_for(f"the window {self.described(window)} to be active",
                 lambda: self.active_window() == window, self.process,
                 seen=lambda: f"active: {self.described(self.active_window())}; {self.shown()}")

    def shown(self):
        """What a failed wait for a window saw: the program's windows."""
        return "the program's windows: " + (
            ", ".join(map(self.described, self.managed())) or "none")

    def gone(self, window):
        def probe():
            try:
                attributes = self.x.create_resource_object("window", window).get_attributes()
            except Exception:  # noqa: BLE001 - destroyed is gone too
                return True
            return attributes.map_state == X.IsUnmapped
        wait_for(f"the window {self.described(window)} to close", probe, self.process)

    def _title_bar(self, window):
        """The middle of the window's title bar, as the window manager draws
        it, and the bar's height and right end."""
        client = self.x.create_resource_object("window", window)
        _, right, top, _ = wait_for(
            f"the window manager's frame around {self.described(window)}",
            lambda: self._property(window, "_NET_FRAME_EXTENTS", Xatom.CARDINAL), self.process)
        origin = client.translate_coords(self.x.screen().root, 0, 0)
        geometry = client.get_geometry()
        return (-origin.x + geometry.width // 2, -origin.y - top // 2, top,
                -origin.x + geometry.width + right)

    def click_close_box(self, window):
        """A click on the close box of the window's frame (the rightmost button
        of the title bar the window manager draws)."""
        _, y, top, end = self._title_bar(window)
        xdotool("mousemove", "--sync", str(end - top // 2), str(y), "click", "1")

    def click_title_bar(self, window):
        """A click in the middle of the window's title bar: the window manager
        makes it the active window."""
        x, y, _, _ = self._title_bar(window)
        xdotool("mousemove", "--sync", str(x), str(y), "click", "1")

    def keys(self, *keys):
        xdotool("key", "--delay", str(self.typing_delay), *keys)

    def type(self, text):
        xdotool("type", "--delay", str(self.typing_delay), text)

    def exit_code(self):
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise WalkFailed("the program did not end") from None
