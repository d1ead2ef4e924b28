#!/usr/bin/env python3
"""The Windows build at a console, as a person sees it: the program under
wine in tmux, typed into with send-keys, the screen read with capture-pane.
Wine's console there makes key events of the bytes tmux sends, which the
program reads as a Windows console gives them.

    usage: windows_console_test.py path/to/wine path/to/intset.exe

What wine's console at a Unix terminal cannot do, and is left out: Home and
End arrive as keys of no code; a change of the window's size is not
reported; Ctrl-C is the terminal's SIGINT, which wine makes a Ctrl-C event
(the program takes it for the key: at once while a line is edited, else as
the next line's first), and which comes ahead of the keys typed before it
that wine's console still holds; Ctrl-Z and
Ctrl-\\ are the terminal's SIGTSTP and SIGQUIT, so the terminal's suspend
character is undefined for the program, as a Windows console has none.
"""
import os
import shlex
import sys
import tempfile
import time
import unittest

from tmux_session import TmuxSession, require_tmux

WINE = None
BIN = None
EMPTY = "()-()-()-()-()-()-()"


class Console(TmuxSession):
    """One tmux session of 80 by 24 running the program under wine in sh."""

    def __init__(self, history=None):
        # Wine may take a while to start the program, with nothing shown.
        super().__init__("wine", quiet=20.0)
        # No history file unless one is named: each test starts with none.
        named = f"INTSET_HISTORY={shlex.quote(history or '')} "
        self.command = (f"clear; stty susp undef; LC_ALL=C.UTF-8 WINEDEBUG=-all {named}"
                        f"{shlex.quote(WINE)} {shlex.quote(BIN)}; echo status=$?")
        self.start()

    def start(self):
        """Runs the program, on a clear screen."""
        self.tmux("send-keys", "-l", self.command)
        self.tmux("send-keys", "Enter")
        self.wait_for("the first prompt", lambda screen: screen.startswith("set>"))

    def keys(self, *keys):
        """Sends `keys` in order: the console keeps them for the program in
        that order, so none needs waiting for, but Ctrl-C (see interrupt)."""
        for key in keys:
            named = key in ("Enter", "Left", "Right", "Up", "Down", "Tab", "BSpace", "Delete") \
                or key.startswith(("C-", "M-"))
            self.tmux("send-keys", *([key] if named else ["-l", key]))

    def interrupt(self, shown, back=0):
        """Ctrl-C, once the screen ends with `shown`, the line as the editor
        drew it, and the cursor is `back` columns before its end: the editor
        reads keys then, so that the Ctrl-C does not overtake the keys
        typed before it."""
        def ready(screen):
            rows = screen.rstrip("\n").split("\n")
            return screen.rstrip("\n").endswith(shown) \
                and self.cursor() == (len(rows[-1]) - back, len(rows) - 1)
        self.wait_for(shown, ready)
        self.tmux("send-keys", "C-c")
        self.wait_text(shown + "^C\n")


class AtAWindowsConsole(unittest.TestCase):
    def setUp(self):
        self.console = Console()

    def tearDown(self):
        self.console.close()

    def ended(self, status, before):
        """Waits for the end of the program, `before` on the screen ahead of it."""
        self.console.wait_text(f"{before}\nstatus={status}\n")

    def test_moves_and_edits_are_stored_as_typed(self):
        c = self.console
        c.keys("add 44", "Left", "9", "Enter", "show", "Enter")
        c.wait_text("set> add 494\nset> show\n()-()-(494)-()-()-()-()\nset>")
        c.keys("sear 494", "C-e", "C-a", "Right", "Right", "Right", "Right", "ch", "Enter")
        c.wait_text("set> search 494\ntrue\nset>")
        c.keys("add 1 2 3", "C-w", "BSpace", "BSpace", "C-k", "Enter", "C-u", "show", "Enter")
        c.wait_text("()-(1)-(494)-()-()-()-()")

    def test_word_moves_kills_yank_and_undo(self):
        c = self.console
        # Ctrl-Left and Alt-B back a word, Alt-F and Alt-Right on.
        c.keys("add 12 34", "C-Left", "M-b", "x", "M-f", "M-Right", "y")
        c.wait_text("set> add x12 34y")
        c.keys("Enter")
        c.wait_text("set> add x12 34y\nError! Please enter only a number after 'add'.\n")
        # Alt-D and Alt-Backspace kill words, Ctrl-Y yanks the last kill,
        # Ctrl-_ undoes.
        c.keys("search 5", "C-a", "M-d", "C-y", "C-e", "M-BSpace", "C-_", "Enter")
        c.wait_text("set> search 5\nfalse\nset>")
        c.keys("add 55", "Left", "Delete", "C-w", "C-_", "Enter", "show", "Enter")
        c.wait_text("set> add 5\nset> show\n()-()-()-()-(5)-()-()\nset>")

    def test_up_down_and_ctrl_r_recall_earlier_lines(self):
        c = self.console
        c.keys("add 5", "Enter", "search 5", "Enter", "Up", "Enter")
        c.wait_text("set> search 5\ntrue\nset> search 5\ntrue\nset>")
        c.keys("Up", "Up", "Up", "Up", "Down", "Up", "Enter")
        c.wait_text("set> add 5\nWARNING: duplicate input: 5\nset>")
        c.keys("C-r", "add")
        c.wait_text("(reverse-i-search)`add': add 5")
        c.keys("Enter")
        c.wait_text("set> add 5\nWARNING: duplicate input: 5\nset> add 5\nWARNING: duplicate input: 5\nset>")

    def test_tab_completes_command_words_and_stored_values(self):
        c = self.console
        c.keys("a", "Tab", "1234", "Enter", "a", "Tab", "1299", "Enter")
        c.keys("d", "Tab", "12", "Tab")
        c.wait_text("set> delete 12\n1234         1299\nset> delete 12")
        c.keys("3", "Tab", "Enter", "sh", "Tab", "Enter")
        c.wait_text("set> delete 1234\nset> show\n()-()-(1299)-()-()-()-()\nset>")

    def test_characters_beyond_ascii_and_the_bmp_reach_the_reader(self):
        c = self.console
        c.keys("add é", "Enter")
        c.wait_text("set> add é\nError! Please enter only a number after 'add'.\nset> set>")
        # One character in two UTF-16 halves, taken back by one Backspace.
        c.keys("add 1😀", "BSpace", "Enter", "show", "Enter")
        c.wait_text("set> show\n()-(1)-()-()-()-()-()\nset>")

    def test_ctrl_c_takes_back_the_command_and_keeps_the_set(self):
        c = self.console
        c.keys("add 7", "Enter", "add 55 fo", "Left", "Left")
        c.interrupt("set> add 55 fo", back=2)
        c.keys("search", "Enter", "5")
        c.interrupt("set> search\n5")
        c.keys("show", "Enter")
        c.wait_text("set> search\n5^C\nset> show\n(7)-()-()-()-()-()-()\nset>")
        self.assertNotIn("Error!", c.screen())
        c.keys("quit", "Enter")
        self.ended(0, "set> quit")

    def test_a_ctrl_c_between_lines_is_a_key_of_the_next(self):
        # A line whose replies take a while to write, and Ctrl-C all the
        # while: each is a key, of the line being edited or of the next.
        c = self.console
        c.keys("add 7", "Enter")
        c.wait_text("set> add 7\nset>")
        c.keys(" ".join(f"delete {i}" for i in range(100, 400)), "Enter")
        for _ in range(25):
            c.tmux("send-keys", "C-c")
            time.sleep(0.02)
        c.wait_for("the last Ctrl-C", lambda screen: screen.rstrip().endswith("set> ^C\nset>"))
        c.keys("show", "Enter")
        c.wait_text("set> show\n(7)-()-()-()-()-()-()\nset>")
        self.assertNotIn("status=", c.screen())

    def test_ctrl_l_clears_the_screen_and_draws_the_line_at_its_top(self):
        c = self.console
        c.keys("add 7", "Enter", "show", "Enter", "add 5", "C-l")
        c.wait_for("the line alone at the top", lambda screen: screen.rstrip() == "set> add 5")
        self.assertEqual(c.cursor(), (10, 0))
        c.keys("6", "Enter", "show", "Enter")
        c.wait_text("set> add 56\nset> show\n(7,56)-()-()-()-()-()-()\nset>")

    def test_ctrl_d_at_an_empty_line_ends_the_input(self):
        c = self.console
        c.keys("add 1", "Enter", "ab", "C-d", "C-a", "C-d", "C-d", "C-d")
        self.ended(0, "set> add 1\nset>")

    def test_ctrl_z_at_an_empty_line_ends_the_input_and_never_stops(self):
        c = self.console
        c.keys("show", "Enter", "ab", "C-z", "c")
        c.wait_text(f"set> show\n{EMPTY}\nset> abc")
        c.keys("C-u", "C-z")
        self.ended(0, f"set> show\n{EMPTY}\nset>")


class HistoryAtAWindowsConsole(unittest.TestCase):
    def test_lines_typed_come_back_with_up_in_the_next_run(self):
        with tempfile.TemporaryDirectory() as folder:
            console = Console("Z:" + folder.replace("/", "\\") + "\\history")
            try:
                console.keys("add 5", "Enter", "quit", "Enter")
                console.wait_text("set> quit\nstatus=0")
                console.start()
                console.keys("Up", "Up", "Enter", "show", "Enter")
                console.wait_text("set> add 5\nset> show\n()-()-()-()-(5)-()-()\nset>")
            finally:
                console.close()
            with open(os.path.join(folder, "history"), "rb") as f:
                self.assertEqual(f.read(), b"add 5\nquit\nadd 5\nshow\n")


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(2))
    WINE = sys.argv.pop(1)
    require_tmux()
    unittest.main(verbosity=2)
