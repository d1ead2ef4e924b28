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
                                 [--piece I/N] [TEST...]
With --piece, the runs at a terminal are shared among N runs of this script
side by side: this one makes every N-th, from the I-th (from 1), and each
share goes over the whole range of allocations and limits. TEST names the
tests to run, as unittest takes them (EveryAllocation.test_the_command_line).
INTSET_RUNNER, when set, is a command line that runs the programs (wine); only
the runs on scripts are made then, their CR LF line ends read as LF.
"""
import os
import re
import resource
import subprocess
import sys
import unittest

from address_space import did_not_start, least_limit, run_limited, version_runs

BIN = None
FAILING = None
MESSAGE = b"intset: out of memory\n"
RUNNER = os.environ.get("INTSET_RUNNER", "").split()
TIMEOUT = 60  # seconds for any one run, which only a hang reaches
PIECE, PIECES = 0, 1  # this run's share of the runs at a terminal (see --piece)


def share(first, stop, step):
    """The values of range(first, stop, step) that are this run's."""
    return range(first + PIECE * step, stop, PIECES * step)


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
        # Every allocation in turn, until the whole session runs; the
        # history's file is read at the start and written as lines are entered.
        history = os.path.join(self.work, "history")
        for k in share(1, 5000, 1):
            with self.subTest(k=k):
                with open(history, "wb") as f:
                    f.write(b"delete 3\nsearch 4\n")
                env = {"INTSET_FAIL_ALLOCATION": str(k), "INTSET_HISTORY": history}
                if at_a_terminal(self, FAILING, env=env):
                    break
        else:
            self.fail("the session never ran whole")
        self.assertGreater(k, 3)


# What is typed at a terminal, a line at a time: lines, a completion, a
# line recalled and edited, a search, then Ctrl-D.
TYPED = [b"add 5\r", b"add 12\r", b"search 1\t\r", b"\x1b[A\x7f\x7f5\r", b"\x12add 5\r",
         b"show\r", b"\x04"]
SHOWN = b"()-()-()-()-(5,12)-()-()"


def at_a_terminal(test, program, env=None, limit=None):
    """Types TYPED into `program` at a terminal, each line once the one
    before it is answered, and checks how the run ended: the whole run, or
    the message on a line of its own with status 1; the terminal as found
    either way. Returns whether the run was whole; None when the program did
    not start (the system's loader found too little memory)."""
    from pseudo_terminal import PASTE_ON, PROMPT, Session

    session = Session(program, env=env, limit=limit, first_prompt=False, errors_shown=True)
    try:
        prompt = re.compile(b"set> ")
        for keys in TYPED:
            session.wait(lambda: prompt.search(session.seen) or session.proc.poll() is not None,
                         "the prompt, or the program's end")
            if session.proc.poll() is not None:
                break
            session.seen = b""
            prompt = PROMPT
            session.type(keys)
        status = session.ended()
        output = session.output.replace(b"\r\n", b"\n")
        if status == 127:
            return None  # the system's loader, which exits so, found too little
        test.assertEqual(session.settings(), session.found, output[-300:])
        if status == 0:
            test.assertIn(SHOWN, output)
            test.assertNotIn(b"intset:", output)
            return True
        test.assertEqual(status, 1, output[-300:])
        test.assertTrue(output.endswith(MESSAGE), output[-300:])
        if PASTE_ON in session.output:
            # The editor drew: the message is on a line of its own below its line.
            test.assertIn(MESSAGE.decode().rstrip(), session.lines(), session.text())
        return False
    finally:
        session.close()


def limited(kib):
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))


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

    def test_every_limit_at_a_terminal_from_the_least_the_program_starts_in(self):
        if subprocess.run([BIN], input=b"", capture_output=True, timeout=60,
                          preexec_fn=limited(65536)).returncode != 0:
            self.skipTest("the program does not run within 64 MiB of address space here"
                          " (a sanitized build)")
        # From below the least limit at which --version runs, where start-up
        # itself runs out, to well above the first whole run.
        least = least_limit(version_runs(BIN))
        verdicts = {}
        for kib in share(least - 256, least + 16384, 4):
            with self.subTest(kib=kib):
                verdict = at_a_terminal(self, BIN, limit=kib)
                verdicts.setdefault(verdict, []).append(kib)
                if verdict and kib >= verdicts[True][0] + 256:
                    break
        self.assertIn(True, verdicts, f"the session never ran whole from {least - 256} KiB"
                                      " to 16 MiB more")
        self.assertIn(False, verdicts, "no limit ran out of memory at a terminal")


if __name__ == "__main__":
    FAILING = os.path.abspath(sys.argv.pop(2))
    BIN = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 2 and sys.argv[1] == "--piece":
        piece, PIECES = map(int, sys.argv.pop(2).split("/"))
        PIECE = piece - 1
        del sys.argv[1]
    unittest.main(verbosity=2)
