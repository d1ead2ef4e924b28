#!/usr/bin/env python3
"""Start-up with a history file: the time to the first prompt at a
pseudo-terminal when the history's file is empty, holds its bound (1,000
lines), or 30 MB of lines or of noise. The runs of each kind take turns; each
starts from the same file (a link to it, which a run that brings the file
back to its bound renames a new file over, and leaves as it was).

    usage: python3 bench/history_startup.py PROGRAM [RUNS]
           (for instance build/release/intset 500)

Prints the median time of each kind and its ratio to the empty file's.
"""
import os
import random
import statistics
import sys
import tempfile

from startup import first_prompt


def files(folder):
    """The kinds of file, each written once: name and path."""
    lines = b"".join(b"add %d\n" % (i * 65537 % 2147483647) for i in range(3_000_000))
    kinds = {"empty": b""}
    kinds["at the bound"] = b"".join(lines.splitlines(keepends=True)[-1000:])
    kinds["30 MB of lines"] = lines[len(lines) - 30_000_000:].split(b"\n", 1)[1]
    kinds["30 MB of noise"] = random.Random(30).randbytes(30_000_000)
    paths = {}
    for name, text in kinds.items():
        paths[name] = os.path.join(folder, name.replace(" ", "_"))
        with open(paths[name], "wb") as f:
            f.write(text)
    return paths


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    with tempfile.TemporaryDirectory() as folder:
        originals = files(folder)
        history = os.path.join(folder, "history")
        times = {name: [] for name in originals}
        for i in range(runs + 20):
            names = list(originals)
            names = names[i % len(names):] + names[:i % len(names)]
            for name in names:
                if os.path.exists(history):
                    os.unlink(history)
                os.link(originals[name], history)
                elapsed = first_prompt(program, None, {"INTSET_HISTORY": history})
                if i >= 20:  # the first runs warm the caches
                    times[name].append(elapsed)
    empty = statistics.median(times["empty"])
    print(f"{runs} runs of each, time to the first prompt at a terminal ({program})")
    for name, kind in times.items():
        median = statistics.median(kind)
        print(f"  {name:16} {median / 1000:8.1f} us median, {median / empty:.3f} of the empty file's")


if __name__ == "__main__":
    main()
