#!/usr/bin/env python3
"""The line editor of the built program over a pseudo-terminal: the bytes
that terminals send for their keys, readline's editing keys, completion,
signals from outside while a line is edited, a non-blocking terminal, one
that does not echo, and terminal types that are unknown or missing.

    usage: editor_test.py path/to/intset
"""
import os
import re
import shutil
import signal
import sys
import threading
import time
import unittest

from pseudo_terminal import DOWN, LEFT, PROMPT, UP, Session, pyte
from tmux_session import TmuxSession

BIN = None

# The graphemes that terminals draw in different widths.
GRAPHEMES = [("emoji joined by U+200D", "\U0001F469\u200D\U0001F469\u200D\U0001F467"),
             ("U+FE0F after a narrow character", "\u2764\uFE0F"),
             ("a lone regional indicator", "\U0001F1E6"),
             ("U+FE0F and U+200D after a narrow character", "\U0001F3F3\uFE0F\u200D\U0001F308")]

# The sequences that terminals send, by what they do.
LEFTS = {"xterm Left": b"\x1b[D", "xterm Left, application mode": b"\x1bOD",
         "xterm Shift-Left": b"\x1b[1;2D", "rxvt Shift-Left": b"\x1b[d", "Ctrl-B": b"\x02"}
WORD_LEFT = {"xterm Ctrl-Left": b"\x1b[1;5D", "xterm Alt-Left": b"\x1b[1;3D",
             "xterm Ctrl-Alt-Left": b"\x1b[1;7D", "old xterm Ctrl-Left": b"\x1b[5D",
             "old xterm Ctrl-Left, application mode": b"\x1bO5D",
             "rxvt Ctrl-Left": b"\x1bOd", "rxvt Alt-Left": b"\x1b\x1b[D",
             "Alt-b": b"\x1bb"}
WORD_RIGHT = {"xterm Ctrl-Right": b"\x1b[1;5C", "xterm Alt-Right": b"\x1b[1;3C",
              "rxvt Ctrl-Right": b"\x1bOc", "rxvt Alt-Right": b"\x1b\x1b[C", "Alt-f": b"\x1bf"}
HOME = {"xterm Home": b"\x1b[H", "xterm Home, application mode": b"\x1bOH",
        "tmux, screen and the Linux console Home": b"\x1b[1~", "rxvt Home": b"\x1b[7~",
        "xterm Ctrl-Home": b"\x1b[1;5H", "rxvt Ctrl-Home": b"\x1b[7^"}
END = {"xterm End": b"\x1b[F", "xterm End, application mode": b"\x1bOF",
       "tmux, screen and the Linux console End": b"\x1b[4~", "rxvt End": b"\x1b[8~"}
DELETE = {"Delete": b"\x1b[3~", "xterm Ctrl-Delete": b"\x1b[3;5~", "rxvt Ctrl-Delete": b"\x1b[3^",
          "rxvt Shift-Delete": b"\x1b[3$", "rxvt Ctrl-Shift-Delete": b"\x1b[3@",
          "Ctrl-D on a line that is not empty": b"\x04"}
NOTHING = {"Insert": b"\x1b[2~", "Page Up": b"\x1b[5~", "Page Down": b"\x1b[6~",
           "xterm F1": b"\x1bOP", "xterm F4": b"\x1bOS", "F5": b"\x1b[15~", "F12": b"\x1b[24~",
           "xterm Ctrl-F5": b"\x1b[15;5~", "xterm Shift-F1": b"\x1b[1;2P",
           "rxvt F1": b"\x1b[11~", "rxvt Ctrl-F1": b"\x1b[11^", "rxvt Shift-Insert": b"\x1b[2$",
           "Linux console F1": b"\x1b[[A", "Linux console F5": b"\x1b[[E",
           "keypad Enter": b"\x1bOM", "keypad *": b"\x1bOj", "keypad 0": b"\x1bOp",
           "xterm Ctrl-Page Up": b"\x1b[5;5~", "a sequence with private parameters": b"\x1b[?1;2c",
           "Home's number with a long run of zeros before it": b"\x1b[" + b"0" * 15 + b"10~",
           "a sequence ended by [ (the Linux console's keys have no number)": b"\x1b[1[",
           "Alt-x, or Esc then x": b"\x1bx", "Alt-X": b"\x1bX", "Alt-:": b"\x1b:",
           "Ctrl-O": b"\x0f", "Ctrl-V": b"\x16", "Ctrl-Q": b"\x11", "Ctrl-X": b"\x18"}

# What is typed around each kind of key, and the value then stored. Ctrl-A
# and Ctrl-B, the emacs keys, place the cursor without a sequence.
KINDS = [
    (LEFTS, b"add 56", b"7", 576),
    (WORD_LEFT, b"add 56", b"7", 756),
    (WORD_LEFT, b"add -56", b"7", -756),  # words are letters and digits, as in readline
    (WORD_RIGHT, b"add 5\x01", b"7", 57),  # twice: past "add", then past "5"
    (WORD_RIGHT, b"add -5\x01", b"7", -57),
    (HOME, b"dd 56", b"a", 56),
    (END, b"add 5\x01", b"7", 57),
    (DELETE, b"add 56\x02", b"7", 57),
    (NOTHING, b"add 56", b"7", 567),
]

BACKSPACE, CTRL_W, CTRL_Y, CTRL_U, CTRL_T, UNDO = b"\x7f", b"\x17", b"\x19", b"\x15", b"\x14", b"\x1f"
PASTE = b"\x1b[200~%s\x1b[201~"

# The keys that readline's emacs mode has besides: the lines typed, one
# after another, and the values then stored.
EDITS = [
    ("Ctrl-U kills what is before the cursor", [b"add 9add 5" + LEFT * 5 + CTRL_U + b"\r"], [5]),
    ("Ctrl-W kills back to white space", [b"add -12,34" + CTRL_W + b"5\r"], [5]),
    ("Alt-D kills on to the end of a word", [b"add 12\x01\x1bf\x1bd 5\r"], [5]),
    ("Alt-Backspace kills back to the start of a word", [b"add 12 34\x1b\x7f\r"], [12]),
    ("Ctrl-Y after two kills yanks both", [b"add 5 add 6" + CTRL_W * 2 + CTRL_Y + b"\r"], [5, 6]),
    ("Ctrl-Y yanks where the cursor is", [b"56" + CTRL_W + b"add " + CTRL_Y + b"\r"], [56]),
    ("Ctrl-T at the end swaps the two before it", [b"add 65" + CTRL_T + b"\r"], [56]),
    ("Ctrl-T swaps the characters either side", [b"add 675" + LEFT + CTRL_T + b"\r"], [657]),
    ("Ctrl-_ undoes a run of typing and the words before it", [b"add 5" + UNDO + b"add 6\r"], [6]),
    ("Ctrl-_ after a move undoes the typing after it", [b"add 5" + LEFT + b"7" + UNDO + b"\r"],
     [5]),
    ("Ctrl-_ undoes a kill", [b"add 56" + CTRL_W + UNDO + b"\r"], [56]),
    ("Ctrl-_ undoes a deletion", [b"add 56" + BACKSPACE + UNDO + b"\r"], [56]),
    ("Ctrl-L clears the screen and keeps the line", [b"add 5\x0c6\r"], [56]),
    ("Up brings back the line before", [b"add 14\r", UP + b"5\r"], [14, 145]),
    ("Ctrl-P and Ctrl-N walk as Up and Down", [b"add 3\r", b"add 4\r", b"\x10\x10\x0e9\r"],
     [3, 4, 49]),
    ("Down on the line being typed keeps it", [b"add 3" + DOWN + b"\r"], [3]),
    ("Up and Down come back to the line being typed", [b"add 1\r", b"add 3" + UP + DOWN + b"\r"],
     [1, 3]),
    ("an edited recalled line is kept while walking",
     [b"add 1\r", UP + BACKSPACE + b"2" + DOWN + UP + b"\r"], [1, 2]),
    ("Alt-> goes back to the line being typed", [b"add 8\r", b"add 9" + UP + b"\x1b>\r"], [8, 9]),
    ("Ctrl-R finds the line that holds what is typed",
     [b"add 4242\r", b"delete 4242\r", b"search 1\r", b"\x12add 42\r"], [4242]),
    ("Ctrl-R then a move edits the line found",
     [b"add 37\r", b"search 1\r", b"\x12add 3\x051\r"], [37, 371]),
    ("Ctrl-G gives back the line from before the search",
     [b"add 6\r", b"add 7" + b"\x12add 6\x07" + b"\r"], [6, 7]),
    ("a character cut short after Esc leaves the key after it without Alt",
     [b"add 5\x1b\xc36\r"], [56]),
    ("a bracketed paste goes in as text", [b"add " + PASTE % (b"5" + LEFT + b"6") + b"\r"], [5]),
    ("a pasted line end is no Enter", [b"add " + PASTE % b"5\radd 6" + b"7\r"], [5, 67]),
]


class Keys(unittest.TestCase):
    def test_each_key_as_terminals_send_it_under_every_kind_of_terminal(self):
        for term in ["xterm", "screen", "linux", "dumb", "", None, "no-such-terminal"]:
            with self.subTest(term=term):
                session = Session(BIN, term)
                try:
                    for keys, before, after, value in KINDS:
                        for name, sequence in keys.items():
                            with self.subTest(key=name):
                                twice = keys is WORD_RIGHT
                                session.enter(before + sequence * (2 if twice else 1) + after
                                              + b"\r")
                                self.assertEqual(session.take(), [value])
                    for name, lines, values in EDITS:
                        with self.subTest(key=name):
                            for line in lines:
                                session.enter(line)
                            self.assertEqual(session.take(), values)
                    session.quit(self)
                finally:
                    session.close()

    def test_alt_less_than_goes_to_the_first_line(self):
        session = Session(BIN)
        try:
            for line in [b"add 1\r", b"add 2\r", b"add 3\r"]:
                session.enter(line)
            session.enter(b"x" + b"\x1b<" + b"1\r")
            self.assertEqual(sorted(session.stored()), [1, 2, 3, 11])
            session.quit(self)
        finally:
            session.close()

    def test_ctrl_r_shows_the_search_as_readline_does(self):
        session = Session(BIN)
        try:
            session.enter(b"add 4242\r")
            session.enter(b"add 7\r")
            session.type(b"\x1242")
            session.wait(lambda: "(reverse-i-search)`42': add 4242" in session.text(),
                         "the search on the screen")
            session.enter(b"\r")
            session.quit(self)
        finally:
            session.close()


class Completion(unittest.TestCase):
    def test_a_number_awaited_on_the_next_line_completes_from_the_set(self):
        session = Session(BIN)
        try:
            session.enter(b"add 123\r")
            session.enter_awaiting(b"delete\r")
            session.type(b"1\t")
            session.wait(lambda: session.lines()[session.cursor()[0]] == "123"
                         and session.cursor()[1] == 4, "the completed value")
            session.enter(b"\r")
            self.assertEqual(session.stored(), [])
            session.quit(self)
        finally:
            session.close()

    def test_matches_that_a_match_left_out_does_not_share_insert_nothing(self):
        # Ten rows: 12 and 1200 onwards are listed, all beginning with 12;
        # 1300, left out, does not, so nothing is inserted.
        session = Session(BIN, rows=10)
        try:
            for value in [12, *range(1200, 1300), 1300]:
                session.enter(b"add %d\r" % value)
            session.type(b"search 1\t")
            session.wait(lambda: re.search(r"\.\.\. and \d+ more", session.text()),
                         "the count of matches left out")
            lines = session.lines()
            row = session.cursor()[0]
            self.assertIn("12", " ".join(lines[:row]).split())
            self.assertEqual(lines[row], "set> search 1")
            self.assertEqual(session.cursor()[1], len("set> search 1"))
            session.type(b"\r")
            session.wait_for(b"false", "the reply to search 1")
            session.wait_for(PROMPT)
            session.quit(self)
        finally:
            session.close()


class Signals(unittest.TestCase):
    def typed(self, session, line):
        """Waits until the line being edited shows `line`."""
        session.wait(lambda: session.lines()[session.cursor()[0]].endswith(line),
                     f"the line {line!r}")

    def test_an_ending_signal_gives_the_terminal_back_and_ends_by_that_signal(self):
        for number in [signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=number.name):
                session = Session(BIN)
                try:
                    session.type(b"add 1")
                    self.typed(session, "set> add 1")
                    self.assertNotEqual(session.settings(), session.found)  # the editor's
                    session.proc.send_signal(number)
                    self.assertEqual(session.ended(), -number)
                    self.assertEqual(session.settings(), session.found)
                finally:
                    session.close()

    def test_a_signal_ignored_at_the_start_stays_ignored_and_so_does_its_key(self):
        session = Session(BIN, ignored=[signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                                        signal.SIGINT, signal.SIGTSTP])
        try:
            session.type(b"add 5")
            self.typed(session, "set> add 5")
            session.proc.send_signal(signal.SIGTERM)
            session.proc.send_signal(signal.SIGHUP)
            session.proc.send_signal(signal.SIGINT)
            # Ctrl-\, Ctrl-C and Ctrl-Z, whose signals are ignored: nothing
            # happens, and what is typed after them goes on the line.
            session.type(b"\x1c\x03\x1a8")
            self.typed(session, "set> add 58")
            self.assertIsNone(session.proc.poll())
            session.enter(b"\x027\r")  # Ctrl-B moves back, as it does only in the editor
            self.assertEqual(session.stored(), [578])
            session.quit(self)
        finally:
            session.close()

    def test_a_stop_gives_the_terminal_back_and_draws_the_line_again_once(self):
        for name, stop in [("from outside", lambda s: s.proc.send_signal(signal.SIGTSTP)),
                           ("Ctrl-Z", lambda s: s.type(b"\x1a"))]:
            with self.subTest(stop=name):
                session = Session(BIN)
                try:
                    session.type(b"add 5")
                    self.typed(session, "set> add 5")
                    stop(session)
                    session.stopped()
                    self.assertEqual(session.settings(), session.found)
                    session.seen = b""
                    session.proc.send_signal(signal.SIGCONT)
                    # Drawn afresh, once: no row below it shows it again.
                    session.wait_for(b"set> add 5", "the line drawn afresh")
                    self.typed(session, "set> add 5")
                    row = session.cursor()[0]
                    self.assertEqual(session.lines()[row + 1:], [""] * (23 - row))
                    self.assertLessEqual(session.lines().count("set> add 5"), 2)
                    session.enter(b"6\r")
                    self.assertEqual(session.stored(), [56])
                    session.quit(self)
                finally:
                    session.close()

    def test_a_run_of_resizes_over_a_slow_link_ends_with_the_line_drawn_whole(self):
        # pyte cuts its rows on a change of width, as xterm does: a line of
        # two rows at 40 columns is cut at 25 and stays cut at 40, unless it
        # is drawn again there. The answers to where the cursor is come 80 ms
        # late, or never; the changes of width 50 to 150 ms apart.
        line = "add 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20"
        for late, gap in [(0.08, 0.05), (None, 0.05), (None, 0.15)]:
            with self.subTest(late=late, gap=gap):
                session = Session(BIN, columns=40, rows=10)
                try:
                    session.screen.write_process_input = (
                        lambda answer, s=session: late is not None and threading.Timer(
                            late, s.type, [answer.encode()]).start())
                    session.type(line.encode())
                    self.typed(session, line[35:])
                    session.resize(25, 10)
                    time.sleep(gap)
                    session.resize(40, 10)
                    session.wait(lambda s=session: s.lines()[:2] == ["set> " + line[:35], line[35:]],
                                 "the line drawn whole at 40 columns")
                    session.type(b"\x03")
                    session.wait_for(PROMPT, "the prompt after Ctrl-C")
                    session.quit(self)
                finally:
                    session.close()

    def test_graphemes_that_terminals_draw_apart_are_drawn_as_the_terminal_draws_them(self):
        # Where the editor counts a grapheme's columns as the terminal draws
        # it, End from the line's start puts the cursor where the terminal
        # put it after the grapheme, and three Lefts from the end of
        # "cd <grapheme>cd" before the grapheme, where X goes. pyte has its
        # own rule: it draws the first emoji of those joined by U+200D and
        # drops the rest of what is written with them, as it drops what
        # follows U+FE0F; tmux draws joined emoji in 2 columns (xterm in 6).
        for name, grapheme in GRAPHEMES:
            with self.subTest(terminal="pyte", grapheme=name):
                alone = pyte.Screen(60, 8)
                pyte.Stream(alone).feed("set> cd " + grapheme)
                session = Session(BIN, columns=60, rows=8)
                try:
                    session.type(("cd " + grapheme).encode())
                    session.wait_for(b"\x1b[6n", "the grapheme measured")
                    session.type(b"\x01")
                    session.wait(lambda s=session: s.cursor() == (0, 5), "the cursor at the start")
                    session.type(b"\x05")
                    session.wait(lambda s=session: s.cursor() == (0, alone.cursor.x),
                                 "the cursor where pyte put it after the grapheme")
                    session.type(b"\x03")
                    session.wait_for(PROMPT, "the prompt after Ctrl-C")
                    session.quit(self)
                finally:
                    session.close()
            if shutil.which("tmux") is None:
                continue
            with self.subTest(terminal="tmux", grapheme=name):
                tmux = TmuxSession("graphemes")
                try:
                    tmux.tmux("send-keys", "-l", f"{BIN}\r")
                    tmux.wait_text("set>")
                    tmux.tmux("send-keys", "-l", "cd " + grapheme + "cd")
                    tmux.wait_for("the line", lambda screen: screen.rstrip().endswith("cd"))
                    tmux.tmux("send-keys", "Left", "Left", "Left")
                    tmux.tmux("send-keys", "-l", "X")
                    tmux.wait_for("X before the grapheme",
                                  lambda screen: "set> cd X" + grapheme + "cd" in screen
                                  and tmux.cursor()[0] == 9)
                finally:
                    tmux.close()

    def test_ctrl_c_takes_back_the_command(self):
        session = Session(BIN)
        try:
            session.enter_awaiting(b"search\r")
            session.type(b"12\x03")
            session.wait_for(PROMPT, "the prompt after Ctrl-C")
            self.assertEqual(session.stored(), [])
            self.assertNotIn(b"true", session.output)
            self.assertNotIn(b"false", session.output)
            session.quit(self)
        finally:
            session.close()


class Terminal(unittest.TestCase):
    def test_a_non_blocking_terminal_is_waited_on(self):
        session = Session(BIN, blocking=False)
        try:
            session.enter(b"add 3\r")
            session.type(b"sea")
            session.wait(lambda: session.lines()[session.cursor()[0]] == "set> sea",
                         "the half-typed line")
            session.type(b"rch 3\r")
            session.wait_for(b"true", "the reply to search 3")
            session.wait_for(PROMPT)
            self.assertEqual(session.stored(), [3])
            session.type(b"\x04")
            self.assertEqual(session.ended(), 0)
            self.assertEqual(session.err, b"")
        finally:
            session.close()

    def test_a_terminal_that_does_not_echo_gets_nothing_but_prompts_and_replies(self):
        # As a program that types for a person sees it: the prompt, then the
        # replies; no line drawn again, nothing to switch modes.
        session = Session(BIN, echo=False)
        try:
            for line, reply in [(b"add 5\n", b"set> "), (b"search 5\n", b"true\r\nset> "),
                                (b"delete 9\n", b"WARNING: target value not found: 9\r\nset> ")]:
                session.type(line)
                session.wait_for(reply, f"the reply to {line!r}")
            session.type(b"show\n")
            session.wait_for(b"()-()-()-()-(5)-()-()\r\nset> ")
            session.type(b"quit\n")
            self.assertEqual(session.ended(), 0)
            self.assertEqual(session.output, b"set> set> true\r\nset> "
                                             b"WARNING: target value not found: 9\r\nset> "
                                             b"()-()-()-()-(5)-()-()\r\nset> ")
            self.assertEqual(session.settings(), session.found)
        finally:
            session.close()

    def test_ctrl_d_ends_on_a_fresh_line_and_bracketed_paste_is_turned_off(self):
        for term, paste in [("xterm", True), ("dumb", False)]:
            with self.subTest(term=term):
                session = Session(BIN, term)
                try:
                    session.enter(b"add 1\r")
                    session.type(b"\x04")
                    self.assertEqual(session.ended(), 0)
                    self.assertEqual(session.settings(), session.found)
                    self.assertEqual(session.cursor()[1], 0)
                    self.assertEqual(b"\x1b[?2004h" in session.output, paste)
                    self.assertEqual(session.output.count(b"\x1b[?2004h"),
                                     session.output.count(b"\x1b[?2004l"))
                    if paste:
                        self.assertTrue(session.output.rstrip(b"\r\n").endswith(b"\x1b[?2004l"))
                finally:
                    session.close()


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
