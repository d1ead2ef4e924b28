#!/usr/bin/env python3
"""Running out of memory at every point: a test build whose allocator fails
the k-th allocation, run for every k over representative runs, and the real
program under every address-space limit from the least it loads in.

Every run must end with "intset: out of memory" on standard error and status
1, after standard output that is a prefix of the full run's and holds all
that was written before the failure: the later the allocation that fails,
the more of the output is there. A run past the last allocation is the full
run. A death by signal fails. The address-space limits are taken from the
program as built: the least at which its --version runs, and up from there;
a run that the system's loader could not start gives no verdict.

    usage: out_of_memory_test.py path/to/intset path/to/intset_failing_allocation
INTSET_RUNNER, when set, is a command line that runs the programs (wine); only
the runs on scripts are made then, their CR LF line ends read as LF.
"""
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

from address_space import did_not_start, least_limit, run_limited, version_runs

BIN = None
FAILING = None
MESSAGE = b"intset: out of memory\n"
RUNNER = os.environ.get("INTSET_RUNNER", "").split()
TIMEOUT = 60  # seconds for any one run, which only a hang reaches


def representative_script():
    lines = [b"search 1", b"add 5", b"add 5", b"delete 9", b"show", b"add abc", b"frobnicate"]
    lines += [b"add %d" % (i * 65537 % 2147483647 - 1000000000) for i in range(150)]
    lines += [b"show", b"search 65537", b"delete 65537", b"delete 65537", b"show", b"search x",
              b"add 99999999999", b"quit", b"show"]
    return b"\n".join(lines) + b"\n"


def run_failing(arguments, script, k, folder, count=False):
    """Runs the failing build in `folder`; with `count`, it writes the number
    of allocations there, to the file "count"."""
    env = dict(os.environ, INTSET_FAIL_ALLOCATION=str(k))
    if count:
        env["INTSET_ALLOCATIONS"] = "count"
    got = subprocess.run([*RUNNER, FAILING, *arguments], input=script, capture_output=True,
                         env=env, cwd=folder, timeout=TIMEOUT)
    if RUNNER:
        got.stdout = got.stdout.replace(b"\r\n", b"\n")
        got.stderr = got.stderr.replace(b"\r\n", b"\n")
    return got


class EveryAllocation(unittest.TestCase):
    def every_k(self, arguments, script):
        full = run_failing(arguments, script, 0, self.work, count=True)
        self.assertIn(full.returncode, [0, 2], full.stderr)  # a signal's death is negative
        with open(os.path.join(self.work, "count")) as f:
            allocations = int(f.read())
        self.assertGreater(allocations, 0)
        previous = b""
        for k in range(1, allocations + 1):
            with self.subTest(k=k):
                got = run_failing(arguments, script, k, self.work)
                self.assertEqual((got.returncode, got.stderr), (1, MESSAGE))
                self.assertTrue(full.stdout.startswith(got.stdout))
                # Nothing written before an allocation is lost when it fails.
                self.assertGreaterEqual(len(got.stdout), len(previous))
                if not arguments:
                    # Every allocation comes after the first prompt; the last
                    # prompt written before it is there.
                    self.assertTrue(got.stdout.endswith(b"set> "), got.stdout[-40:])
                previous = got.stdout
        past = run_failing(arguments, script, allocations + 1, self.work)
        self.assertEqual((past.returncode, past.stdout, past.stderr),
                         (full.returncode, full.stdout, full.stderr))
        return allocations

    def setUp(self):
        self.work = os.environ.get("TMPDIR", "/tmp")
        self.work = os.path.join(self.work, f"intset-oom-{os.getpid()}")
        os.makedirs(self.work, exist_ok=True)

    def tearDown(self):
        for name in os.listdir(self.work):
            os.remove(os.path.join(self.work, name))
        os.rmdir(self.work)

    def test_a_representative_script(self):
        self.assertGreater(self.every_k([], representative_script()), 150)

    def test_all_that_was_written_before_the_failure_is_there(self):
        # Each add allocates one node, and nothing else allocates: the k-th
        # allocation is the k-th add's, after its prompt.
        script = b"".join(b"add %d\nsearch %d\n" % (i, i) for i in range(1, 301))
        for k in [1, 2, 3, 150, 300]:
            with self.subTest(k=k):
                got = run_failing([], script, k, self.work)
                self.assertEqual(got.stderr, MESSAGE)
                self.assertEqual(got.stdout, b"set> set> true\n" * (k - 1) + b"set> ")

    def test_the_command_line(self):
        for arguments in [["--version"], ["--help"], ["-x"], ["cmds.txt"], ["\x1b]0;x"]]:
            with self.subTest(arguments=arguments):
                self.every_k(arguments, b"")

    @unittest.skipIf(RUNNER, "a terminal of this system")
    def test_at_a_terminal_where_the_editor_opens(self):
        # Lines typed ahead, a completion, then, once all is answered,
        # Ctrl-D; every run hands the terminal back as it found it.
        typed = b"add 5\nadd 12\nsearch 1\t\nshow\n"
        shown = b"()-()-()-()-(5,12)-()-()\r\nset> "
        k = 1
        while True:
            pid, controller = pty.fork()
            if pid == 0:
                try:
                    os.environ["INTSET_FAIL_ALLOCATION"] = str(k)
                    os.environ["TERM"] = "xterm"
                    stderr = os.open(os.path.join(self.work, "err"),
                                     os.O_WRONLY | os.O_CREAT | os.O_TRUNC)
                    os.dup2(stderr, 2)
                    os.execv(FAILING, [FAILING])
                finally:
                    os._exit(127)  # the test goes on in the parent only
            try:
                found = termios.tcgetattr(controller)
                os.write(controller, typed)
                seen = read_to_the_end(controller, lambda seen: seen.endswith(shown), b"\x04")
                status = wait_for(pid)
                self.assertEqual(termios.tcgetattr(controller), found)
            finally:
                os.close(controller)
                end(pid)
            with open(os.path.join(self.work, "err"), "rb") as f:
                err = f.read()
            if status == 0:
                self.assertEqual(err, b"")
                self.assertIn(b"()-()-()-()-(5,12)-()-()", seen)
                break
            with self.subTest(k=k):
                self.assertEqual((status, err), (1, MESSAGE), seen[-200:])
            k += 1
            self.assertLess(k, 1000)
        self.assertGreater(k, 3)


def read_to_the_end(controller, ready, answer):
    """Reads a terminal's controller until the program on it is gone, writing
    `answer` once what was read is `ready`; returns what was read."""
    seen = b""
    answered = False
    deadline = time.monotonic() + TIMEOUT
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([controller], [], [], left)[0]:
            raise AssertionError(f"waited {TIMEOUT} s for the program to end its output,"
                                 f" got {seen[-200:]!r}")
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the terminal's other side is closed
            return seen
        if not chunk:
            return seen
        seen += chunk
        if not answered and ready(seen):
            os.write(controller, answer)
            answered = True


def wait_for(pid):
    """Waits for the child to end; returns its status, negative for a signal."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        if time.monotonic() > deadline:
            raise AssertionError(f"waited {TIMEOUT} s for the program to exit")
        time.sleep(0.01)


def end(pid):
    """Kills the child if it is still there and reaps it."""
    try:
        if os.waitpid(pid, os.WNOHANG)[0] == 0:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
    except ChildProcessError:
        pass  # already reaped


@unittest.skipIf(RUNNER, "address-space limits of this system")
class AddressSpace(unittest.TestCase):
    def test_every_limit_from_the_least_the_program_runs_in(self):
        # From the least limit at which the program answers --version up,
        # every limit either runs the script whole or ends in a report.
        script = b"".join(b"add %d\n" % (i * 65537 % 2147483647) for i in range(10000))
        script += b"search 65537\nshow\n"
        full = subprocess.run([BIN], input=script, capture_output=True, timeout=TIMEOUT)
        self.assertEqual((full.returncode, full.stderr), (0, b""))
        least = least_limit(version_runs(BIN))
        if least is None:
            self.skipTest("the program does not run within 1 GiB of address space here"
                          " (a sanitized build)")
        reports = unstarted = 0
        for kib in range(least, least + (64 << 10), 16):
            got = run_limited([BIN], kib, input=script, timeout=TIMEOUT)
            if did_not_start(got):
                unstarted += 1
                continue
            with self.subTest(kib=kib):
                if got.returncode == 0:
                    self.assertEqual((got.stdout, got.stderr), (full.stdout, b""))
                    # The script ran out of memory on the way up, and the
                    # loader failed at few limits, if any, above the least.
                    self.assertGreater(reports, 10)
                    self.assertLess(unstarted, reports)
                    return
                self.assertEqual((got.returncode, got.stderr), (1, MESSAGE))
                self.assertTrue(full.stdout.startswith(got.stdout))
                reports += 1
        self.fail(f"the script never ran whole within 64 MiB above the least limit, {least} KiB")


if __name__ == "__main__":
    FAILING = os.path.abspath(sys.argv.pop(2))
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
