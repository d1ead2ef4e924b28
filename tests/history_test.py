#!/usr/bin/env python3
"""The history's file with the built program at a real terminal (a
pseudo-terminal): lines typed and quit come back with Up in the next run;
two runs at once keep all their lines; a file that cannot be used, or 30 MB
of noise, leaves the run as it is without one; a piped run reads and writes
no history at all.

    usage: history_test.py path/to/intset
"""
import os
import random
import stat
import subprocess
import sys
import tempfile
import unittest

from pseudo_terminal import UP, Session

BIN = None


class History(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.state = os.path.join(self.folder.name, "state")
        self.file = os.path.join(self.state, "intset", "history")
        self.env = {"XDG_STATE_HOME": self.state, "HOME": self.folder.name}

    def tearDown(self):
        self.folder.cleanup()

    def session(self, env=None):
        return Session(BIN, env=dict(self.env, **(env or {})))

    def run_lines(self, lines, env=None):
        """Types `lines`, then quit; returns the screen."""
        session = self.session(env)
        try:
            for line in lines:
                session.enter(line)
            session.quit(self)
            return session.text()
        finally:
            session.close()

    def test_lines_typed_come_back_with_up_in_the_next_run(self):
        self.run_lines([b"add 5\r", b"search 5\r"])
        self.assertEqual(stat.S_IMODE(os.stat(self.file).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.dirname(self.file)).st_mode), 0o700)
        with open(self.file, "rb") as f:
            self.assertEqual(f.read(), b"add 5\nsearch 5\nquit\n")
        session = self.session()
        try:
            session.enter(UP + UP + UP + b"\r")
            self.assertEqual(session.stored(), [5])
            session.enter(UP * 4 + b"\r")  # search 5, behind show, add 5 and quit
            self.assertIn("true", session.lines())
            session.quit(self)
        finally:
            session.close()

    def test_two_runs_at_once_keep_all_their_lines(self):
        first, second = self.session(), self.session()
        try:
            for i in range(20):
                first.enter(b"add %d\r" % i)
                second.enter(b"search %d\r" % i)
            first.quit(self)
            second.quit(self)
        finally:
            first.close()
            second.close()
        with open(self.file, "rb") as f:
            kept = f.read().split(b"\n")
        self.assertEqual([line for line in kept if line.startswith(b"add")],
                         [b"add %d" % i for i in range(20)])
        self.assertEqual([line for line in kept if line.startswith(b"search")],
                         [b"search %d" % i for i in range(20)])

    def test_a_file_that_cannot_be_used_changes_nothing(self):
        typed = [b"add 5\r", b"search 5\r", b"show\r"]
        without = self.run_lines(typed, {"INTSET_HISTORY": ""})
        os.makedirs(self.file)  # a folder in its place
        self.assertEqual(self.run_lines(typed), without)
        self.assertEqual(os.listdir(self.file), [])
        # A file of the name that is no file: a pipe.
        os.rmdir(self.file)
        os.mkfifo(self.file)
        self.assertEqual(self.run_lines(typed), without)

    def test_thirty_megabytes_of_noise(self):
        os.makedirs(os.path.dirname(self.file))
        noise = random.Random(30).randbytes(30_000_000)
        with open(self.file, "wb") as f:
            f.write(noise + b"\nadd 77\n")
        session = self.session()
        try:
            session.enter(UP + b"\r")
            self.assertEqual(session.stored(), [77])
            session.quit(self)
        finally:
            session.close()
        # The run brought the file back to its bound: its newest lines.
        size = os.path.getsize(self.file)
        self.assertLessEqual(size, 1 << 20)
        with open(self.file, "rb") as f:
            self.assertTrue(f.read().endswith(b"\nadd 77\nshow\nquit\n"))

    def test_a_piped_run_keeps_no_history(self):
        # Output to a pipe, and to a terminal with the input from a pipe.
        controller, terminal = os.openpty()
        try:
            for stdout in [subprocess.PIPE, terminal]:
                with self.subTest(terminal=stdout == terminal):
                    got = subprocess.run([BIN], input=b"add 5\nshow\nquit\n", stdout=stdout,
                                         stderr=subprocess.PIPE, timeout=60,
                                         env=dict(os.environ, **self.env))
                    self.assertEqual((got.returncode, got.stderr), (0, b""))
                    self.assertFalse(os.path.exists(self.state))
        finally:
            os.close(controller)
            os.close(terminal)


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    os.environ.pop("INTSET_HISTORY", None)
    unittest.main(verbosity=2)
