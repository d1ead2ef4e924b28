#!/usr/bin/env python3
"""The line editor of the built program over a pseudo-terminal: the bytes
that terminals send for their keys, signals from outside while a line is
edited, a non-blocking terminal, and terminal types that are unknown or
missing.

    usage: editor_test.py path/to/intset
"""
import fcntl
import os
import re
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

BIN = None
TIMEOUT = 10.0
SHOW = re.compile(rb"\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)-"
                  rb"\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)\r?\n")


class Session:
    """The program with a pseudo-terminal as standard input and output, in a
    process group of its own, as a shell runs a job."""

    def __init__(self, term="xterm", blocking=True, ignored=()):
        self.controller, self.terminal = os.openpty()
        termios.tcsetattr(self.terminal, termios.TCSANOW, termios.tcgetattr(self.terminal))
        self.found = termios.tcgetattr(self.terminal)
        if not blocking:
            os.set_blocking(self.terminal, False)
        env = {k: v for k, v in os.environ.items() if k != "TERM"}
        if term is not None:
            env["TERM"] = term

        def ignore():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)

        self.proc = subprocess.Popen([BIN], stdin=self.terminal, stdout=self.terminal,
                                     stderr=subprocess.PIPE, env=env, process_group=0,
                                     preexec_fn=ignore)
        self.seen = b""
        self.wait_for(b"set> ")

    def type(self, data):
        os.write(self.controller, data)

    def read(self, timeout):
        if select.select([self.controller], [], [], timeout)[0]:
            try:
                chunk = os.read(self.controller, 65536)
            except OSError:
                chunk = b""
            self.seen += chunk
            return chunk
        return None

    def wait_for(self, pattern, timeout=TIMEOUT):
        """Waits until what the program wrote since the last wait matches."""
        deadline = time.monotonic() + timeout
        regex = re.compile(re.escape(pattern) if isinstance(pattern, bytes) else pattern)
        while True:
            match = regex.search(self.seen)
            if match:
                self.seen = self.seen[match.end():]
                return match
            left = deadline - time.monotonic()
            if left <= 0 or self.read(left) == b"":
                raise AssertionError(f"waited for {pattern!r}; got {self.seen[-300:]!r}")

    def stored(self):
        """The values in the set, by way of show."""
        self.type(b"show\r")
        groups = self.wait_for(SHOW).groups()
        values = [int(v) for group in groups for v in group.split(b",") if v]
        self.wait_for(b"set> ")
        return values

    def settings(self):
        return termios.tcgetattr(self.terminal)

    def quit(self, test):
        """Types quit; checks the status and that the terminal is as found."""
        self.type(b"quit\r")
        test.assertEqual(self.proc.wait(timeout=TIMEOUT), 0)
        test.assertEqual(self.settings(), self.found)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=TIMEOUT)
        self.proc.stderr.close()
        os.close(self.controller)
        os.close(self.terminal)


# The sequences that terminals send, by what they do.
LEFT = {"xterm Left": b"\x1b[D", "xterm Left, application mode": b"\x1bOD",
        "xterm Shift-Left": b"\x1b[1;2D", "rxvt Shift-Left": b"\x1b[d"}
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
          "rxvt Shift-Delete": b"\x1b[3$", "rxvt Ctrl-Shift-Delete": b"\x1b[3@"}
NOTHING = {"Insert": b"\x1b[2~", "Page Up": b"\x1b[5~", "Page Down": b"\x1b[6~",
           "xterm F1": b"\x1bOP", "xterm F4": b"\x1bOS", "F5": b"\x1b[15~", "F12": b"\x1b[24~",
           "xterm Ctrl-F5": b"\x1b[15;5~", "xterm Shift-F1": b"\x1b[1;2P",
           "rxvt F1": b"\x1b[11~", "rxvt Ctrl-F1": b"\x1b[11^", "rxvt Shift-Insert": b"\x1b[2$",
           "Linux console F1": b"\x1b[[A", "Linux console F5": b"\x1b[[E",
           "keypad Enter": b"\x1bOM", "keypad *": b"\x1bOj", "keypad 0": b"\x1bOp",
           "xterm Ctrl-Page Up": b"\x1b[5;5~", "a sequence with private parameters": b"\x1b[?1;2c",
           "Home's number with a long run of zeros before it": b"\x1b[" + b"0" * 15 + b"10~"}

# What is typed around each kind of key, and the value then stored. Ctrl-A
# and Ctrl-B, the emacs keys, place the cursor without a sequence.
KINDS = [
    (LEFT, b"add 56", b"7", 576),
    (WORD_LEFT, b"add 56", b"7", 756),
    (WORD_LEFT, b"add -56", b"7", -756),  # words are letters and digits, as in readline
    (WORD_RIGHT, b"add 5\x01", b"7", 57),  # twice: past "add", then past "5"
    (WORD_RIGHT, b"add -5\x01", b"7", -57),
    (HOME, b"dd 56", b"a", 56),
    (END, b"add 5\x01", b"7", 57),
    (DELETE, b"add 56\x02", b"7", 57),
    (NOTHING, b"add 56", b"7", 567),
]


class Keys(unittest.TestCase):
    def test_each_key_as_terminals_send_it_under_every_kind_of_terminal(self):
        for term in ["xterm", "screen", "linux", "dumb", None, "no-such-terminal"]:
            with self.subTest(term=term):
                session = Session(term)
                try:
                    for keys, before, after, value in KINDS:
                        for name, sequence in keys.items():
                            with self.subTest(key=name):
                                twice = keys is WORD_RIGHT
                                session.type(before + sequence * (2 if twice else 1) + after + b"\r")
                                session.wait_for(b"set> ")
                                stored = session.stored()
                                self.assertEqual(stored, [value])
                                for each in stored:
                                    session.type(b"delete %d\r" % each)
                                    session.wait_for(b"set> ")
                    session.quit(self)
                    self.assertEqual(session.proc.stderr.read(), b"")
                finally:
                    session.close()


class Signals(unittest.TestCase):
    def test_an_ending_signal_gives_the_terminal_back_and_ends_by_that_signal(self):
        for number in [signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP]:
            with self.subTest(signal=number.name):
                session = Session()
                try:
                    session.type(b"add 1")
                    session.wait_for(b"add 1")
                    self.assertNotEqual(session.settings(), session.found)  # the editor's
                    session.proc.send_signal(number)
                    self.assertEqual(session.proc.wait(timeout=TIMEOUT), -number)
                    self.assertEqual(session.settings(), session.found)
                finally:
                    session.close()

    def test_a_signal_ignored_at_the_start_stays_ignored(self):
        session = Session(ignored=[signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT])
        try:
            session.type(b"add 5")
            session.wait_for(b"add 5")
            session.proc.send_signal(signal.SIGTERM)
            session.proc.send_signal(signal.SIGHUP)
            session.type(b"\x1c")  # Ctrl-\, whose signal is ignored: nothing happens
            time.sleep(0.3)
            self.assertIsNone(session.proc.poll())
            # Still editing: Ctrl-B moves back, as it does only in the editor.
            session.type(b"\x027\r")
            session.wait_for(b"set> ")
            self.assertEqual(session.stored(), [75])
            session.quit(self)
        finally:
            session.close()

    def test_a_stop_from_outside_gives_the_terminal_back_and_draws_the_line_again(self):
        session = Session()
        try:
            session.type(b"add 5")
            session.wait_for(b"add 5")
            session.proc.send_signal(signal.SIGTSTP)
            _, status = os.waitpid(session.proc.pid, os.WUNTRACED)
            self.assertTrue(os.WIFSTOPPED(status))
            self.assertEqual(session.settings(), session.found)
            session.proc.send_signal(signal.SIGCONT)
            session.wait_for(b"set> add 5")  # drawn afresh
            session.type(b"6\r")
            session.wait_for(b"set> ")
            self.assertEqual(session.stored(), [56])
            session.quit(self)
        finally:
            session.close()


class Terminal(unittest.TestCase):
    def test_a_non_blocking_terminal_is_waited_on(self):
        session = Session(blocking=False)
        try:
            for piece in [b"add 3\r", b"sea", b"rch 3\r"]:
                time.sleep(0.1)
                session.type(piece)
            session.wait_for(b"true")
            self.assertEqual(session.stored(), [3])
            session.type(b"\x04")
            self.assertEqual(session.proc.wait(timeout=TIMEOUT), 0)
            self.assertEqual(session.proc.stderr.read(), b"")
        finally:
            session.close()


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
