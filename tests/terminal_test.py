#!/usr/bin/env python3
"""The built program at a terminal, as a person sees it: typed into tmux with
send-keys, the screen read with capture-pane.

    usage: terminal_test.py path/to/intset
"""
import fcntl
import os
import platform
import re
import shlex
import shutil
import sys
import struct
import subprocess
import tempfile
import termios
import unittest

from tmux_session import TmuxSession, require_tmux

BIN = None

# The system call in which the program waits for a key (pselect6), where
# /proc tells it; elsewhere any wait in a system call is taken for it.
WAITING = {"x86_64": "270", "aarch64": "72"}.get(platform.machine())


class Terminal(TmuxSession):
    """One tmux session of 80 by 24 running `command` in sh, on a server of its own."""

    def __init__(self, command, edited=True):
        self.edited = edited  # whether the program edits lines, and is waited for
        super().__init__("test")
        self.keys("clear; " + command, "Enter")

    def keys(self, *keys):
        """Sends `keys`; after each that ends a line (Enter, Ctrl-C), and
        before the next, waits until the program reads keys again, so that
        none is taken by the terminal meanwhile (where Ctrl-C is a signal)."""
        for i, key in enumerate(keys):
            before = self.snapshot()
            if key in ("Enter", "Left", "Right", "Up", "Down", "Home", "End", "Tab", "BSpace") \
                    or key.startswith("C-"):
                self.tmux("send-keys", key)
            else:
                self.tmux("send-keys", "-l", key)
            if self.edited and key in ("Enter", "C-c") and i + 1 < len(keys):
                # The screen shows that the key was taken, and the program
                # waits for the next.
                self.wait_for("the program to read keys again",
                              lambda _: self.snapshot() != before and self.reading())

    def snapshot(self):
        """The screen and where its cursor is."""
        return self.screen(), self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}")

    def reading(self):
        """Whether the program has read every key sent to it and waits for
        more in its line editor, the terminal in raw mode."""
        def read(path):
            with open(path) as f:
                return f.read()

        pane = self.tmux("display-message", "-p", "#{pane_pid} #{pane_tty}").split()
        try:
            children = read(f"/proc/{pane[0]}/task/{pane[0]}/children").split()
            program = next(c for c in children if read(f"/proc/{c}/comm").strip() == "intset")
            call = read(f"/proc/{program}/syscall").split()[0]
            state = read(f"/proc/{program}/stat").rsplit(")", 1)[1].split()[0]
        except (OSError, StopIteration, IndexError):
            return False
        terminal = os.open(pane[1], os.O_RDONLY | os.O_NOCTTY)
        try:
            raw = termios.tcgetattr(terminal)[3] & termios.ECHO == 0
            unread = struct.unpack("i", fcntl.ioctl(terminal, termios.FIONREAD, b"\0" * 4))[0]
        finally:
            os.close(terminal)
        waiting = state == "S" and (call == WAITING if WAITING else call.isdigit())
        return raw and unread == 0 and waiting

    def lines(self):
        return [line.rstrip() for line in self.screen().rstrip("\n").split("\n")]


class AtATerminal(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.stty = os.path.join(self.work, "stty")
        # The terminal's settings before and after the run, and the status.
        self.term = Terminal(f"stty -g > {self.stty}.before; {shlex.quote(BIN)}; "
                             f"echo status=$?; stty -g > {self.stty}.after")
        self.term.wait_text("set>")

    def tearDown(self):
        self.term.close()
        shutil.rmtree(self.work)

    def ended(self, status):
        """Waits for the program's end; checks its status and the terminal's settings."""
        self.term.wait_text(f"status={status}")
        self.term.wait_for("the shell", lambda screen: screen.rstrip().endswith("#"))
        with open(self.stty + ".before") as before, open(self.stty + ".after") as after:
            self.assertEqual(before.read(), after.read())

    def test_a_typo_fixed_with_left_is_stored_as_typed(self):
        self.term.keys("add 44", "Left", "9", "Enter", "show", "Enter")
        self.term.wait_text("()-()-(494)-()-()-()-()")
        self.term.keys("sear 494", "Home", "C-e", "C-a", "Right", "Right", "Right", "Right",
                       "ch", "Enter")
        self.term.wait_text("set> search 494\ntrue\nset>")
        self.term.keys("add 1 2 3", "C-w", "BSpace", "BSpace", "C-k", "Enter", "C-u", "show", "Enter")
        self.term.wait_text("()-(1)-(494)-()-()-()-()")

    def test_up_recalls_the_last_line(self):
        self.term.keys("add 5", "Enter", "search 5", "Enter", "Up", "Enter")
        self.term.wait_text("set> search 5\ntrue\nset> search 5\ntrue\nset>")
        self.term.keys("Up", "Up", "Enter")
        self.term.wait_text("set> add 5\nWARNING: duplicate input: 5\nset>")

    def test_a_hint_shown_and_taken_and_a_mark_on_a_refused_number(self):
        styled = lambda: self.term.tmux("capture-pane", "-p", "-e", "-N")
        self.term.keys("add 12345", "Enter", "ad")
        # The rest of the history line after the cursor, faint (SGR 2).
        self.term.wait_for("the hint", lambda _: re.search(
            r"set> (\x1b\[[0-9;]*m)*ad(\x1b\[[0-9;]*m)*\x1b\[[0-9;]*\b2m(\x1b\[[0-9;]*m)*d 12345",
            styled()))
        self.assertEqual(self.term.cursor(), (7, 1))
        self.term.keys("Right", "Enter")
        self.term.wait_text("set> add 12345\nWARNING: duplicate input: 12345\nset>")
        # A number out of range underlined in red (SGR 4 and 31).
        self.term.keys("add 99999999999")
        screen = self.term.wait_for("the mark", lambda _: re.search(
            r"add ((\x1b\[[0-9;]*m)+)99999999999", styled()))
        marks = re.search(r"add ((\x1b\[[0-9;]*m)+)99999999999", styled()).group(1)
        self.assertRegex(marks, r"\[(\d+;)*4[;m]")
        self.assertRegex(marks, r"\[(\d+;)*31[;m]")
        self.term.keys("Enter")
        self.term.wait_text("Error! Please enter only a number after 'add'.\nset>")

    def test_tab_completes_command_words_and_stored_values(self):
        self.term.keys("a", "Tab", "1234", "Enter", "a", "Tab", "1299", "Enter")
        self.term.keys("d", "Tab", "12", "Tab")
        self.term.wait_text("set> delete 12\n1234         1299\nset> delete 12")
        self.term.keys("3", "Tab", "Enter", "sh", "Tab", "Enter")
        self.term.wait_text("set> delete 1234\nset> show\n()-()-(1299)-()-()-()-()\nset>")

    def test_tab_lists_at_most_a_screenful_of_values(self):
        for first in range(1000, 1200, 20):
            self.term.keys(" ".join(f"add {i}" for i in range(first, first + 20)), "Enter")
        self.term.keys("C-l", "search 1", "Tab")
        # Six columns on the 22 rows left by the count and the line, whose
        # prompt of twenty pending prompts is drawn from its last row.
        screen = self.term.wait_text("... and 68 more")
        self.assertIn("1000         1001         1002", screen)
        self.assertTrue(screen.rstrip().endswith("set> search 1"))

    def test_ctrl_c_takes_back_the_command_and_keeps_the_set(self):
        self.term.keys("add 7", "Enter", "add 55 fo", "Left", "Left", "C-c")
        self.term.wait_text("set> add 55 fo^C\nset>")
        self.term.keys("search", "Enter", "C-c", "show", "Enter")
        self.term.wait_text("set> search\n^C\nset> show\n(7)-()-()-()-()-()-()\nset>")
        self.assertNotIn("Error!", self.term.screen())
        self.term.keys("quit", "Enter")
        self.ended(0)

    def test_ctrl_d_ends_on_a_fresh_line(self):
        self.term.keys("add 1", "Enter", "C-d")
        self.ended(0)
        self.assertIn("status=0", self.term.lines())

    def test_ctrl_d_while_a_number_is_awaited_still_ends_on_a_fresh_line(self):
        self.term.keys("add", "Enter", "C-d")
        self.ended(0)
        self.assertIn("Error! Please enter only a number after 'add'.\nset>\nstatus=0\n",
                      self.term.screen())

    def test_a_paste_of_200_kb_runs_as_the_same_text_through_a_pipe(self):
        # Lines of add, delete and search, a number on the line after its
        # command, and a number out of range: more than ten times the line's
        # room, pasted at once (bracketed), then show typed.
        lines = []
        for i in range(20000):
            n = (i * 7919) % 200001 - 100000
            lines.append(["add", "delete", "search", "add"][i % 4] + f" {n}")
        lines[5000] = "add"
        lines[5001] = "2147483648"
        text = "\n".join(lines) + "\n"
        self.assertGreater(len(text), 200000)
        piped = subprocess.run([BIN], input=text + "show\n", capture_output=True, text=True).stdout
        log = os.path.join(self.work, "log")
        paste = os.path.join(self.work, "paste")
        with open(paste, "w") as f:
            f.write(text)
        self.term.tmux("pipe-pane", "-o", f"cat >> {shlex.quote(log)}")
        self.term.tmux("load-buffer", paste)
        self.term.tmux("paste-buffer", "-p")
        self.term.keys("show", "Enter")
        shows = re.compile(r"\((?:[-0-9,]*)\)(?:-\([-0-9,]*\)){6}")

        def drawn():
            if not os.path.exists(log):
                return ""
            with open(log, encoding="utf-8", errors="replace") as f:
                return f.read()

        self.term.wait_for("the set shown", lambda _: shows.search(drawn()))
        self.assertEqual(shows.findall(drawn()), shows.findall(piped)[-1:])
        # Each line drawn once, as entered; the terminal echoed nothing.
        self.assertEqual(drawn().count("add "), text.count("add "))
        self.assertNotIn("^[", drawn())
        self.term.keys("quit", "Enter")
        self.ended(0)

    def test_a_pasted_line_longer_than_the_room_is_refused_whole(self):
        self.term.keys("add ")
        paste = os.path.join(self.work, "paste")
        with open(paste, "w") as f:
            f.write("7" * 20000)
        self.term.tmux("load-buffer", paste)
        self.term.tmux("paste-buffer", "-p")
        self.term.wait_text("(paste refused: a line longer than 16384 bytes)\nset> add")
        self.term.keys("5", "Enter", "show", "Enter")
        self.term.wait_text("set> add 5\nset> show\n()-()-()-()-(5)-()-()\nset>")

    def test_non_ascii_bytes_reach_the_reader(self):
        # "é" is two bytes: the first is discarded, the second read as a word.
        self.term.keys("add é", "Enter")
        self.term.wait_text("set> add é\nError! Please enter only a number after 'add'.\nset> set>")


class TerminalOnOneSideOnly(unittest.TestCase):
    """Typed at a terminal, with standard output a pipe or a file: no line
    editor, and the output is the bytes a script would get."""

    def test_ctrl_d_while_a_number_is_awaited_into_a_pipe(self):
        # cat -A marks each line end with $: the last prompt has none.
        term = Terminal(shlex.quote(BIN) + " | cat -A; echo end", edited=False)
        try:
            term.wait_text("set>")  # typed before it, "add" would be echoed first
            term.keys("add", "Enter", "C-d")
            screen = term.wait_text("end\n")
            self.assertIn("set> add\nError! Please enter only a number after 'add'.$\nset> end\n",
                          screen)
        finally:
            term.close()

    def test_prompts_go_to_a_file_as_a_script_would_write_them(self):
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out")
            term = Terminal(f"{shlex.quote(BIN)} > {shlex.quote(out)}; echo end", edited=False)
            try:
                term.keys("add 5", "Enter", "show", "Enter", "C-d")
                term.wait_text("end\n")
            finally:
                term.close()
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"set> set> ()-()-()-()-(5)-()-()\nset> ")


class PlainAndEditedAlike(unittest.TestCase):
    def test_a_plain_session_looks_the_same_with_and_without_editing(self):
        typed = ["add 5", "Enter", "add 5", "Enter", "add ten", "Enter", "search", "Enter",
                 "5", "Enter", "add 1 add 2 show", "Enter", "quit", "Enter"]
        screens = []
        # Standard input from a pipe turns editing off; the terminal echoes.
        for command in [shlex.quote(BIN), "cat | " + shlex.quote(BIN)]:
            term = Terminal(command + "; echo end", edited=not command.startswith("cat"))
            try:
                term.wait_text("set>")
                term.keys(*typed)
                if command.startswith("cat"):
                    term.keys("C-d")  # cat then ends too
                screens.append(term.wait_text("end\n"))
            finally:
                term.close()
        self.assertEqual(screens[0], screens[1])
        self.assertIn("set> add ten\nError! Please enter only a number after 'add'.\nset> set> search\n"
                      "5\ntrue\nset> add 1 add 2 show\nset> set> ()-(1)-()-()-(5,2)-()-()\nset> quit\n",
                      screens[0])


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    require_tmux()
    unittest.main(verbosity=2)
