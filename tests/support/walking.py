"""What the end-to-end walks share: tests/app/smoke.py (the Linux program) and
tests/windows/walks.py (the Windows program under Wine), each on a virtual X
server of its own with a window manager. A walk acts only through real key and
mouse events (XTest, through xdotool) and the window manager (close boxes).
Nothing waits a fixed time: every wait polls for a state, with a generous bound
for a loaded machine.
"""

import subprocess
import time

from Xlib import X, Xatom, display

# The bound of every wait, and the pause between two looks at a state. A walker
# whose program starts slower sets longer ones (walks.py, under Wine).
TIMEOUT = 60
POLL = 0.05


class WalkFailed(Exception):
    pass


def wait_for(what, probe, program=None, timeout=None):
    """Polls `probe` until it gives a value, and gives that value."""
    deadline = time.monotonic() + (TIMEOUT if timeout is None else timeout)
    while time.monotonic() < deadline:
        if program is not None and program.poll() is not None:
            raise WalkFailed(f"the program ended (exit code {program.returncode}) "
                             f"while waiting for {what}")
        value = probe()
        if value:
            return value
        time.sleep(POLL)
    raise WalkFailed(f"timed out waiting for {what}")


def xdotool(*arguments):
    result = subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                            timeout=TIMEOUT, check=False)
    if result.returncode != 0:
        raise WalkFailed(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}")
    return result.stdout


def visible_windows(*criteria):
    """The ids of the mapped windows that xdotool's search finds with these
    criteria, as it lists them (none is no failure)."""
    out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", *criteria],
                         capture_output=True, text=True, check=False).stdout
    return [int(window) for window in out.split()]


def expect(what, actual, expected):
    if actual != expected:
        raise WalkFailed(f"{what}: {actual!r}, expected {expected!r}")


def read(path):
    with open(path, "rb") as file:
        return file.read()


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
    `process` (its subprocess.Popen) and `x` (an Xlib display)."""

    # Milliseconds between two keys typed.
    typing_delay = 20

    def active(self, window):
        """Waits until the window manager has given the window the focus."""
        def probe():
            out = subprocess.run(["xdotool", "getactivewindow"], capture_output=True,
                                 text=True, check=False).stdout.strip()
            return out == str(window)
        wait_for(f"window {window} to be active", probe, self.process)

    def gone(self, window):
        def probe():
            try:
                attributes = self.x.create_resource_object("window", window).get_attributes()
            except Exception:  # noqa: BLE001 - destroyed is gone too
                return True
            return attributes.map_state == X.IsUnmapped
        wait_for(f"window {window} to close", probe, self.process)

    def click_close_box(self, window):
        """A click on the close box of the window's frame (the rightmost button
        of the title bar the window manager draws)."""
        client = self.x.create_resource_object("window", window)
        extents = client.get_full_property(self.x.intern_atom("_NET_FRAME_EXTENTS"),
                                           Xatom.CARDINAL)
        left, right, top, _ = extents.value
        origin = client.translate_coords(self.x.screen().root, 0, 0)
        geometry = client.get_geometry()
        x = -origin.x + geometry.width + right - top // 2
        y = -origin.y - top // 2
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
