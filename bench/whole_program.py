"""Whole-program timings of Zimrel beside plain Qt, in one run (see whole-program.sh).

whole_program.py BUILD [--rounds N] [--notes N] [--lines N ...]

Rows, each timed for BUILD/zimrel and for its floor, BUILD/bench/zimrel_start_floor
(plain Qt with the same icon, menu bar and list, none of our code):
  start, empty folder     exec to the main window's first picture
  start, N notes          the same with N notes in 100 folders (the floor lists none)
  open the 20 MB note     a click on the note's row to the first picture of the window
                          that shows it; the floor reads the file at the click and
                          shows it in a bare text area
  open N short lines      the same for a note of N lines of 32 bytes (a long log kept
                          as a note), one row for each --lines given
A window's first picture is the first drawing into it that the X server reports
(Damage), watched from before the window is mapped. The rounds alternate program
and floor, so that both meet the same load; the first round is not counted.
Printed: medians, the program's peak memory, the ratio of the medians, which is
the figure to compare between runs and machines, the range of the rounds' own
ratios, which shows how much the load of the machine moved them, and the spread:
the slowest round over the fastest, the program's and the floor's. A program
whose spread is over 1.3x on a quiet machine has a fault to explain (its memory
came from the kernel at a price that varies, a cache that sometimes misses);
beside other work, the floor's spread shows how much of it is the machine's.
"""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import tempfile
import time

from Xlib import X, display
from Xlib.ext import damage, xtest

TIMEOUT = 120
QUIET = 0.5  # no drawing for this long: the program waits for the user
# The slowest round over the fastest beyond which the program is not steady: on a
# quiet machine its rounds differ by little more than the floor's.
SPREAD = 1.3


class Screen:
    """The X server, seen from its root: windows made, mapped and drawn into."""

    def __init__(self):
        self.x = display.Display()
        self.root = self.x.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.damage_event = self.x.extension_event.DamageNotify
        self.x.damage_query_version()
        # Windows that take no drawing (input only) refuse to be watched, and
        # short-lived ones are gone before they are: neither matters here.
        self.x.set_error_handler(lambda error, request: None)

    def events(self, deadline):
        """The X server's events as they come, each with the time it was read.
        Every window is watched for drawing from when it is made."""
        while True:
            while self.x.pending_events():
                event = self.x.next_event()
                when = time.monotonic()
                if event.type == X.CreateNotify:
                    event.window.damage_create(damage.DamageReportNonEmpty)
                yield event, when
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the X server reported nothing more")
            select.select([self.x], [], [], left)

    def first_picture(self, old=()):
        """Waits for a window not in `old` to be mapped and drawn into; gives
        the window and when its first drawing was reported."""
        mapped = set()
        for event, when in self.events(time.monotonic() + TIMEOUT):
            if event.type == X.MapNotify and event.window.id not in old:
                mapped.add(event.window.id)
            elif event.type == self.damage_event and event.drawable.id in mapped:
                return self.x.create_resource_object("window", event.drawable.id), when

    def wait_quiet(self):
        """Waits until nothing has been drawn for QUIET seconds."""
        while True:
            try:
                next(self.events(time.monotonic() + QUIET))
            except TimeoutError:
                return

    def click(self, window, x, y):
        """A left click at a point of the window; gives when it was sent."""
        origin = window.translate_coords(self.root, 0, 0)
        xtest.fake_input(self.x, X.MotionNotify, x=x - origin.x, y=y - origin.y)
        self.x.sync()
        sent = time.monotonic()
        xtest.fake_input(self.x, X.ButtonPress, 1)
        xtest.fake_input(self.x, X.ButtonRelease, 1)
        self.x.flush()
        return sent


def peak_megabytes(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def trial(screen, command, env, click):
    """Starts the command; gives how long its start took (with `click`: the
    click on the list's first row) in seconds, and its peak memory in MB."""
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window, shown = screen.first_picture()
        took = shown - started
        if click:
            screen.wait_quiet()
            # The first row of the list, under the menu bar: the client area is
            # 504 pixels high in both windows.
            menu = window.get_geometry().height - 504
            sent = screen.click(window, 60, menu + 12)
            took = screen.first_picture(old={window.id})[1] - sent
            screen.wait_quiet()
        return took, peak_megabytes(process.pid)
    finally:
        process.kill()
        process.wait()


def write_notes(root, count, big):
    """Notes folders under `root`: empty, `count` notes, the 20 MB note alone."""
    os.makedirs(os.path.join(root, "empty", "Zimrel"))
    for i in range(count):
        folder = os.path.join(root, "many", "Zimrel", f"Map {i % 100:02}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"Notitie {i}.txt"), "wb") as note:
            note.write(f"Notitie {i}\r\n".encode())
    os.makedirs(os.path.join(root, "big", "Zimrel"))
    with open(big, "wb") as note:
        for i in range(200_000):
            line = f"regel {i} met een café en wat tekst ".ljust(98, " " if i % 7 == 0 else "x")
            note.write(line[:98].encode() + b"\r\n")


def write_lines(path, count):
    """A note of `count` lines of 32 bytes each, CR LF included."""
    os.makedirs(os.path.dirname(path))
    with open(path, "wb") as note:
        for start in range(0, count, 10_000):
            note.write(b"".join(f"{i:09} regel van een logboek\r\n".encode()
                                for i in range(start, min(start + 10_000, count))))


def main():
    arguments = argparse.ArgumentParser()
    arguments.add_argument("build")
    arguments.add_argument("--rounds", type=int, default=5)
    arguments.add_argument("--notes", type=int, default=10_000)
    arguments.add_argument("--lines", type=int, action="append", default=[])
    options = arguments.parse_args()
    program = os.path.join(options.build, "zimrel")
    floor = os.path.join(options.build, "bench", "zimrel_start_floor")

    root = tempfile.mkdtemp()
    try:
        big = os.path.join(root, "big", "Zimrel", "Groot.txt")
        write_notes(root, options.notes, big)
        os.makedirs(os.path.join(root, "run"), mode=0o700)
        env = {name: value for name, value in os.environ.items()
               if not name.startswith(("QT_", "XDG_")) and name.lower() != "localappdata"}
        env.update(HOME=root, XDG_RUNTIME_DIR=os.path.join(root, "run"), QT_QPA_PLATFORM="xcb")
        rows = [("start, empty folder", "empty", False, [floor]),
                (f"start, {options.notes:,} notes", "many", False, [floor]),
                ("open the 20 MB note", "big", True, [floor, big])]
        for count in options.lines:
            note = os.path.join(root, f"lines-{count}", "Zimrel", "Logboek.txt")
            write_lines(note, count)
            rows.append((f"open {count:,} short lines", f"lines-{count}", True, [floor, note]))
        results = {row[0]: [] for row in rows}  # (ours, peak, floor's) a round
        screen = Screen()
        for round_ in range(options.rounds + 1):
            for name, folder, click, floor_command in rows:
                ours, peak = trial(screen, [program],
                                   dict(env, localappdata=os.path.join(root, folder)), click)
                theirs = trial(screen, floor_command, env, click)[0]
                if round_ > 0:
                    results[name].append((ours, peak, theirs))
    finally:
        shutil.rmtree(root)

    print(f"{options.rounds} rounds; medians, the rounds' own ratios from least to most, and the"
          " spread: the slowest round over the fastest, Zimrel's and the floor's")
    print(f"{'':28} {'Zimrel':>9} {'peak':>6} {'floor':>9} {'ratio':>6}   {'rounds':<16} spread")
    unsteady = []
    for name, rounds in results.items():
        ours, peaks, theirs = zip(*rounds)
        each = sorted(a / b for a, _, b in rounds)
        median = statistics.median
        spread = max(ours) / min(ours)
        if spread > SPREAD:
            unsteady.append(name)
        print(f"{name:28} {median(ours) * 1000:7.0f}ms {median(peaks):4.0f}MB "
              f"{median(theirs) * 1000:7.0f}ms {median(ours) / median(theirs):5.2f}x   "
              f"{each[0]:.2f}x to {each[-1]:.2f}x   "
              f"{spread:.2f}x / {max(theirs) / min(theirs):.2f}x")
    if unsteady:
        print(f"Zimrel's rounds spread over {SPREAD}x in: {', '.join(unsteady)}. On a quiet machine"
              " that is a fault to explain; beside other work, compare the floor's spread.")

if __name__ == "__main__":
    main()
