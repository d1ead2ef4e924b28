"""Runs of a program under an address-space limit: the least limit at which
it runs, found by bisection, and whether a run was stopped by the system's
loader before the program itself began."""
import resource
import subprocess

LOADER_STATUS = 127  # what the dynamic loader exits with when it cannot load the program


def limited(kib):
    """A preexec function that caps the child's address space at `kib` KiB."""
    return lambda: resource.setrlimit(resource.RLIMIT_AS, (kib << 10, kib << 10))


def run_limited(command, kib, timeout=60, **kwargs):
    """Runs `command` within `kib` KiB, its output captured; None when even
    the exec was refused for want of memory."""
    try:
        return subprocess.run(command, capture_output=True, timeout=timeout,
                              preexec_fn=limited(kib), **kwargs)
    except OSError:
        return None


def did_not_start(got):
    """Whether the loader gave up before the program ran: the exec refused,
    or the loader's status with its own message or with no output at all.
    A death by signal is never taken for this."""
    if got is None:
        return True
    return got.returncode == LOADER_STATUS and (
        b"error while loading shared libraries" in got.stderr or not (got.stdout or got.stderr))


def least_limit(runs, most=1 << 20):
    """The least limit in KiB, to a page, at which `runs(kib)` is true, by
    bisection below `most`; None when it is not true even there."""
    if not runs(most):
        return None
    low, high = 0, most  # runs(low) is false, runs(high) true
    while high - low > 4:
        middle = (low + high) // 2
        if runs(middle):
            high = middle
        else:
            low = middle
    return high


def version_runs(program):
    """A predicate for least_limit: `program --version` answers within the limit."""
    def runs(kib):
        got = run_limited([program, "--version"], kib, stdin=subprocess.DEVNULL)
        return got is not None and got.returncode == 0 and got.stdout.startswith(b"intset ")
    return runs
