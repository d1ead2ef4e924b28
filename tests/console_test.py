#!/usr/bin/env python3
"""The real console of the built program: when its output goes out, over
pipes, a pseudo-terminal and non-blocking descriptors, and how it ends.

    usage: console_test.py path/to/intset
"""
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from address_space import least_limit, run_limited, version_runs

BIN = None
TIMEOUT = 60.0  # seconds for any one reply or exit, which only a hang reaches


def read_until(fd, expected, timeout=TIMEOUT):
    """Reads from fd until the bytes read end with `expected`; returns them."""
    got = b""
    deadline = time.monotonic() + timeout
    while not got.endswith(expected):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"waited for {expected!r}, got {got[-200:]!r}")
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            continue
        except OSError:  # a pseudo-terminal whose other side has closed
            chunk = b""
        if not chunk:
            raise AssertionError(f"output ended waiting for {expected!r}, got {got[-200:]!r}")
        got += chunk
    return got


def run(script, **kwargs):
    return subprocess.run([BIN], input=script, capture_output=True, timeout=TIMEOUT, **kwargs)


def drain(fd, size=65536, timeout=TIMEOUT):
    """Reads fd, `size` bytes at most at a time, until its other side is
    gone; returns what was read."""
    got = b""
    deadline = time.monotonic() + timeout
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise AssertionError(f"waited {timeout} s for the output to end, got {got[-200:]!r}")
        try:
            chunk = os.read(fd, size)
        except OSError:  # a pseudo-terminal whose other side has closed
            return got
        if not chunk:
            return got
        got += chunk


class RepliesBeforeWaiting(unittest.TestCase):
    """Whoever sends one command and waits has its reply and the next prompt."""

    def round_trips(self, write_fd, read_fd, count=300):
        self.assertEqual(read_until(read_fd, b"set> "), b"set> ")
        for i in range(count):
            os.write(write_fd, b"add %d\n" % i)
            self.assertEqual(read_until(read_fd, b"set> "), b"set> ")
            os.write(write_fd, b"search %d\n" % i)
            self.assertEqual(read_until(read_fd, b"set> "), b"true\nset> ")
        os.write(write_fd, b"add 0\n")
        self.assertEqual(read_until(read_fd, b"set> "), b"WARNING: duplicate input: 0\nset> ")

    def test_over_pipes(self):
        with subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as proc:
            try:
                self.round_trips(proc.stdin.fileno(), proc.stdout.fileno())
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
            finally:
                proc.kill()

    def test_into_a_terminal(self):
        # Standard output a terminal: each line goes out at its end, and the
        # prompt, which has none, before the program reads.
        controller, terminal = pty.openpty()
        attributes = termios.tcgetattr(terminal)
        attributes[1] &= ~termios.OPOST  # line ends as written, no carriage returns added
        termios.tcsetattr(terminal, termios.TCSANOW, attributes)
        with subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=terminal) as proc:
            os.close(terminal)
            try:
                self.round_trips(proc.stdin.fileno(), controller, count=100)
                proc.stdin.close()
                self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
            finally:
                proc.kill()
                os.close(controller)

    def test_from_a_slow_writer(self):
        # Pieces cut inside words and between a command and its number; the
        # pauses only make separate reads likely, the answer is the same.
        pieces = [b"ad", b"d 1", b"2\nsho", b"w\nsearch", b"\n", b"12", b"\nadd 1",
                  b"2 dele", b"te 7\n", b"sh", b"ow"]
        want = run(b"".join(pieces)).stdout
        with subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as proc:
            for piece in pieces:
                proc.stdin.write(piece)
                proc.stdin.flush()
                time.sleep(0.02)
            out, _ = proc.communicate(timeout=TIMEOUT)
        self.assertEqual(out, want)
        self.assertEqual(out, b"set> set> ()-()-()-()-(12)-()-()\nset> true\nset> "
                              b"WARNING: duplicate input: 12\nset> "
                              b"WARNING: target value not found: 7\nset> ()-()-()-()-(12)-()-()\n"
                              b"set> ")


def bucket(value):
    """A value's bucket: its square wrapped to 32 bits, read as signed, modulo
    7 with the sign of the square; a negative remainder counts seven more."""
    square = value * value % (1 << 32)
    square -= (1 << 32) if square >= (1 << 31) else 0
    remainder = abs(square) % 7 * (1 if square >= 0 else -1)
    return remainder + 7 if remainder < 0 else remainder


class Writes(unittest.TestCase):
    def test_one_write_per_line_into_a_terminal(self):
        # The whole script is there at once: only the terminal's line rule
        # sends each line out as it ends.
        controller, terminal = pty.openpty()
        script = b"".join(b"search %d\n" % i for i in range(50)) + b"show\n"
        # LeakSanitizer cannot run under strace: a sanitized build goes without.
        options = os.environ.get("ASAN_OPTIONS")
        env = dict(os.environ, ASAN_OPTIONS=(options + ":" if options else "") + "detect_leaks=0")
        with tempfile.NamedTemporaryFile() as trace:
            with subprocess.Popen(["strace", "-qq", "-e", "trace=write", "-e", "signal=none",
                                   "-o", trace.name, BIN], stdin=subprocess.PIPE,
                                  stdout=terminal, env=env) as proc:
                os.close(terminal)
                proc.stdin.write(script)
                proc.stdin.close()
                drain(controller)
                self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
            os.close(controller)
            writes = [line for line in open(trace.name) if line.startswith("write(1,")]
        # The first prompt before the first read, then each of the 51 lines
        # as it ends, then the last prompt.
        self.assertEqual(len(writes), 53)
        self.assertTrue(writes[0].startswith('write(1, "set> ", 5)'), writes[0])
        self.assertTrue(all('\\n", ' in line for line in writes[1:-1]))

    def test_a_show_line_longer_than_the_buffer_into_a_pipe(self):
        values = [i * 65537 % 2147483647 - 1073741823 for i in range(12000)]
        buckets = [[] for _ in range(7)]
        for value in values:
            buckets[bucket(value)].append(value)
        line = "-".join("(" + ",".join(map(str, b)) + ")" for b in buckets).encode()
        self.assertGreater(len(line), 1 << 17)
        script = b"".join(b"add %d\n" % v for v in values) + b"show\nsearch 0\n"
        out = run(script)
        self.assertEqual(out.returncode, 0)
        self.assertEqual(out.stdout, b"set> " * len(values) + b"set> " + line + b"\nset> false\nset> ")


class Descriptors(unittest.TestCase):
    def test_rest_of_a_file_is_left_after_quit(self):
        # Far more than one buffer of input, so that some was read ahead.
        head = b"".join(b"add %d\n" % i for i in range(20000))
        # What follows the word quit, the character that ended it included,
        # is left for the next reader.
        for tail in [b"quit\nrest of the file\n", b"quit rest", b"quit", b"quit\n\nX\n",
                     b"quit\tX"]:
            with self.subTest(tail=tail), tempfile.TemporaryFile() as script:
                script.write(head + tail)
                script.seek(0)
                out = subprocess.run(["sh", "-c", f'"{BIN}" > /dev/null; cat'], stdin=script,
                                     capture_output=True, timeout=TIMEOUT)
                self.assertEqual(out.returncode, 0)
                self.assertEqual(out.stdout, tail[len(b"quit"):])

    def test_non_blocking_input_is_waited_on(self):
        reader, writer = os.pipe()
        os.set_blocking(reader, False)
        with subprocess.Popen([BIN], stdin=reader, stdout=subprocess.PIPE) as proc:
            os.close(reader)
            for piece in [b"add 3\n", b"sea", b"rch 3\nshow\n"]:
                time.sleep(0.05)  # the program finds the pipe empty, as a rule
                os.write(writer, piece)
            os.close(writer)
            out, _ = proc.communicate(timeout=TIMEOUT)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(out, b"set> set> true\nset> ()-()-(3)-()-()-()-()\nset> ")

    def test_non_blocking_output_is_waited_on(self):
        # About 2 MB of output into a pipe that its reader drains slowly.
        script = b"".join(b"add %d\n" % (i * 65537) for i in range(3000)) + b"show\n" * 60
        want = run(script).stdout
        self.assertGreater(len(want), 1 << 20)
        reader, writer = os.pipe()
        os.set_blocking(writer, False)
        with subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=writer,
                              stderr=subprocess.PIPE) as proc:
            os.close(writer)
            proc.stdin.write(script)
            proc.stdin.close()
            # Nothing is read until the pipe fills, and far more is to come:
            # the program meets a full pipe again and again.
            wait_until_filling(reader)
            got = drain(reader, size=4096)
            os.close(reader)
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)
            self.assertEqual(proc.stderr.read(), b"")
        self.assertEqual(got, want)


def wait_until_filling(reader, timeout=TIMEOUT):
    """Waits until the pipe that `reader` reads is half full or more (how
    full a pipe can get depends on the sizes of the writes into it)."""
    capacity = fcntl.fcntl(reader, fcntl.F_GETPIPE_SZ)
    deadline = time.monotonic() + timeout
    while held(reader) < capacity // 2:
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {timeout} s for the program to fill the pipe,"
                                 f" which holds {held(reader)} bytes")
        time.sleep(0.01)


def held(fd):
    """How many bytes are waiting in the pipe that fd reads."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]


class Interrupt(unittest.TestCase):
    def test_ctrl_c_ends_the_program_when_not_at_a_terminal(self):
        with subprocess.Popen([BIN], stdin=subprocess.PIPE, stdout=subprocess.PIPE) as proc:
            proc.stdin.write(b"add 1\n")
            proc.stdin.flush()
            self.assertEqual(read_until(proc.stdout.fileno(), b"set> set> "), b"set> set> ")
            proc.send_signal(signal.SIGINT)
            self.assertEqual(proc.wait(timeout=TIMEOUT), -signal.SIGINT)


class AtATerminal(unittest.TestCase):
    """The terminal as a shell hands it over: keys typed before the program
    started, and a job of more than one process."""

    def start(self, command, ahead=b""):
        """Runs `command` on a new pseudo-terminal in a process group of its
        own, `ahead` typed before it starts; returns it and the terminal."""
        controller, terminal = os.openpty()
        self.addCleanup(os.close, controller)
        os.write(controller, ahead)
        proc = subprocess.Popen(command, stdin=terminal, stdout=terminal,
                                stderr=subprocess.DEVNULL, process_group=0)
        os.close(terminal)  # the output ends as the program's does
        self.addCleanup(proc.wait, TIMEOUT)
        self.addCleanup(lambda: proc.poll() is None and os.killpg(proc.pid, signal.SIGKILL))
        return proc, controller

    def test_keys_typed_before_it_started_are_read(self):
        # Setting the terminal up for a line keeps what waits to be read.
        proc, controller = self.start([BIN], b"add 1\radd 2\rshow\rquit\r")
        got = drain(controller)
        self.assertIn(b"()-(1)-()-()-(2)-()-()\r\n", got)
        self.assertEqual(proc.wait(timeout=TIMEOUT), 0, got)

    def test_ctrl_z_stops_the_whole_job(self):
        # A job of the program and a process it started, as a shell's
        # pipeline would be: Ctrl-Z stops both, as the terminal's key does.
        with tempfile.TemporaryDirectory() as work:
            mark = os.path.join(work, "other")
            proc, controller = self.start(
                ["sh", "-c", 'sleep 60 & echo $! > "$1"; exec "$0"', BIN, mark])
            if b"\x1b[?2004h" not in read_until(controller, b"set> "):
                self.skipTest("a build without line editing: the terminal's Ctrl-Z")
            with open(mark) as f:
                other = int(f.read())
            self.addCleanup(os.kill, other, signal.SIGKILL)
            os.write(controller, b"\x1a")
            self.assertTrue(os.WIFSTOPPED(os.waitpid(proc.pid, os.WUNTRACED)[1]))
            # The other process stops as the signal reaches it, soon after.
            deadline = time.monotonic() + TIMEOUT
            while True:
                with open(f"/proc/{other}/stat") as f:
                    state = f.read().rsplit(") ", 1)[1][0]
                if state == "T" or time.monotonic() > deadline:
                    break
                time.sleep(0.01)
            os.killpg(proc.pid, signal.SIGCONT)
            self.assertEqual(state, "T")
            # Typed once the line is drawn again, in raw mode: not the
            # terminal's end of file.
            read_until(controller, b"set> ")
            os.write(controller, b"\x04")
            self.assertEqual(proc.wait(timeout=TIMEOUT), 0)


class OutOfMemory(unittest.TestCase):
    def test_reports_and_keeps_the_output_so_far(self):
        # The least address space the program runs in, then a little more,
        # which a few tens of thousands of values fill.
        base = least_limit(version_runs(BIN))
        if base is None:
            self.skipTest("the program does not run within 1 GiB of address space here")
        script = b"search 1\n" + b"".join(b"add %d\n" % (i * 65537 % 2147483647) for i in range(400000))
        out = run_limited([BIN], base + 1536, input=script, timeout=2 * TIMEOUT)
        self.assertEqual(out.returncode, 1)
        self.assertEqual(out.stderr, b"intset: out of memory\n")
        self.assertTrue(out.stdout.startswith(b"set> false\nset> set> "))
        self.assertEqual(out.stdout.replace(b"set> ", b""), b"false\n")


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
