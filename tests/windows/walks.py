"""End-to-end walks through the Windows program under Wine (see walks.sh).

walks.py PROGRAM OUTPUT: starts a window manager on the X server that walks.sh
made, then runs every walk of WALKS with a fresh notes folder in the Wine
prefix's own %LOCALAPPDATA% (Wine sets that variable itself, and Windows names
are blind to case, so a host's "localappdata" never reaches the program). A
walk acts only through real key and mouse events (XTest, through xdotool) and
the window manager (close boxes); it judges by the windows' captions, the note
files' bytes and the exit code, and leaves a screenshot of every window it met
in OUTPUT for a person to look at. Nothing waits a fixed time: every wait polls
for a state, with a generous bound for a loaded machine. A walk that fails is
reported and its program killed; the next walk starts from scratch all the
same. Exits 1 when any walk failed.

The controls are found where the layouts put them (the windows are laid out
at fixed positions) and the list's rows where their text is drawn, since Wine
offers no accessibility bus to read them from.
"""

import getpass
import os
import shutil
import subprocess
import sys
import traceback

from Xlib import display  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import walking  # noqa: E402
from walking import (WalkFailed, WindowsOfProgram, expect, expect_kept, read,  # noqa: E402
                     start_window_manager, wait_for, xdotool)

# Wine and the program under it start slower than the Linux program.
walking.TIMEOUT = 90
walking.POLL = 0.1

# Positions of controls in their windows' client areas, from resources/unit*.ui:
# the middle of each button.
NEW_NOTE_SAVE = (280 + 264 // 2, 424 + 32 // 2)     # Form2.Button2 "Opslaan"
NOTE_DELETE = (432 + 110 // 2, 8 + 32 // 2)         # Form3.Button1 "Verwijderen"


class Program(WindowsOfProgram):
    """zimrel.exe under Wine, with the notes folder of the prefix."""

    typing_delay = 60

    def __init__(self, path, prefix, output, walk_name):
        self.output = output
        self.walk_name = walk_name
        self.shots = 0
        # The Wine set-up is walks.sh's (scripts/wine-env.sh).
        env = {name: value for name, value in os.environ.items()
               if name.lower() != "localappdata" and not name.startswith("QT_")}
        self.errors = open(os.path.join(output, "stderr.txt"), "a+")
        self.errors.write(f"--- {walk_name} ---\n")
        self.errors.flush()
        self.process = subprocess.Popen(["wine", path], env=env, stderr=self.errors,
                                        stdout=subprocess.DEVNULL,
                                        cwd=os.path.dirname(path))
        self.x = display.Display()
        self.main = None

    def attach(self):
        self.main = self.window("Zimrel")
        self.active(self.main)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.x.close()
        self.errors.close()

    # Windows, as the X server and the window manager see them.

    def click_at(self, window, x, y):
        """A click at a point of the window's client area."""
        xdotool("mousemove", "--window", str(window), "--sync", str(x), str(y), "click", "1")

    def screenshot(self, name):
        """The whole screen, for a person to look at afterwards."""
        self.shots += 1
        safe = "".join(c if c.isalnum() else "-" for c in f"{self.walk_name}-{name}")
        subprocess.run(["import", "-window", "root",
                        os.path.join(self.output, f"{safe}.png")], check=False,
                       capture_output=True)

    def pixels(self, window):
        """The window's picture as rows of grey levels."""
        data = subprocess.run(["import", "-window", str(window), "-depth", "8", "pgm:-"],
                              capture_output=True, check=True).stdout
        # Binary PGM: "P5", width, height, maximum, then one byte a pixel.
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        width, height = int(fields[1]), int(fields[2])
        position += 1
        return [data[position + y * width:position + (y + 1) * width] for y in range(height)]

    def bands(self, picture):
        """The bands of pixel rows with dark pixels in the list's inner strip (the
        list stands at 8 pixels from the left, 304 wide, under the menu bar),
        top to bottom: the menu bar's titles first, then a band per row of text,
        glyphs with descenders and accents included."""
        bands, start = [], None
        for y, line in enumerate(picture):
            strip = line[14:300]
            dark = sum(1 for value in strip if value < 110)
            # Text, not a frame line or the menu bar's edge across the strip.
            is_text = 0 < dark < len(strip) * 0.6
            if is_text and start is None:
                start = y
            elif not is_text and start is not None:
                bands.append((start, y))
                start = None
        return bands

    def rows(self):
        """The middles of the list's rows that hold text, top to bottom."""
        return [(top + bottom) // 2 for top, bottom in self.bands(self.pixels(self.main))[1:]]

    def list_rows(self, count, what=None):
        """The middles of the list's rows once it shows `count` of them: a window
        that has just come up may not have drawn its list yet."""
        seen = []

        def probe():
            seen[:] = self.rows()
            return list(seen) if len(seen) == count else None
        return wait_for(what or f"the list's {count} rows", probe, self.process,
                        seen=lambda: f"rows shown: {len(seen)}")

    def menu_titles(self):
        """The middles of the menu bar's titles: runs of columns with dark pixels
        in its band, apart by more than a space."""
        picture = self.pixels(self.main)
        top, bottom = self.bands(picture)[0]
        columns = [x for x in range(len(picture[0]))
                   if any(picture[y][x] < 110 for y in range(top, bottom))]
        words, first, last = [], None, None
        for x in columns:
            if first is not None and x - last > 8:
                words.append(((first + last) // 2, (top + bottom) // 2))
                first = None
            if first is None:
                first = x
            last = x
        if first is not None:
            words.append(((first + last) // 2, (top + bottom) // 2))
        return words

    def titles_in_order(self, titles_of_notes):
        """Clicks each row of the list and reads the caption of the note window
        it opens; closes that window again with its close box (the text is
        unchanged, so nothing is saved). The program shows the note window
        before it loads the note into it, with the caption it had before (the
        last note's, or the form's own) until then: a caption counts once it is
        the title of one of the notes in the folder, `titles_of_notes`, and not
        one read before."""
        titles = []
        for y in self.list_rows(len(titles_of_notes)):
            self.click_at(self.main, 150, y)
            note = wait_for(
                "a note window with a title not read yet",
                lambda: next((window for window in self.note_windows()
                              if self.caption(window) in titles_of_notes
                              and self.caption(window) not in titles), None),
                self.process, seen=self.shown)
            titles.append(self.caption(note))
            self.click_close_box(note)
            self.gone(note)
            self.active(self.main)
        return titles

    def note_windows(self):
        """The shown windows that are neither the main window nor a dialog."""
        return [window for window in self.managed() if window != self.main
                and self.caption(window) not in ("Zimrel", "Confirmation", "Information")]

    def choose(self, menu_index):
        """Clicks the menu bar's title at that place (0: Bestand, 1: Notitie,
        2: Over) and, once its menu is open, chooses its one entry."""
        self.active(self.main)
        titles = wait_for("the menu bar's three titles",
                          lambda: (lambda t: t if len(t) == 3 else None)(self.menu_titles()),
                          self.process)
        wait_for("no menu open", lambda: not self.popups(), self.process)
        self.click_at(self.main, *titles[menu_index])
        wait_for(f"the menu of the menu bar's title {menu_index + 1} to open",
                 self.popups, self.process)
        self.keys("Down", "Return")

    def message(self, caption):
        """Waits for a dialog with that caption to be the active window."""
        window = self.window(caption)
        self.active(window)
        return window


# The walks. Each gets its program and the notes folder.

NOTES = {
    "Alfa.txt": b"a\r\n",
    "Boodschappen.txt": b"melk\r\n",
    "Ideeën.txt": "caf\u00e9\r\n".encode(),
    "Zon \U0001F31E.txt": b"zon\r\n",
    "Werk/plan.txt": b"plan\r\n",
}


# The list's order, as the Linux build lists the same notes: the reverse of the
# folder's enumeration (in name order on Windows), each folder's notes before
# its subfolders'; a title with a subfolder shows its backslash.
ORDER = ["Werk\\plan", "Zon \U0001F31E", "Ideeën", "Boodschappen", "Alfa"]

# The titles of the notes in the folder, in no order.
TITLES = {name[:-len(".txt")].replace("/", "\\") for name in NOTES}


def row_of(p, title):
    return p.list_rows(len(ORDER))[ORDER.index(title)]


def start_up(p, folder):
    p.screenshot("main window")
    expect("titles", p.titles_in_order(TITLES), ORDER)
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def save_new_note(p, title, text):
    """Nieuw, the text and the title typed, Opslaan, and Enter on the message."""
    p.choose(1)
    new = p.message("Nieuwe notitie")
    p.type(text)
    p.keys("shift+Tab")
    p.type(title)
    p.screenshot("new-note window")
    p.click_at(new, *NEW_NOTE_SAVE)
    saved = p.message("Zimrel")
    p.screenshot("saved message")
    p.keys("Return")
    p.gone(saved)
    p.gone(new)


def new_note(p, folder):
    save_new_note(p, "Eerste", "hallo")
    expect("note file", read(os.path.join(folder, "Eerste.txt")), b"hallo\r\n")
    p.list_rows(len(NOTES) + 1, "the new title in the list")
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def change_a_note(p, folder):
    p.click_at(p.main, 150, row_of(p, "Boodschappen"))
    note = p.window("Boodschappen")
    p.active(note)
    p.keys("ctrl+Home")
    p.type("kaas ")
    p.screenshot("note window")
    p.click_close_box(note)
    saved = p.message("Zimrel")
    p.keys("Return")
    p.gone(saved)
    p.gone(note)
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"kaas melk\r\n")
    # The main window's menu answers a click after the note window closed.
    p.active(p.main)
    p.choose(2)
    about_window = p.message("Over Zimrel")
    p.click_close_box(about_window)
    p.gone(about_window)
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def change_a_note_that_is_a_host_link(p, folder):
    # The note is a link on the host to a file outside the notes folder, which
    # Wine shows as a plain file: saved through it, the link stays a link and
    # its target holds the text.
    path = os.path.join(folder, "Boodschappen.txt")
    target = os.path.join(os.path.dirname(folder), "elders", "boodschappen.txt")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as file:
        file.write(b"melk\r\n")
    os.remove(path)
    os.symlink(os.path.join("..", "elders", "boodschappen.txt"), path)
    p.click_at(p.main, 150, row_of(p, "Boodschappen"))
    note = p.window("Boodschappen")
    p.active(note)
    p.keys("ctrl+Home")
    p.type("kaas ")
    p.click_close_box(note)
    saved = p.message("Zimrel")
    p.screenshot("saved through a host link")
    p.keys("Return")
    p.gone(saved)
    p.gone(note)
    expect("the link", os.readlink(path), os.path.join("..", "elders", "boodschappen.txt"))
    expect("its target", read(target), b"kaas melk\r\n")
    expect("the notes folder", sorted(os.listdir(folder)), sorted(
        {name.split("/")[0] for name in NOTES}))
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def delete_and_leave(p, folder):
    p.click_at(p.main, 150, row_of(p, "Alfa"))
    note = p.window("Alfa")
    p.active(note)
    p.click_at(note, *NOTE_DELETE)
    question = p.message("Information")
    p.screenshot("delete question")
    p.keys("alt+y")
    p.gone(question)
    p.gone(note)
    expect("Alfa.txt after the delete", os.path.exists(os.path.join(folder, "Alfa.txt")), False)
    p.list_rows(len(NOTES) - 1, "the list without the title")
    # The exit question: Cancel (Escape) changes nothing, Yes ends with 0.
    p.choose(0)
    question = p.message("Confirmation")
    p.screenshot("exit question")
    p.keys("Escape")
    p.gone(question)
    p.active(p.main)
    p.choose(0)
    p.message("Confirmation")
    p.keys("alt+y")
    expect("exit code", p.exit_code(), 0)


def error_report(p, folder):
    # The note is removed behind the program's back: the report of the failed
    # read, then Abort ends the program with 0.
    row = row_of(p, "Alfa")
    os.remove(os.path.join(folder, "Alfa.txt"))
    p.click_at(p.main, 150, row)
    p.message("Zimrel")
    p.screenshot("error report")
    # OK is the default and has the focus; Abort is the next button.
    p.keys("Tab", "space")
    expect("exit code", p.exit_code(), 0)


def enter_after_a_failed_save(p, folder):
    # The note cannot be saved (immutable on the host): Enter on every dialog
    # that follows the close box, Bestand > Afsluiten and the main window's
    # close box leaves the note window open; Escape on the last question, the
    # disk mended, and the close box saves the text it kept.
    path = os.path.join(folder, "Boodschappen.txt")
    p.click_at(p.main, 150, row_of(p, "Boodschappen"))
    note = p.window("Boodschappen")
    p.active(note)
    p.keys("ctrl+Home")
    p.type("kaas ")

    def enter_on(caption):
        dialog = p.message(caption)
        p.keys("Return")
        p.gone(dialog)

    def still_there():
        expect("the program running", p.process.poll(), None)
        expect("the note window shown", note in p.managed(), True)
        expect("note file", read(path), b"melk\r\n")

    subprocess.run(["chattr", "+i", path], check=True)
    try:
        p.click_close_box(note)
        enter_on("Zimrel")
        p.screenshot("question after a failed save")
        enter_on("Confirmation")
        still_there()

        p.click_title_bar(p.main)
        p.choose(0)
        enter_on("Confirmation")
        enter_on("Zimrel")
        enter_on("Confirmation")
        still_there()

        p.click_close_box(p.main)
        enter_on("Zimrel")
        enter_on("Confirmation")
        still_there()

        p.click_close_box(note)
        enter_on("Zimrel")
        question = p.message("Confirmation")
        p.keys("Escape")
        p.gone(question)
        still_there()
    finally:
        subprocess.run(["chattr", "-i", path], check=True)
    p.click_close_box(note)
    enter_on("Zimrel")
    p.gone(note)
    expect("note file", read(path), b"kaas melk\r\n")
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def new_note_over_a_taken_title(p, folder):
    # Nothing is asked; the note holds the new text, and the text it had is a
    # listed note of its own, byte for byte.
    save_new_note(p, "Boodschappen", "nieuw")
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"nieuw\r\n")
    expect_kept(folder, "Boodschappen", "vervangen", b"melk\r\n")
    p.list_rows(len(NOTES) + 1, "the kept text in the list")
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def about(p, folder):
    p.choose(2)
    about_window = p.message("Over Zimrel")
    p.screenshot("about window")
    p.click_close_box(about_window)
    p.gone(about_window)
    p.active(p.main)
    # The main window answers the menu again after the modal window closed.
    p.choose(1)
    new = p.message("Nieuwe notitie")
    p.click_close_box(new)
    p.gone(new)
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


# name, walk
WALKS = [
    ("start-up, the list's order", start_up),
    ("a new note", new_note),
    ("a note changed and closed", change_a_note),
    ("a note that is a link on the host, changed and closed", change_a_note_that_is_a_host_link),
    ("delete, then the exit question", delete_and_leave),
    ("a note removed behind the program's back", error_report),
    ("the about window, then the menu again", about),
    ("Enter on every dialog after a failed save", enter_after_a_failed_save),
    ("a new note over a taken title", new_note_over_a_taken_title),
]


def notes_folder(prefix):
    """The notes folder under the prefix's %LOCALAPPDATA%, filled anew."""
    local = os.path.join(prefix, "drive_c", "users", getpass.getuser(), "AppData", "Local")
    if not os.path.isdir(local):
        raise WalkFailed(f"no %LOCALAPPDATA% in the Wine prefix: {local}")
    folder = os.path.join(local, "Zimrel")
    shutil.rmtree(folder, ignore_errors=True)
    for name, data in NOTES.items():
        os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
        with open(os.path.join(folder, name), "wb") as file:
            file.write(data)
    return folder


def start_wine():
    """One Wine server for all walks, started on this X server (otherwise every
    start of the program starts one, with Wine's services); its streams are
    detached so that it holds no pipe of the caller's open."""
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-k"], check=False, **quiet)
    subprocess.run(["wineserver", "-w"], check=False, timeout=walking.TIMEOUT, **quiet)
    subprocess.run(["wineserver", "-p"], check=False, **quiet)
    subprocess.run(["wineboot"], check=False, timeout=300, **quiet)


def stop_wine():
    subprocess.run(["wineserver", "-k"], check=False, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    program_path = os.path.abspath(sys.argv[1])
    output = os.path.abspath(sys.argv[2])
    only = sys.argv[3:]
    prefix = os.environ["WINEPREFIX"]
    os.makedirs(output, exist_ok=True)
    manager = start_window_manager()
    start_wine()
    failed = []
    try:
        for name, walk in WALKS:
            if only and name not in only:
                continue
            program = None
            try:
                folder = notes_folder(prefix)
                program = Program(program_path, prefix, output, name)
                program.attach()
                walk(program, folder)
                print(f"ok   {name}")
            except Exception as error:  # noqa: BLE001 - every walk is reported
                failed.append(name)
                detail = (str(error) if isinstance(error, WalkFailed)
                          else traceback.format_exc())
                if program:
                    program.screenshot("failed")
                print(f"FAIL {name}: {detail}")
            finally:
                if program:
                    program.stop()
            sys.stdout.flush()
    finally:
        stop_wine()
        manager.terminate()
        manager.wait()
    print(f"Screenshots of the windows: {output}")
    if failed:
        sys.exit(f"{len(failed)} of the walks failed: {', '.join(failed)}")


if __name__ == "__main__":
    main()
