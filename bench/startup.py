#!/usr/bin/env python3
"""Start-up of two builds run in pairs: the whole-process time of a two-line
script, what line editing costs a script, which should be nothing; or with
--terminal the time to the first prompt at a pseudo-terminal, where one
build edits lines and the other reads plainly.

    usage: python3 bench/startup.py [--terminal] EDITING PLAIN [RUNS]
           (for instance build/release/intset build/release-plain/intset 2000)

Each pair runs both programs one after the other, in alternating order, from
spawn to exit with the script on standard input and the output to
/dev/null, or from spawn to the first prompt read off the terminal (then
Ctrl-D ends the run). Prints the median time of each, their ratio, and the
ratio's spread over the pairs.
"""
import os
import select
import statistics
import sys
import tempfile
import time


def whole_run(program, script):
    """Spawns the program on the script; returns the nanoseconds to its exit."""
    with open(script, "rb") as stdin, open(os.devnull, "wb") as stdout:
        actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, stdout.fileno(), 1)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(program, [program], {}, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter_ns() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return elapsed


def first_prompt(program, script, env=None):
    """Spawns the program at a pseudo-terminal, with TERM=xterm and `env`
    alone for its environment; returns the nanoseconds to its first prompt."""
    controller, terminal = os.openpty()
    try:
        actions = [(os.POSIX_SPAWN_DUP2, terminal, 0), (os.POSIX_SPAWN_DUP2, terminal, 1)]
        start = time.perf_counter_ns()
        pid = os.posix_spawn(program, [program], {"TERM": "xterm", **(env or {})},
                             file_actions=actions)
        os.close(terminal)  # the program's alone: its end ends the reads below
        seen = b""
        while b"set> " not in seen:
            if not select.select([controller], [], [], 60)[0]:
                sys.exit(f"{program} showed no prompt within a minute")
            seen += os.read(controller, 4096)
        elapsed = time.perf_counter_ns() - start
        os.write(controller, b"\x04")  # Ctrl-D ends it, edited or not
        while select.select([controller], [], [], 60)[0]:
            try:
                if not os.read(controller, 4096):
                    break
            except OSError:  # the program is gone
                break
        _, status = os.waitpid(pid, 0)
    finally:
        os.close(controller)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{program} failed")
    return elapsed


def main():
    arguments = sys.argv[1:]
    terminal = "--terminal" in arguments
    if terminal:
        arguments.remove("--terminal")
        run = first_prompt
    else:
        run = whole_run
    editing, plain = (os.path.abspath(p) for p in arguments[0:2])
    runs = int(arguments[2]) if len(arguments) > 2 else 2000
    with tempfile.NamedTemporaryFile("wb", delete=False) as f:
        f.write(b"add 5\nsearch 5\n")
        script = f.name
    try:
        for _ in range(50):  # warm the caches
            run(editing, script)
            run(plain, script)
        times = {editing: [], plain: []}
        ratios = []
        for i in range(runs):
            order = (editing, plain) if i % 2 == 0 else (plain, editing)
            pair = {program: run(program, script) for program in order}
            for program, elapsed in pair.items():
                times[program].append(elapsed)
            ratios.append(pair[editing] / pair[plain])
    finally:
        os.unlink(script)
    median = {program: statistics.median(t) for program, t in times.items()}
    quartiles = statistics.quantiles(ratios, n=4)
    what = "time to the first prompt at a terminal" if terminal else "two-line script, whole-process time"
    print(f"{runs} pairs of runs, {what}")
    print(f"  with line editing    {median[editing] / 1000:8.1f} us median  ({editing})")
    print(f"  without line editing {median[plain] / 1000:8.1f} us median  ({plain})")
    print(f"  ratio of the medians {median[editing] / median[plain]:.3f}; ratio per pair:"
          f" median {statistics.median(ratios):.3f}, quartiles {quartiles[0]:.3f} to {quartiles[2]:.3f}")


if __name__ == "__main__":
    main()
