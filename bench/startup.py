#!/usr/bin/env python3
"""Whole-process time of a two-line script, for two builds run in pairs:
what line editing costs a script, which should be nothing, since the editing
library is loaded only at a terminal.

    usage: python3 bench/startup.py EDITING PLAIN [RUNS]
           (for instance build/release/intset build/release-plain/intset 2000)

Each pair runs both programs one after the other, in alternating order, from
spawn to exit, with the script on standard input and the output to
/dev/null. Prints the median time of each, their ratio, and the ratio's
spread over the pairs.
"""
import os
import statistics
import sys
import tempfile
import time


def run(program, script):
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


def main():
    editing, plain = (os.path.abspath(p) for p in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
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
    print(f"{runs} pairs of runs of a two-line script, whole-process time")
    print(f"  with line editing    {median[editing] / 1000:8.1f} us median  ({editing})")
    print(f"  without line editing {median[plain] / 1000:8.1f} us median  ({plain})")
    print(f"  ratio of the medians {median[editing] / median[plain]:.3f}; ratio per pair:"
          f" median {statistics.median(ratios):.3f}, quartiles {quartiles[0]:.3f} to {quartiles[2]:.3f}")


if __name__ == "__main__":
    main()
