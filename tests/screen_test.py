#!/usr/bin/env python3
"""What the line editor of the built program draws, as terminals show it.
Over a pseudo-terminal fed to a terminal model (pyte), which cuts its rows
when the window changes its width, as xterm and the Linux console do: at
every width from 1 to 200 columns, the screen shows the prompt and the line
once, with the cursor where the line has it; and after each change of width,
narrower or wider, every row written before the line is still there and the
line is drawn whole below them. And in tmux, which wraps the rows again: the
same changes of width, the screen read with `capture-pane -J`, where a line
of several rows must come out as one line.

    usage: screen_test.py path/to/intset
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import unicodedata
import uuid

from pseudo_terminal import Session, TIMEOUT

BIN = None
PROMPT = "set> "
# What every drawing of the whole line writes: its first row erased before
# it, or what is below it after it.
ERASED = re.compile(rb"\x1b\[[JK]")


def columns_of(c):
    if unicodedata.combining(c):
        return 0
    return 2 if unicodedata.east_asian_width(c) in "WF" else 1


def layout(text, width):
    """The rows that `text` takes from the first column of a screen `width`
    wide, a character that does not fit going to the next row (after a space
    that fills the row); and the cursor's place after it, on the next row
    when the last is full."""
    rows, row, column = [], "", 0
    for c in text:
        if column + columns_of(c) > width:
            rows.append(row + " " * (width - column))
            row, column = "", 0
        row += c
        column += columns_of(c)
        if column == width:
            rows.append(row)
            row, column = "", 0
    rows.append(row)
    return rows, (len(rows) - 1, column)


def digits(count):
    return "".join(str(i % 10) for i in range(1, count + 1))


class Pyte(unittest.TestCase):
    def shows(self, session, text, cursor, first=0):
        """Waits until the screen shows the prompt and `text` once from row
        `first`, nothing below, with the cursor `cursor` characters into it."""
        columns = session.screen.columns
        rows, _ = layout(PROMPT + text, columns)
        _, (y, x) = layout(PROMPT + text[:cursor], columns)
        expected = [row.rstrip() for row in rows]
        if expected[-1] == "":
            expected.pop()  # the cursor's row after a full one, empty

        def drawn():
            lines = session.lines()[first:]
            return (lines[:len(expected)] == expected
                    and all(line == "" for line in lines[len(expected):])
                    and session.cursor() == (first + y, x))

        session.wait(drawn, f"the line {text!r} at {columns} columns from row {first},"
                            f" the cursor at {(first + y, x)}")

    def test_every_width_from_1_to_200_columns(self):
        for width in range(1, 201):
            with self.subTest(width=width):
                # Three rows or so, wide characters where they fit.
                text = "add " + digits(max(1, 3 * width - len(PROMPT) - 6))
                if width >= 2:
                    text += "中文"
                rows = len(layout(PROMPT + text, width)[0]) + 2
                session = Session(BIN, columns=width, rows=rows, first_prompt=False)
                try:
                    self.shows(session, "", 0)
                    session.type(text.encode())
                    self.shows(session, text, len(text))
                    session.type(b"\x01")  # Ctrl-A
                    self.shows(session, text, 0)
                    session.type(b"\x1b[C" * 5)  # Right
                    self.shows(session, text, 5)
                finally:
                    session.close()

    def test_a_hint_shown_and_taken_and_a_mark_on_a_refused_number(self):
        for no_color, colour in ((None, "red"), ("1", "default")):
            with self.subTest(NO_COLOR=no_color):
                env = {} if no_color is None else {"NO_COLOR": no_color}
                session = Session(BIN, columns=60, rows=8, env=env)
                try:
                    session.enter(b"add 12345\r")
                    for take in (False, True):
                        row = session.cursor()[0]
                        session.type(b"ad")
                        # The hint after the cursor, which stays after what was typed.
                        session.wait(lambda: session.lines()[row] == "set> add 12345"
                                     and session.cursor() == (row, 7), "the hint after 'ad'")
                        if take:
                            break
                        # Enter enters what was typed, and no trace of the hint stays.
                        session.enter(b"\r")
                        self.assertEqual(session.lines()[row], "set> ad")
                    session.type(b"\x1b[C\r")  # Right takes it; Enter enters it
                    session.wait_for(b"WARNING: duplicate input: 12345", "the hint entered")
                    session.wait_for(PROMPT.encode())
                    row = session.cursor()[0]
                    session.type(b"add 99999999999")
                    session.wait(lambda: session.lines()[row] == "set> add 99999999999",
                                 "the refused number")
                    cells = [session.screen.buffer[row][x] for x in range(5, 20)]
                    self.assertFalse(any(c.underscore for c in cells[:4]), "add is marked")
                    self.assertTrue(all(c.underscore and c.fg == colour for c in cells[4:]),
                                    "the number is not marked")
                    session.enter(b"\r")
                    self.assertEqual(session.lines()[row + 1],
                                     "Error! Please enter only a number after 'add'.")
                finally:
                    session.close()

    def test_a_search_key_whose_match_does_not_move(self):
        # Each key changes the search's prompt alone, and the line after it
        # moves along its rows (ESC [ @ and ESC [ P): on a window that holds
        # the line and on one that holds a part of it.
        at = SEARCHED.index("qwerty")
        for height in (24, 3):
            with self.subTest(height=height):
                session = Session(BIN, columns=40, rows=height)
                try:
                    session.enter(SEARCHED.encode() + b"\r")
                    session.type(b"\x12q")  # Ctrl-R
                    session.wait(lambda: window_shown(session, SEARCHED, at, 40, height,
                                                      search_prompt("q")), "the line found")
                    for key, pattern, failed in SEARCH_KEYS:
                        session.seen = b""
                        session.type(key.encode())
                        session.wait(lambda: window_shown(session, SEARCHED, at, 40, height,
                                                          search_prompt(pattern, failed)),
                                     f"the search for {pattern!r}")
                        self.assertRegex(session.seen, rb"\x1b\[[0-9]*[@P]",
                                         f"the line moved along for {pattern!r}")
                finally:
                    session.close()

    def drawn_from(self, session, text, cursor):
        """Waits until the screen shows the prompt and `text` from some row
        down, whole, nothing below, with the cursor `cursor` characters into
        it; returns that row."""
        columns = session.screen.columns
        rows, _ = layout(PROMPT + text, columns)
        _, (y, x) = layout(PROMPT + text[:cursor], columns)
        expected = [row.rstrip() for row in rows]
        if expected[-1] == "":
            expected.pop()
        found = []

        def drawn():
            lines = session.lines()
            first = session.cursor()[0] - y
            if (first >= 0 and lines[first:first + len(expected)] == expected
                    and all(line == "" for line in lines[first + len(expected):])
                    and session.cursor()[1] == x):
                found.append(first)
                return True
            return False

        session.wait(drawn, f"the line {text!r} at {columns} columns, the cursor at {(y, x)}")
        return found[-1]

    def test_each_change_of_width_draws_the_line_again_once(self):
        for text, widths in [
            ("add " + digits(26), [80, 40, 13, 7, 1, 2, 5, 3, 200, 33, 80, 16, 17, 15]),
            ("add " + digits(296) + "中文字", [80, 200, 120, 50, 81, 10, 11, 12, 199, 80]),
        ]:
            with self.subTest(text=text):
                rows = max(len(layout(PROMPT + text, w)[0]) for w in widths) + 1
                session = Session(BIN, columns=widths[0], rows=rows, first_prompt=False)
                try:
                    self.shows(session, "", 0)
                    session.type(text.encode() + b"\x1b[D" * 3)
                    self.shows(session, text, len(text) - 3)
                    first = 0
                    for last, width in zip(widths, widths[1:]):
                        # This terminal cuts its rows: narrower, the line is
                        # drawn again from its first row; wider, rows of the
                        # old drawing may stay above it.
                        resized(session, width, rows)
                        now = self.drawn_from(session, text, len(text) - 3)
                        if width < last:  # higher only as the screen scrolled
                            self.assertLessEqual(now, first, f"at {width} columns")
                        first = now
                    session.type(b"\x01")
                    self.drawn_from(session, text, 0)
                finally:
                    session.close()

    def test_a_change_of_width_keeps_the_rows_written_before_the_line(self):
        # The window, the line's rows, where it is, the cursor (from the
        # end), and the widths it is changed to, one after the other.
        cases = [
            ("one row, narrower and wider", 40, 20, 1, 0, [30, 25, 40, 80]),
            ("two rows at the bottom of a full screen", 40, 50, 20, 0, [39, 30, 60, 20]),
            ("three rows at the bottom, the cursor on the first", 40, 104, 20, 100, [39, 30, 41]),
            ("four rows at the top", 40, 150, 1, 3, [30, 45, 13, 80]),
            ("four rows at the bottom, narrower down to a few columns", 40, 150, 20, 0,
             [20, 10, 5, 3]),
            ("taller than the window", 20, 150, 1, 0, [15, 12, 30]),
            ("taller than the window, the cursor on its first rows", 20, 150, 3, 140, [15, 25]),
        ]
        for name, width, length, above, back, widths in cases:
            with self.subTest(name):
                height = 8 if "taller" in name else 24
                session = Session(BIN, columns=width, rows=height)
                try:
                    before = write_rows_before(session, above, height)
                    text = "add " + digits(length - 4)
                    session.type(text.encode() + b"\x1b[D" * back)
                    cursor = len(text) - back
                    session.wait(lambda: session.cursor()[1] == layout(
                        PROMPT + text[:cursor], width)[1][1], "the line typed")
                    before = check_after_resize(self, session, before, text, cursor, width,
                                                height)
                    for new in widths:
                        resized(session, new, height)
                        before = [row[:new] for row in before]  # this terminal cuts them
                        before = check_after_resize(self, session, before, text, cursor, new,
                                                    height)
                    session.type(b"\x1b[F\r")  # End, Enter
                    session.wait_for(b"set> ", "the next prompt")
                finally:
                    session.close()


def resized(session, columns, rows):
    """Changes the window's size and waits for the program's redraw for it:
    the bytes after the change include a drawing of the whole line, which
    the program writes at once."""
    while session.pump(0):
        pass  # what came before the change is not taken for its redraw
    session.seen = b""
    session.resize(columns, rows)
    session.wait_for(ERASED, f"the redraw for {columns} columns")


def write_rows_before(session, count, height):
    """Enters `count` commands that each leave two rows (the line and its
    reply), fewer where they would fill more than the screen; returns the
    rows, as the screen shows them."""
    rows = []
    for i in range(count):
        if len(rows) + 2 > height - 1:
            break
        session.enter(b"search %d\r" % (1000 + i))
        rows += [f"{PROMPT}search {1000 + i}", "false"]
    session.wait(lambda: session.lines()[:len(rows)] == rows, "the rows before the line")
    return rows


def window_shown(session, text, cursor, width, height, prompt=PROMPT):
    """Whether the screen shows the rows of the prompt and `text` around the
    cursor, which is `cursor` characters into the text, in order, with
    nothing below the line."""
    lines = session.lines()
    rows, _ = layout(prompt + text, width)
    expected = [row.rstrip() for row in rows]
    if expected[-1] == "":
        expected.pop()
    _, (y, x) = layout(prompt + text[:cursor], width)
    cy, cx = session.cursor()
    if cx != x:
        return False
    # Every row from the cursor's up and down shows the line's rows.
    for row in range(height):
        r = row - cy + y
        if 0 <= r < len(expected) and lines[row] != expected[r]:
            return False
        if r >= len(expected) and lines[row] != "":
            return False
    return True


def search_prompt(pattern, failed=False):
    return f"({'failed ' if failed else ''}reverse-i-search)`{pattern}': "


# A line of several rows entered, then found by a search for "q", and keys
# that leave its match where it is: the pattern growing, a key that fails,
# Backspaces.
SEARCHED = "add " + digits(100) + "qwerty" + digits(60)
SEARCH_KEYS = [("w", "qw", False), ("e", "qwe", False), ("z", "qwez", True),
               ("\x7f", "qwe", False), ("\x7f", "qw", False)]


def check_after_resize(test, session, before, text, cursor, width, height):
    """The rows written before the line are still there, those that went
    off the top excepted, and the line is drawn whole below them, or, when it
    is taller than the window, the rows of it around the cursor. Returns the
    rows before the line that are still on the screen."""
    def ready():
        return window_shown(session, text, cursor, width, height)

    session.wait(ready, f"the line at {width} columns")
    lines = session.lines()
    rows, _ = layout(PROMPT + text, width)
    _, (y, _) = layout(PROMPT + text[:cursor], width)
    first = session.cursor()[0] - y  # the line's first row, above the screen when it is tall
    above = lines[:max(0, first)]
    # Above the line: the last of the rows before it, in order, then rows
    # left of the old drawing, each a piece of the line. A row before the
    # line is gone only where the screen is full and it went off the top.
    kept = max(k for k in range(len(before) + 1)
               if above[:k] == before[len(before) - k:])
    # The program asks where the cursor is after each change (pyte answers),
    # and knows the kind of terminal once the answer tells it: no row of the
    # old drawing is left.
    test.assertEqual(above[kept:], [], "rows of the old drawing above the line")
    if kept < len(before):
        test.assertGreaterEqual(first + len(rows), height, "a row before the line is lost")
    return before[len(before) - kept:]  # those still on the screen


class Tmux(unittest.TestCase):
    """The program in tmux, which wraps rows again on a change of width."""

    def begin_case(self):
        """A tmux server of its own, and a file that takes the program's output."""
        self.socket = f"intset-screen-{uuid.uuid4().hex}"
        self.work = tempfile.mkdtemp()
        self.log = os.path.join(self.work, "output")
        open(self.log, "wb").close()

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              check=True, capture_output=True, text=True).stdout

    def end_case(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)
        shutil.rmtree(self.work, ignore_errors=True)

    def output(self):
        with open(self.log, "rb") as f:
            return f.read()

    def wait(self, ready, what):
        deadline = time.monotonic() + TIMEOUT
        while not ready():
            if time.monotonic() > deadline:
                raise AssertionError(f"waited for {what}; the screen:\n{self.capture()}")
            time.sleep(0.02)

    def capture(self):
        """The screen and what went off its top, each wrapped line joined."""
        text = self.tmux("capture-pane", "-p", "-J", "-S", "-")
        return [line.rstrip() for line in text.rstrip("\n").split("\n")]

    def visible(self):
        """The screen alone, each wrapped line joined."""
        text = self.tmux("capture-pane", "-p", "-J")
        return [line.rstrip() for line in text.rstrip("\n").split("\n")]

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(y), int(x)

    def start(self, width, height):
        self.tmux("new-session", "-d", "-x", str(width), "-y", str(height),
                  f"sh -c 'clear; exec {shlex.quote(BIN)}'")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("pipe-pane", "-o", f"cat >> {shlex.quote(self.log)}")
        self.wait(lambda: self.capture()[-1:] == [PROMPT.rstrip()] or
                  PROMPT.encode() in self.output(), "the first prompt")

    def type(self, text):
        self.tmux("send-keys", "-l", text)

    def test_a_change_of_width_keeps_the_line_one_line(self):
        cases = [
            ("one row", 40, 20, 2, [30, 15, 40, 80]),
            ("two rows, at the bottom of a full screen", 40, 50, 12, [39, 30, 60, 20]),
            ("three rows", 40, 104, 3, [30, 60, 41, 13]),
            ("four rows, at the bottom", 40, 150, 12, [30, 45, 80, 200]),
            ("taller than the window", 20, 200, 2, [15, 30, 40]),
        ]
        for name, width, length, above, widths in cases:
            with self.subTest(name):
                tall = "taller" in name
                height = 8 if tall else 24
                self.begin_case()
                try:
                    self.start(width, height)
                    before = []
                    for i in range(above):
                        mark = len(self.output())
                        self.type(f"search {2000 + i}")
                        self.tmux("send-keys", "Enter")
                        self.wait(lambda: re.search(rb"false\r?\n.*set> (\x1b\[J)?$",
                                                    self.output()[mark:], re.S) is not None,
                                  f"the reply to search {2000 + i}")
                        before += [f"{PROMPT}search {2000 + i}", "false"]
                    text = "add " + digits(length - 4)
                    self.type(text)
                    self.wait(lambda: self.capture()[-1:] == [PROMPT + text]
                              or (PROMPT + text) in self.capture(), "the line typed")
                    for new in widths:
                        mark = len(self.output())
                        self.tmux("resize-window", "-x", str(new), "-y", str(height))
                        self.wait(lambda: ERASED.search(self.output()[mark:]),
                                  f"the redraw for {new} columns")
                        if tall:
                            # The rows around the cursor, at the end.
                            self.wait(lambda: self.cursor()[1] == layout(PROMPT + text, new)[1][1]
                                      and (PROMPT + text).endswith(self.visible()[-1]),
                                      f"the line's last row at {new} columns")
                            continue
                        self.wait(lambda: self.shown(text, new), f"the line at {new} columns")
                        lines = self.capture()
                        # Everything written before the line is there, in
                        # order, and then the line, whole on the screen, as
                        # one line, and nothing of an old drawing between
                        # (tmux answers where its cursor is) but the line's
                        # first rows that tmux itself moved off the top as it
                        # wrapped them again, each run of them one line.
                        self.assertEqual(lines[:len(before)], before)
                        self.assertEqual(lines[-1], PROMPT + text)
                        for moved in lines[len(before):-1]:
                            self.assertTrue(moved and moved != PROMPT + text
                                            and (PROMPT + text).startswith(moved),
                                            f"{moved!r} is no start of the line")
                    # Entered, the line is left whole, as one line.
                    self.tmux("send-keys", "Enter")
                    self.wait(lambda: self.capture()[-1:] == [PROMPT.rstrip()],
                              "the next prompt")
                    lines = self.capture()
                    self.assertEqual(lines[-3:-1],
                                     [PROMPT + text, "Error! Please enter only a number after 'add'."])
                    self.assertEqual(lines[:len(before)], before)
                finally:
                    self.end_case()

    def test_a_search_key_whose_match_does_not_move(self):
        # The line moved along its rows by the terminal stays one line.
        at = SEARCHED.index("qwerty")
        self.begin_case()
        try:
            self.start(40, 24)
            self.type(SEARCHED)
            self.tmux("send-keys", "Enter")
            self.wait(lambda: self.capture()[-1].endswith(PROMPT.rstrip()), "the next prompt")
            self.tmux("send-keys", "C-r")
            self.type("q")
            for key, pattern, failed in SEARCH_KEYS:
                mark = len(self.output())
                if key == "\x7f":
                    self.tmux("send-keys", "BSpace")
                else:
                    self.type(key)
                line = search_prompt(pattern, failed) + SEARCHED
                _, (_, x) = layout(search_prompt(pattern, failed) + SEARCHED[:at], 40)
                self.wait(lambda: self.visible()[-1:] == [line] and self.cursor()[1] == x,
                          f"the search for {pattern!r}")
                self.assertRegex(self.output()[mark:], rb"\x1b\[[0-9]*[@P]")
        finally:
            self.end_case()

    def shown(self, text, width):
        lines = self.capture()
        if not lines or lines[-1] != PROMPT + text:
            return False
        _, (y, x) = layout(PROMPT + text, width)
        return self.cursor()[1] == x


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    if shutil.which("tmux") is None:
        if os.environ.get("CI"):
            sys.exit("tmux is missing, and CI must not pass on a skip")
        print("skipped: no tmux here")
        del Tmux
    unittest.main(verbosity=2)
