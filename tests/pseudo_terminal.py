"""The built program over a pseudo-terminal, for the tests that type into it:
the bytes it writes are kept and fed to a terminal model (pyte), and every
wait is for an event (a pattern in the output, a screen, the exit). A wait
goes on while the program writes, up to a deadline that only a hang
reaches; once the program has written nothing for a few seconds, the event
is not coming, and the wait fails with what the program wrote.
"""
import fcntl
import os
import re
import resource
import select
import signal
import struct
import subprocess
import sys
import termios
import time

try:
    import pyte
except ImportError:
    # Debian's python3-pyte, installed for the system's python3, serves
    # another interpreter of the same version as well.
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte

TIMEOUT = 60.0  # the longest a wait takes, however much the program writes meanwhile
QUIET = 5.0     # how long a wait goes on once the program has stopped writing

# A new line's prompt: the line before it ended, then the prompt, with
# nothing but carriage returns and control sequences between.
PROMPT = re.compile(rb"\n(?:\r|\x1b\[[0-9;?]*[A-Za-z])*set> ")
# Bracketed paste, turned on for each line the editor reads.
PASTE_ON = b"\x1b[?2004h"
SHOW = re.compile(rb"\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)-"
                  rb"\(([-0-9,]*)\)-\(([-0-9,]*)\)-\(([-0-9,]*)\)(?=\r?\n)")

# The sequences that terminals send for the keys the tests type.
LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"


def set_size(fd, columns, rows):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class Session:
    """The program with a pseudo-terminal as standard input and output, in a
    process group of its own, as a shell runs a job; standard error a pipe,
    or with `errors_shown` the terminal too. `limit`: the address space, KiB."""

    def __init__(self, program, term="xterm", columns=80, rows=24, blocking=True, ignored=(),
                 echo=True, limit=None, env=None, first_prompt=True, errors_shown=False):
        self.controller, self.terminal = os.openpty()
        set_size(self.terminal, columns, rows)
        attributes = termios.tcgetattr(self.terminal)
        if not echo:
            attributes[3] &= ~termios.ECHO
        termios.tcsetattr(self.terminal, termios.TCSANOW, attributes)
        self.found = termios.tcgetattr(self.terminal)
        if not blocking:
            os.set_blocking(self.terminal, False)
        environment = {k: v for k, v in os.environ.items() if k != "TERM"}
        if term is not None:
            environment["TERM"] = term
        environment.update(env or {})

        def prepare():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_AS, (limit << 10, limit << 10))

        self.proc = subprocess.Popen([program], stdin=self.terminal, stdout=self.terminal,
                                     stderr=self.terminal if errors_shown else subprocess.PIPE,
                                     env=environment, process_group=0, preexec_fn=prepare)
        self.err = b""
        self.err_open = not errors_shown
        self.output = b""  # all the program wrote to the terminal
        self.seen = b""    # what it wrote since the last wait for a pattern
        self.given_up = None  # what a wait that gave up waited for: the session is lost
        self.screen = pyte.Screen(columns, rows)
        # What pyte answers (where its cursor is, for ESC [ 6 n) goes back to
        # the program, as a terminal's answers do.
        self.screen.write_process_input = lambda answer: self.type(answer.encode())
        self.stream = pyte.ByteStream(self.screen)
        if first_prompt:
            self.wait_for(b"set> ", "the first prompt")

    def type(self, data):
        os.write(self.controller, data)

    def resize(self, columns, rows):
        set_size(self.controller, columns, rows)
        self.screen.resize(rows, columns)
        self.proc.send_signal(signal.SIGWINCH)

    def pump(self, timeout):
        """Takes what the program wrote within `timeout` seconds; returns
        whether anything came."""
        sources = [self.controller] + ([self.proc.stderr] if self.err_open else [])
        ready = select.select(sources, [], [], timeout)[0]
        came = False
        if self.err_open and self.proc.stderr in ready:
            chunk = os.read(self.proc.stderr.fileno(), 65536)
            self.err += chunk
            self.err_open = bool(chunk)
            came = bool(chunk)
        if self.controller in ready:
            try:
                chunk = os.read(self.controller, 65536)
            except OSError:
                chunk = b""
            self.output += chunk
            self.seen += chunk
            self.stream.feed(chunk)
            came = came or bool(chunk)
        return came

    def wait(self, ready, what, timeout=TIMEOUT):
        """Waits until `ready()` holds, taking the output meanwhile: for up to
        `timeout` seconds, and QUIET seconds after the program last wrote.
        Once a wait has given up, every later one fails at once."""
        self.check_not_lost(what)
        start = last = time.monotonic()
        while not ready():
            now = time.monotonic()
            left = min(start + timeout, last + QUIET) - now
            if left <= 0:
                raise self.late(what, now - start, now - last)
            if self.pump(min(left, 0.2)):
                last = time.monotonic()
            elif self.proc.poll() is not None:
                while self.pump(0):
                    pass
                if not ready():
                    raise AssertionError(f"the program ended ({self.proc.returncode}) while"
                                         f" waiting for {what}; the output ended"
                                         f" {self.output[-300:]!r}, standard error {self.err!r}")

    def check_not_lost(self, what):
        if self.given_up is not None:
            raise AssertionError(f"no wait for {what}: the one for {self.given_up} gave up")

    def late(self, what, waited, quiet):
        """The failure of a wait for `what` that took `waited` seconds, the
        last `quiet` of them with nothing from the program: what it wrote."""
        self.given_up = what
        return AssertionError(f"waited {waited:.1f} s for {what}, the last {quiet:.1f} s with"
                              f" nothing written; the output ended {self.output[-300:]!r};"
                              f" the screen:\n{self.text()}")

    def wait_for(self, pattern, what=None):
        """Waits until what the program wrote since the last such wait
        matches `pattern`; returns the match."""
        regex = re.compile(re.escape(pattern) if isinstance(pattern, bytes) else pattern)
        found = []

        def matched():
            match = regex.search(self.seen)
            if match:
                found.append(match)
            return bool(match)

        self.wait(matched, what or repr(pattern))
        self.seen = self.seen[found[0].end():]
        return found[0]

    def enter(self, keys):
        """Types `keys`, which end with Enter, and waits for the next prompt."""
        self.type(keys)
        self.wait_for(PROMPT, f"the prompt after {keys!r}")

    def enter_awaiting(self, keys):
        """Types `keys`, which end with Enter and leave a number awaited on
        the next line, which has no prompt; waits for that line."""
        self.type(keys)
        self.wait_for(PASTE_ON, f"the next line after {keys!r}")

    def stored(self):
        """The values in the set, by way of show."""
        self.type(b"show\r")
        groups = self.wait_for(SHOW, "the reply to show").groups()
        self.wait_for(PROMPT, "the prompt after show")
        return [int(v) for group in groups for v in group.split(b",") if v]

    def take(self):
        """The values in the set, sorted, which are then deleted."""
        values = self.stored()
        for value in values:
            self.enter(b"delete %d\r" % value)
        return sorted(values)

    def lines(self):
        """The screen's rows, without the blanks at their ends."""
        return [row.rstrip() for row in self.screen.display]

    def text(self):
        return "\n".join(self.lines()).rstrip("\n")

    def cursor(self):
        return self.screen.cursor.y, self.screen.cursor.x

    def settings(self):
        return termios.tcgetattr(self.terminal)

    def ended(self, timeout=TIMEOUT):
        """Waits for the program's end, taking its output; returns its status
        as subprocess gives it (a negative number for a signal)."""
        self.wait(lambda: self.proc.poll() is not None, "the program's end", timeout)
        while self.pump(0) or self.err_open and self.pump(1):
            pass
        return self.proc.returncode

    def stopped(self, timeout=TIMEOUT):
        """Waits until the program has stopped (SIGTSTP), as `wait` waits."""
        self.check_not_lost("the program to stop")
        start = last = time.monotonic()
        while True:
            pid, status = os.waitpid(self.proc.pid, os.WUNTRACED | os.WNOHANG)
            if pid != 0:
                if os.WIFSTOPPED(status):
                    return
                raise AssertionError(f"the program ended instead of stopping: {status:#x}")
            now = time.monotonic()
            if now >= min(start + timeout, last + QUIET):
                raise self.late("the program to stop", now - start, now - last)
            if self.pump(0.05):
                last = time.monotonic()

    def quit(self, test):
        """Types quit; checks the status, the terminal as found and a silent
        standard error."""
        self.type(b"quit\r")
        test.assertEqual(self.ended(), 0)
        test.assertEqual(self.settings(), self.found)
        test.assertEqual(self.err, b"")

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait(timeout=TIMEOUT)
        if self.proc.stderr is not None:
            self.proc.stderr.close()
        os.close(self.controller)
        os.close(self.terminal)
