"""End-to-end walks through the real program, as a user makes them (see smoke.sh).

smoke.py PROGRAM: starts a window manager on the X server that smoke.sh made,
then runs every walk of WALKS with a fresh program instance in a fresh home
folder of its own (in a session of a session manager of its own, or in a
terminal of its own, where the walk asks for one). A walk acts only through real key and mouse events (XTest,
through xdotool) and the window manager (close boxes), and reads the program's
state through the accessibility bus and the X server. Nothing waits a fixed
time: every wait polls for a state, with a generous bound for a loaded machine.
A walk that fails is reported and its program killed; the next walk starts
from scratch all the same. Exits 1 when any walk failed.
"""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import traceback

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
from Xlib import X, Xatom, display  # noqa: E402
from Xlib.protocol import event  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from walking import (TIMEOUT, WalkFailed, WindowsOfProgram, expect, expect_kept,  # noqa: E402
                     read, start_window_manager, wait_for, xdotool)

SAVED = "De notitie is opgeslagen!"
SAVE_FAILED = "Er is iets misgegaan bij het opslaan van de notitie. Probeer het opnieuw"
CLOSE_ANYWAY = ("De notitie kon niet worden opgeslagen. Wilt u het venster toch sluiten? "
                "Uw wijzigingen gaan dan verloren.")
EXIT_QUESTION = "Weet u zeker dat u Zimrel wilt afsluiten?"


def end_anyway(title):
    return (f'De notitie "{title}" kon niet worden opgeslagen. Wilt u Zimrel toch afsluiten? '
            "Uw wijzigingen gaan dan verloren.")


def find_all(accessible, test, found=None):
    found = [] if found is None else found
    if accessible is None:
        return found
    try:
        if test(accessible):
            found.append(accessible)
        children = [accessible.get_child_at_index(i)
                    for i in range(accessible.get_child_count())]
    except GLib.Error:
        return found  # gone while we looked
    for child in children:
        find_all(child, test, found)
    return found


def find(accessible, test):
    found = find_all(accessible, test)
    return found[0] if found else None


def text_of(accessible):
    return Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))


def showing(accessible):
    return accessible.get_state_set().contains(Atspi.StateType.SHOWING)


class Program(WindowsOfProgram):
    """One instance of the program in a home folder of its own, with the
    environment a new user has: no XDG variables and no "localappdata" unless
    the walk sets one."""

    def __init__(self, path, root, environment, session=None, terminal=False):
        self.root = root
        self.home = os.path.join(root, "home")
        os.makedirs(self.home)
        env = {name: value for name, value in os.environ.items()
               if not name.startswith("XDG_") and name.lower() != "localappdata"
               and name != "SESSION_MANAGER"}
        env["HOME"] = self.home
        env.update(environment)
        self.session = session
        if session:
            env["SESSION_MANAGER"] = session.address
        self.errors = open(os.path.join(root, "stderr"), "w+")
        # In a terminal of its own, as a shell in it starts a program: the
        # terminal's foreground, which its Ctrl+C interrupts.
        self.terminal = None
        command, stdin = [path], subprocess.DEVNULL
        if terminal:
            self.terminal, stdin = os.openpty()
            command = ["setsid", "--ctty", path]
        self.process = subprocess.Popen(command, env=env, stderr=self.errors,
                                        stdout=subprocess.DEVNULL, stdin=stdin)
        if terminal:
            os.close(stdin)
        self.x = display.Display()
        self.output = ""
        self.main = None
        self.app = None
        # Qt gives the accessibility bus its places in its own, unscaled pixels.
        self.scale = float(environment.get("QT_SCALE_FACTOR", "1"))

    def attach(self):
        """Waits for the main window and for the program on the accessibility bus."""
        self.main = self.window("Zimrel")
        self.app = wait_for("the program on the accessibility bus", self._application,
                            self.process)

    def _application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                continue
        return None

    def stop(self):
        """Ends the program if it still runs; gives what it wrote to stderr."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.terminal is not None:
            os.close(self.terminal)
            self.terminal = None
        if not self.errors.closed:
            self.x.close()
            self.errors.seek(0)
            self.output = self.errors.read()
            self.errors.close()
        return self.output

    # Windows, as the X server and the window manager see them.

    def close_request(self, window):
        """WM_DELETE_WINDOW, as a window manager or a task bar sends it."""
        client = self.x.create_resource_object("window", window)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        message = event.ClientMessage(window=client, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        client.send_event(message, event_mask=X.NoEventMask)
        self.x.flush()

    # Controls, as a screen reader sees them.

    def control(self, what, test):
        return wait_for(what, lambda: next(
            (a for a in find_all(self.app, test) if showing(a)), None), self.process)

    def hover(self, accessible):
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        x = round((extents.x + extents.width / 2) * self.scale)
        y = round((extents.y + extents.height / 2) * self.scale)
        xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, accessible):
        self.hover(accessible)
        xdotool("click", "1")

    def click_named(self, role, name):
        self.click(self.control(f"{name!r}", lambda a: a.get_role() == role
                                and a.get_name() == name))

    def choose(self, menu, entry):
        """Opens the menu bar's `menu` and clicks its `entry`."""
        def item(parent_role, name):
            return self.control(f"the menu entry {name!r}", lambda a: a.get_name() == name
                                and a.get_role() == Atspi.Role.MENU_ITEM
                                and a.get_parent().get_role() == parent_role)
        self.click(item(Atspi.Role.MENU_BAR, menu))
        self.click(item(Atspi.Role.POPUP_MENU, entry))

    def titles(self):
        box = self.control("the note list", lambda a: a.get_name() == "Notities"
                           and a.get_role() in (Atspi.Role.LIST, Atspi.Role.LIST_BOX))
        return [box.get_child_at_index(i) for i in range(box.get_child_count())]

    def pick(self, title):
        item = wait_for(f"the title {title!r}", lambda: next(
            (a for a in self.titles() if a.get_name() == title), None), self.process)
        self.click(item)

    def text_area(self, window_title, containing=""):
        """The text area of the window; waits until its text holds `containing`."""
        frame = self.control(f"the window {window_title!r}",
                             lambda a: a.get_role() in (Atspi.Role.FRAME, Atspi.Role.DIALOG)
                             and a.get_name() == window_title)
        area = wait_for("its text area", lambda: find(
            frame, lambda a: a.get_role() == Atspi.Role.TEXT
            and a.get_state_set().contains(Atspi.StateType.MULTI_LINE)), self.process)
        wait_for(f"{containing!r} in the text area",
                 lambda: containing in text_of(area), self.process)
        return area

    def message(self, text):
        """Waits for the message (or question) with that text."""
        return self.control(f"the message {text!r}", lambda a: a.get_role() in (
            Atspi.Role.DIALOG, Atspi.Role.ALERT, Atspi.Role.FRAME, Atspi.Role.WINDOW)
            and find(a, lambda b: b.get_role() == Atspi.Role.LABEL and b.get_name() == text))

    def answer_message(self, text, button="OK"):
        """Waits for the message with that text and presses its button."""
        box = self.message(text)
        self.click(find(box, lambda a: a.get_role() == Atspi.Role.PUSH_BUTTON
                        and a.get_name() == button))

    def enter_on(self, caption, text):
        """Waits for the message with that caption and text to have the focus,
        presses Enter, and waits for it to go."""
        self.message(text)
        box = self.window(caption)
        self.active(box)
        self.keys("Return")
        self.gone(box)

    def title_bar_on_screen(self, window):
        """Whether the frame's top left corner, and so its title bar, lies on
        the screen."""
        left, _, top, _ = wait_for(
            f"the window manager's frame around {self.described(window)}",
            lambda: self._property(window, "_NET_FRAME_EXTENTS", Xatom.CARDINAL), self.process)
        origin = self.x.create_resource_object("window", window).translate_coords(
            self.x.screen().root, 0, 0)
        return -origin.x - left >= 0 and -origin.y - top >= 0


class SessionManager:
    """A session manager of its own (zimrel_session_manager) that the program
    joins through SESSION_MANAGER, and whose log-out a walk asks for."""

    def __init__(self, path, root):
        address = os.path.join(root, "session-manager")
        self.said = open(os.path.join(root, "session-manager.out"), "w+")
        self.process = subprocess.Popen([path, address], stdin=subprocess.PIPE,
                                        stdout=self.said, text=True)
        self.address = wait_for("the session manager's address",
                                lambda: os.path.exists(address) and read(address).decode(),
                                self.process)

    def lines(self):
        self.said.seek(0)
        return self.said.read().splitlines()

    def wait_for(self, line, program):
        wait_for(f"the session manager to say {line!r}", lambda: line in self.lines(), program,
                 seen=lambda: f"it said {self.lines()!r}")

    def log_out(self, style="none"):
        """Ends the session as a log-out does; `style` says who may speak to
        the user meanwhile ("none": nobody may)."""
        self.process.stdin.write(f"shutdown {style}\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.process.stdin.close()
        self.said.close()


class LinkTo:
    """A note that is a symbolic link to a file beside the notes folder's parent."""

    def __init__(self, target, data):
        self.target, self.data = target, data


def notes_in(root, files):
    """A notes folder under "localappdata" with these files."""
    folder = os.path.join(root, "lokaal", "Zimrel")
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(data, LinkTo):
            target = os.path.join(root, data.target)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with open(target, "wb") as file:
                file.write(data.data)
            os.symlink(target, path)
            continue
        with open(path, "wb") as file:
            file.write(data)
    return {"localappdata": os.path.join(root, "lokaal")}, folder


# The walks. Each gets its program, started in the environment its `notes`
# gave, and the notes folder.

def start_up(p, folder):
    # The list as a screen reader reads it, the window class and the menu bar;
    # the window manager's close request ends the program with 0.
    expect("titles", sorted(a.get_name() for a in p.titles()),
           ["Alfa", "Boodschappen", "Werk\\plan"])
    expect("window class", p.x.create_resource_object("window", p.main).get_wm_class(),
           ("zimrel", "Zimrel"))
    bar = p.control("the menu bar", lambda a: a.get_role() == Atspi.Role.MENU_BAR)
    expect("menu bar", [bar.get_child_at_index(i).get_name()
                        for i in range(bar.get_child_count())], ["Bestand", "Notitie", "Over"])
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def close_and_expect_saved(p, note, path, content):
    """Closes `note` with its close box, dismisses the saved message, and checks
    the note file's bytes."""
    p.click_close_box(note)
    p.answer_message(SAVED)
    p.gone(note)
    expect("note file", read(path), content)


def click_and_type(p, folder):
    # What is typed right after the click goes into the note, Space included.
    p.pick("Boodschappen")
    note = p.window("Boodschappen")
    p.active(note)
    p.type("kaas ")
    p.text_area("Boodschappen", "kaas melk")
    close_and_expect_saved(p, note, os.path.join(folder, "Boodschappen.txt"), b"kaas melk\r\n")
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def shift_enter(p, folder):
    # Shift+Enter is a line break like Enter: CR LF in the file.
    p.pick("Alfa")
    note = p.window("Alfa")
    p.active(note)
    p.keys("End", "shift+Return")
    p.type("b")
    p.text_area("Alfa", "b")
    close_and_expect_saved(p, note, os.path.join(folder, "Alfa.txt"), b"a\r\nb\r\n")
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def save_new_note(p, title, text):
    """Nieuw, the text and the title typed, Opslaan, and OK on the message."""
    p.choose("Notitie", "Nieuw")
    new = p.window("Nieuwe notitie")
    p.active(new)
    p.type(text)
    p.keys("shift+Tab")
    p.type(title)
    p.click_named(Atspi.Role.PUSH_BUTTON, "Opslaan")
    p.answer_message(SAVED)
    p.gone(new)


def first_run(p, folder):
    # A new account: no ~/.local/share yet. The first note is saved there.
    expect("titles", p.titles(), [])
    save_new_note(p, "Eerste", "hallo")
    data = os.path.join(p.home, ".local", "share")
    expect("note file", read(os.path.join(data, "Zimrel", "Eerste.txt")), b"hallo\r\n")
    for made in (os.path.join(p.home, ".local"), data):
        expect(f"mode of {made}", stat.S_IMODE(os.stat(made).st_mode), 0o700)
    wait_for("the new title in the list",
             lambda: [a.get_name() for a in p.titles()] == ["Eerste"], p.process)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def close_main_under_about(p, folder):
    # The main window's close box while the modal about window is open.
    p.choose("Over", "Over")
    about = p.window("Over Zimrel")
    p.active(about)
    p.click_close_box(p.main)
    expect("exit code", p.exit_code(), 0)


def close_main_under_new_note(p, folder):
    # The same with the new-note window, by the close request a task bar sends.
    p.choose("Notitie", "Nieuw")
    p.active(p.window("Nieuwe notitie"))
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def sigterm(p, folder):
    # Ended by the system with a changed note open: saved, no message, exit 0.
    p.pick("Boodschappen")
    p.active(p.window("Boodschappen"))
    p.type("brood ")
    p.text_area("Boodschappen", "brood melk")
    p.process.send_signal(signal.SIGTERM)
    expect("exit code", p.exit_code(), 0)
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"brood melk\r\n")


def other_program_writes(p, folder):
    # Another program writes the open note meanwhile, putting new files in its
    # place and writing into it: the window's text is saved as the note, the
    # other program's last text is kept beside it and listed, nothing is asked.
    path = os.path.join(folder, "Boodschappen.txt")
    p.pick("Boodschappen")
    note = p.window("Boodschappen")
    p.active(note)
    writer = subprocess.Popen(
        ["sh", "-c", 'for i in $(seq 1 20); do printf "telefoon %s\\n" $i >"$1.nieuw" && '
         'mv "$1.nieuw" "$1"; printf "laptop %s\\n" $i >"$1"; sleep 0.05; done', "sh", path])
    p.type("brood ")
    p.text_area("Boodschappen", "brood melk")
    expect("writer's exit code", writer.wait(timeout=TIMEOUT), 0)
    close_and_expect_saved(p, note, path, b"brood melk\r\n")
    kept = expect_kept(folder, "Boodschappen", "conflict", b"laptop 20\n")
    wait_for("the kept version in the list",
             lambda: kept[:-len(".txt")] in [a.get_name() for a in p.titles()], p.process)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def other_program_writes_through_a_link(p, folder):
    # A note that is a link to a file outside the notes folder, written by
    # another program while it is open: the link stays, its target gets the
    # window's text, and the other program's text is kept in the notes folder,
    # listed; nothing new lies beside the target.
    link = os.path.join(folder, "Gedeeld.txt")
    target = os.readlink(link)
    p.pick("Gedeeld")
    note = p.window("Gedeeld")
    p.active(note)
    with open(target, "r+b") as file:
        file.write(b"van de laptop\n")
        file.truncate()
    p.type("mijn ")
    p.text_area("Gedeeld", "mijn gedeeld")
    close_and_expect_saved(p, note, target, b"mijn gedeeld\r\n")
    expect("the note is a link", os.path.islink(link), True)
    kept = expect_kept(folder, "Gedeeld", "conflict", b"van de laptop\n")
    expect("beside the target", sorted(os.listdir(os.path.dirname(target))), ["gedeeld.txt"])
    wait_for("the kept version in the list",
             lambda: kept[:-len(".txt")] in [a.get_name() for a in p.titles()], p.process)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def enter_after_a_failed_save(p, folder):
    # The note cannot be saved (immutable): Enter on every dialog that follows
    # the close box, Bestand > Afsluiten and the main window's close box leaves
    # the window open with its text. Cancel, then the disk mended, and the close
    # box saves it.
    path = os.path.join(folder, "Boodschappen.txt")
    p.pick("Boodschappen")
    note = p.window("Boodschappen")
    p.active(note)
    p.type("kaas ")
    p.text_area("Boodschappen", "kaas melk")
    subprocess.run(["chattr", "+i", path], check=True)
    try:
        def still_there():
            expect("the program running", p.process.poll(), None)
            expect("the note window shown", note in p.managed(), True)
            p.text_area("Boodschappen", "kaas melk")
            expect("note file", read(path), b"melk\r\n")

        p.click_close_box(note)
        p.enter_on("Zimrel", SAVE_FAILED)
        p.enter_on("Confirmation", CLOSE_ANYWAY)
        still_there()

        p.choose("Bestand", "Afsluiten")
        p.enter_on("Confirmation", EXIT_QUESTION)
        p.enter_on("Zimrel", SAVE_FAILED)
        p.enter_on("Confirmation", end_anyway("Boodschappen"))
        still_there()

        p.click_close_box(p.main)
        p.enter_on("Zimrel", SAVE_FAILED)
        p.enter_on("Confirmation", end_anyway("Boodschappen"))
        still_there()

        p.click_close_box(note)
        p.enter_on("Zimrel", SAVE_FAILED)
        p.answer_message(CLOSE_ANYWAY, "Cancel")
        still_there()
    finally:
        subprocess.run(["chattr", "-i", path], check=True)
    close_and_expect_saved(p, note, path, b"kaas melk\r\n")
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def new_note_over_a_taken_title(p, folder):
    # Nothing is asked; the note holds the new text, and the text it had is a
    # listed note of its own, byte for byte.
    save_new_note(p, "Boodschappen", "nieuw")
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"nieuw\r\n")
    kept = expect_kept(folder, "Boodschappen", "vervangen", b"melk\r\n")
    wait_for("the list with the title once and the kept text",
             lambda: sorted(a.get_name() for a in p.titles())
             == sorted(["Alfa", "Boodschappen", kept[:-len(".txt")], "Werk\\plan"]),
             p.process)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def large_scale(p, folder):
    # At twice the size on a screen 1024 pixels high (as 1.5 times on one of
    # 768) the main window is higher than the screen: every window starts with
    # its title bar on the screen all the same.
    expect("the main window's title bar on the screen", p.title_bar_on_screen(p.main), True)
    for menu, entry, caption in (("Notitie", "Nieuw", "Nieuwe notitie"),
                                 ("Over", "Over", "Over Zimrel")):
        p.choose(menu, entry)
        window = p.window(caption)
        p.active(window)
        expect(f"the title bar of {caption!r} on the screen", p.title_bar_on_screen(window),
               True)
        p.click_close_box(window)
        p.gone(window)
    p.pick("Boodschappen")
    note = p.window("Boodschappen")
    expect("the note window's title bar on the screen", p.title_bar_on_screen(note), True)
    p.click_close_box(note)
    p.gone(note)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def cut_title_tip(p, folder):
    # A title too long for the list shows whole as the tip of its row, as a
    # screen reader reads it too.
    title = "Boodschappen (conflict 2026-12-15 18.30.05) voor het weekend"
    item = wait_for(f"the title {title!r}", lambda: next(
        (a for a in p.titles() if a.get_name() == title), None), p.process)
    # Qt shows tips in the active window only.
    p.active(p.main)
    # The row is as wide as the longest title: the list shows its start.
    extents = item.get_extents(Atspi.CoordType.SCREEN)
    xdotool("mousemove", "--sync", str(extents.x + 40), str(extents.y + extents.height // 2))
    p.control("the tip with the whole title", lambda a: a.get_role() == Atspi.Role.TOOL_TIP
              and a.get_name() == title)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


def ended_by(p, what, end):
    """Ends the program by `end` and gives the seconds it took to end; its exit
    code must be 0."""
    started = time.monotonic()
    end()
    expect(f"exit code after {what}", p.exit_code(), 0)
    seconds = time.monotonic() - started
    print(f"     ended {seconds:.2f} s after {what}")
    return seconds


def log_out(p, what):
    """The session's log-out with nobody to answer, after the program joined."""
    p.session.wait_for("registered", p.process)
    ended_by(p, f"the log-out with {what}", p.session.log_out)
    expect("the session manager's account", p.session.lines(),
           ["registered", "saved", "die", "gone"])


def log_out_with_a_changed_note(p, folder):
    # Whichever window Qt would ask first, the note window or the main window,
    # the program ends: the changed text saved, the session not held.
    p.pick("Boodschappen")
    p.active(p.window("Boodschappen"))
    p.type("brood ")
    p.text_area("Boodschappen", "brood melk")
    log_out(p, "a changed note open")
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"brood melk\r\n")


def log_out_with_a_new_note(p, folder):
    # A new note being written is saved as "Opslaan" saves it.
    p.choose("Notitie", "Nieuw")
    p.active(p.window("Nieuwe notitie"))
    p.type("hallo")
    p.text_area("Nieuwe notitie", "hallo")
    p.keys("shift+Tab")
    p.type("Eerste")
    wait_for("the title typed", lambda: p.control(
        "the title field", lambda a: a.get_role() == Atspi.Role.TEXT and a.get_name() == "Titel")
        and text_of(p.control("the title field", lambda a: a.get_role() == Atspi.Role.TEXT
                              and a.get_name() == "Titel")) == "Eerste", p.process)
    log_out(p, "a new note being written")
    expect("note file", read(os.path.join(folder, "Eerste.txt")), b"hallo\r\n")


def log_out_under_the_about_window(p, folder):
    p.choose("Over", "Over")
    p.active(p.window("Over Zimrel"))
    log_out(p, "the about window open")


def ctrl_c_in_the_terminal(p, folder):
    # Ctrl+C in the terminal the program was started from keeps the changed
    # text as SIGTERM does, and the program ends with 0.
    p.pick("Boodschappen")
    p.active(p.window("Boodschappen"))
    p.type("brood ")
    p.text_area("Boodschappen", "brood melk")
    ended_by(p, "Ctrl+C", lambda: os.write(p.terminal, b"\x03"))
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"brood melk\r\n")


def sigterm_during_a_drag(p, folder):
    # The note's text dragged, the mouse button held down, when SIGTERM comes:
    # the drag is cancelled, the text saved, the program ends at once.
    p.pick("Boodschappen")
    p.active(p.window("Boodschappen"))
    p.type("brood ")
    area = p.text_area("Boodschappen", "brood melk")
    p.keys("ctrl+a")
    first = Atspi.Text.get_character_extents(area, 1, Atspi.CoordType.SCREEN)
    xdotool("mousemove", "--sync", str(first.x + first.width // 2),
            str(first.y + first.height // 2), "mousedown", "1")
    dragging = p.x.intern_atom("XdndSelection")
    try:
        for step in range(1, 40):
            xdotool("mousemove_relative", "--sync", "5", "5")
            if p.x.get_selection_owner(dragging) != X.NONE:
                break
        wait_for("the drag to start", lambda: p.x.get_selection_owner(dragging) != X.NONE,
                 p.process)
        ended_by(p, "SIGTERM in the drag", lambda: p.process.send_signal(signal.SIGTERM))
    finally:
        xdotool("mouseup", "1")
    expect("note file", read(os.path.join(folder, "Boodschappen.txt")), b"brood melk\r\n")


def pointer(p):
    """The pointer the X server shows: its size and pixels."""
    image = p.x.xfixes_get_cursor_image(p.x.screen().root)
    return image.width, image.height, tuple(image.cursor_image)


# How long the pointer stays the same before it counts as settled: the program
# sets a control's own pointer a moment after the move.
SETTLED = 0.25


def pointer_over(p, accessible):
    """The pointer over the middle of that control, once it is settled: the
    same image for SETTLED seconds on end."""
    p.hover(accessible)
    last = {"image": None, "since": 0.0}

    def settled():
        image, now = pointer(p), time.monotonic()
        if image != last["image"]:
            last.update(image=image, since=now)
            return None
        return image if now - last["since"] >= SETTLED else None
    return wait_for("the pointer to settle", settled, p.process)


def busy_pointer_while_a_heavy_note_opens(p, folder):
    # A note of a million short lines takes seconds to open: meanwhile the
    # pointer shows that the program is busy, over every window of it, and
    # afterwards each control shows its own again.
    p.x.xfixes_query_version()
    item = wait_for("the title 'Lang'", lambda: next(
        (a for a in p.titles() if a.get_name() == "Lang"), None), p.process)
    arrow = pointer_over(p, item)
    p.click(item)
    seen = set()
    while "Lang" not in [p.caption(window) for window in p.managed()]:
        expect("the program running", p.process.poll(), None)
        seen.add(pointer(p))
    list_again = pointer_over(p, item)
    area = p.control("the note's text area", lambda a: a.get_role() == Atspi.Role.TEXT
                     and a.get_state_set().contains(Atspi.StateType.MULTI_LINE))
    text = pointer_over(p, area)
    # The busy pointer of a cursor theme may be animated: one image per frame.
    busy = seen - {arrow, text}
    expect("a pointer other than the list's and the text's while the note opened",
           len(busy) > 0, True)
    expect("the list's pointer after", list_again, arrow)
    expect("the text's pointer is not the busy one", text in busy, False)
    p.close_request(p.main)
    expect("exit code", p.exit_code(), 0)


NOTES = {"Alfa.txt": b"a\r\n", "Boodschappen.txt": b"melk\r\n", "Werk/plan.txt": b"plan\r\n"}

# name, walk, files in a notes folder under "localappdata" (None: no variable at
# all), and what else the program runs in, each where given: further environment
# variables (a dict), a session of the session manager ("session"), a terminal
# of its own ("terminal")
WALKS = [
    ("start-up and close", start_up, NOTES),
    ("click a title and type at once", click_and_type, NOTES),
    ("Shift+Enter, close box", shift_enter, NOTES),
    ("first run without a data folder", first_run, None),
    ("main window closed under the about window", close_main_under_about, NOTES),
    ("main window closed under the new-note window", close_main_under_new_note, NOTES),
    ("SIGTERM with a changed note", sigterm, NOTES),
    ("another program writes the open note", other_program_writes, NOTES),
    ("another program writes a note that is a link", other_program_writes_through_a_link,
     {**NOTES, "Gedeeld.txt": LinkTo("elders/gedeeld.txt", b"gedeeld\r\n")}),
    ("busy pointer while a heavy note opens", busy_pointer_while_a_heavy_note_opens,
     {"Lang.txt": b"een korte regel van een logboek\n" * 1_000_000}),
    ("Enter on every dialog after a failed save", enter_after_a_failed_save, NOTES),
    ("a new note over a taken title", new_note_over_a_taken_title, NOTES),
    ("a cut title's tip", cut_title_tip,
     {"Boodschappen (conflict 2026-12-15 18.30.05) voor het weekend.txt": b"x\r\n",
      "Kort.txt": b"k\r\n"}),
    ("every window on the screen at twice the size", large_scale, NOTES,
     {"QT_SCALE_FACTOR": "2"}),
    ("log-out with a changed note", log_out_with_a_changed_note, NOTES, "session"),
    ("log-out with a new note being written", log_out_with_a_new_note, NOTES, "session"),
    ("log-out under the about window", log_out_under_the_about_window, NOTES, "session"),
    ("Ctrl+C in the terminal", ctrl_c_in_the_terminal, NOTES, "terminal"),
    ("SIGTERM during a drag", sigterm_during_a_drag, NOTES),
]


def session_manager_path(program_path):
    """The session manager that the build made beside the walks' program."""
    return os.environ.get("ZIMREL_SESSION_MANAGER") or os.path.join(
        os.path.dirname(program_path), "tests", "app", "zimrel_session_manager")


def main():
    program_path = os.path.abspath(sys.argv[1])
    only = sys.argv[2:]
    manager = start_window_manager()
    failed = []
    try:
        for name, walk, files, *more in WALKS:
            if only and name not in only:
                continue
            root = tempfile.mkdtemp(prefix="zimrel-walk-")
            program = None
            session = None
            try:
                environment, folder = notes_in(root, files) if files is not None else ({}, None)
                environment.update(next((m for m in more if isinstance(m, dict)), {}))
                if "session" in more:
                    session = SessionManager(session_manager_path(program_path), root)
                program = Program(program_path, root, environment, session=session,
                                  terminal="terminal" in more)
                program.attach()
                walk(program, folder)
                print(f"ok   {name}")
            except Exception as error:  # noqa: BLE001 - every walk is reported
                failed.append(name)
                detail = (str(error) if isinstance(error, WalkFailed)
                          else traceback.format_exc())
                errors = program.stop() if program else ""
                print(f"FAIL {name}: {detail}\n--- program's stderr ---\n{errors}")
            finally:
                if program:
                    program.stop()
                if session:
                    session.stop()
                shutil.rmtree(root, ignore_errors=True)
            sys.stdout.flush()
    finally:
        manager.terminate()
        manager.wait()
    if failed:
        sys.exit(f"{len(failed)} of the walks failed: {', '.join(failed)}")


if __name__ == "__main__":
    main()
