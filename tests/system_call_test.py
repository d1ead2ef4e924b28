#!/usr/bin/env python3
"""Faults of the console's system calls at every call: the k-th read of
standard input or write to standard output is interrupted, would block, is
cut short, or fails, for every k over a script, by a library preloaded into
the program.

Interruptions, would-block and short counts change nothing. An error gives
its line on standard error and status 1 after a prefix of the full output;
a read error ends the input at once, and a word or number it cut short is
not used.

    usage: system_call_test.py path/to/intset path/to/faulty_calls.so
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import unittest

BIN = None
LIBRARY = None
REASONS = {"EIO": b"Input/output error", "ENOSPC": b"No space left on device",
           "EPIPE": b"Broken pipe"}


def script():
    # Every number has seven digits and every search finds its value, so a
    # number cut short at a block's end answers differently if it is used.
    rng = random.Random(7)
    values = rng.sample(range(1000000, 9999999), 2000)
    lines = [b"add %d" % v for v in values]
    for i in range(20000):
        lines.append(b"search %d" % rng.choice(values) if i % 2000 else b"show")
    return b"\n".join(lines) + b"\nquit\n"


class EveryCall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.input = tempfile.TemporaryFile()
        cls.input.write(script())
        cls.input.flush()
        cls.full = cls.run_with(None)
        counts = tempfile.NamedTemporaryFile(delete=False)
        counts.close()
        cls.run_with(None, counts=counts.name)
        with open(counts.name) as f:
            cls.reads, cls.writes = map(int, f.read().split())
        os.unlink(counts.name)

    @classmethod
    def tearDownClass(cls):
        cls.input.close()

    @classmethod
    def run_with(cls, fault, counts=None):
        cls.input.seek(0)
        env = dict(os.environ, LD_PRELOAD=LIBRARY)
        env.pop("INTSET_FAULT", None)
        if fault:
            env["INTSET_FAULT"] = fault
        if counts:
            env["INTSET_CALLS"] = counts
        return subprocess.run([BIN], stdin=cls.input, capture_output=True, env=env, timeout=60,
                              preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN))

    def test_the_script_needs_several_calls_of_each(self):
        self.assertEqual((self.full.returncode, self.full.stderr), (0, b""))
        self.assertGreater(self.reads, 4)
        self.assertGreater(self.writes, 4)

    def test_interrupted_would_block_and_short_calls_change_nothing(self):
        for call, count in [("read", self.reads), ("write", self.writes)]:
            for what in ["EINTR", "EAGAIN", "short"]:
                for k in range(1, count + 1):
                    with self.subTest(fault=f"{call} {k} {what}"):
                        got = self.run_with(f"{call} {k} {what}")
                        self.assertEqual((got.returncode, got.stderr), (0, b""))
                        self.assertTrue(got.stdout == self.full.stdout)

    def test_an_error_ends_the_run_after_a_prefix_of_the_output(self):
        faults = [("read", self.reads, "EIO")]
        faults += [("write", self.writes, what) for what in ["EIO", "ENOSPC", "EPIPE"]]
        for call, count, what in faults:
            for k in range(1, count + 1):
                with self.subTest(fault=f"{call} {k} {what}"):
                    got = self.run_with(f"{call} {k} {what}")
                    self.assertEqual(got.returncode, 1)
                    self.assertEqual(got.stderr, b"intset: %s error: %s\n" % (call.encode(), REASONS[what]))
                    self.assertTrue(self.full.stdout.startswith(got.stdout),
                                    f"{len(got.stdout)} bytes, not a prefix")
                    if call == "read":
                        # All that was read before the failure was answered.
                        self.assertTrue(got.stdout.endswith(b"set> "))


if __name__ == "__main__":
    LIBRARY = os.path.abspath(sys.argv.pop(2))
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
