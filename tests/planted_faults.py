#!/usr/bin/env python3
"""Plants small faults in the program, one at a time, and runs the tests on
each: what the suite lets through is what it does not check.

    usage: planted_faults.py [--build DIR] [--count N] [--seed S] [--jobs J]
                             [--tests REGEX] [--skip REGEX] [--list] [--again LOG]
                             FILE...

Each FILE (a source file of the program, relative to the repository) is
read for places where a fault can go: a comparison made strict or loose
(`<` and `<=`, `>` and `>=`), a test turned round (`==` and `!=`, `&&` and
`||`, a `!` dropped), a one added or dropped (`+ 1`, `- 1`), `true` and
`false` swapped, and a call on a line of its own dropped. N of each file's
(all with no --count), drawn with seed S, are planted in turn: the file is
rewritten with the one fault, DIR (a configured build, default build/dev)
is built, and ctest runs the tests that --tests selects and --skip does
not (default: all), J at
a time (default 6) as the build runs, each
within 30 s, stopping at the first failure. A fault that does not build
counts for nothing; one that every test passes is printed with its place.
The file is given back as it was after each fault, and when the script is
stopped; run it in a clean clone all the same, whose build is its own.
At the end: for each file, how many faults were planted, how many built,
and how many failed a test.

--list prints the places and plants nothing. --again plants, of those drawn,
only the faults that LOG (what an earlier run printed) shows passed: the
tests added since then, run on what they were written for.
"""
import argparse
import os
import random
import re
import signal
import subprocess
import sys

# (pattern, replacement, what): applied to one match on a line.
SWAPS = [
    (r" <= ", " < ", "<= made <"),
    (r" < ", " <= ", "< made <="),
    (r" >= ", " > ", ">= made >"),
    (r" > ", " >= ", "> made >="),
    (r" == ", " != ", "== made !="),
    (r" != ", " == ", "!= made =="),
    (r" && ", " || ", "&& made ||"),
    (r" \|\| ", " && ", "|| made &&"),
    (r"\((!)(?=[\w(*])", "(", "! dropped"),
    (r" \+ 1\b", "", "+ 1 dropped"),
    (r" - 1\b", "", "- 1 dropped"),
    (r"(?<=[\w)\]]) \+ (?=\w)", " + 1 + ", "+ 1 added"),
    (r"\btrue\b", "false", "true made false"),
    (r"\bfalse\b", "true", "false made true"),
]
# A statement that is a call alone on its line: `f(...);`, `a.b(...);`.
CALL = re.compile(r"^(\s*)(?!return\b|if\b|for\b|while\b|switch\b|case\b|delete\b)"
                  r"[\w:.\->\[\]]+\(.*\);\s*$")


def code_part(line):
    """The line with its comment cut and its literals blanked, the rest where
    it was; None for a line that is no code."""
    stripped = line.strip()
    if not stripped or stripped.startswith(("//", "#", "*", "/*")):
        return None
    code = re.sub(r'"(\\.|[^"\\])*"' + r"|'(\\.|[^'\\])*'",
                  lambda m: " " * len(m.group()), line)
    return code.split("//", 1)[0]


def places(path):
    """Every fault that can go into the file: (line index, new line, what)."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    found = []
    for i, line in enumerate(lines):
        code = code_part(line)
        if code is None:
            continue
        for pattern, replacement, what in SWAPS:
            for match in re.finditer(pattern, code):
                new = line[:match.start()] + match.expand(replacement) + line[match.end():]
                found.append((i, new, what))
        if CALL.match(code) and code.count("(") == code.count(")"):
            found.append((i, CALL.match(code).group(1) + ";", "call dropped"))
    return lines, found


def run(command, timeout=None):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=timeout).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/dev")
    parser.add_argument("--count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tests", default="")
    parser.add_argument("--skip", default="")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--again")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("files", nargs="+")
    arguments = parser.parse_args()

    faults = []
    originals = {}
    draw = random.Random(arguments.seed)
    for path in arguments.files:
        lines, found = places(path)
        originals[path] = "\n".join(lines)
        draw.shuffle(found)
        faults += [(path, lines, *place) for place in found[:arguments.count]]
    if arguments.again:
        with open(arguments.again, encoding="utf-8") as f:
            log = f.read()
        passed = set(re.findall(r"^\d+/\d+ (\S+):(\d+): (.+): passed\n    (.*)$", log, re.M))
        faults = [fault for fault in faults
                  if (fault[0], str(fault[2] + 1), fault[4], fault[3].strip()) in passed]
    if arguments.list:
        for path, _, i, new, what in sorted(faults, key=lambda f: (f[0], f[2])):
            print(f"{path}:{i + 1}: {what}: {new.strip()}")
        return 0

    def give_back(*_):
        for path, text in originals.items():
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        if _:
            sys.exit(1)

    signal.signal(signal.SIGTERM, give_back)
    signal.signal(signal.SIGINT, give_back)
    jobs = f"-j{arguments.jobs}"
    build = ["cmake", "--build", arguments.build, jobs]
    tests = ["ctest", "--test-dir", arguments.build, jobs, "--timeout", "30",
             "--stop-on-failure"]
    if arguments.tests:
        tests += ["-R", arguments.tests]
    if arguments.skip:
        tests += ["-E", arguments.skip]
    tally = {path: [0, 0, 0] for path in arguments.files}  # planted, built, failed a test
    try:
        for n, (path, lines, i, new, what) in enumerate(faults, 1):
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines[:i] + [new] + lines[i + 1:]))
            tally[path][0] += 1
            built = run(build) == 0
            failed = built and run(tests) != 0
            tally[path][1] += built
            tally[path][2] += failed
            verdict = "failed a test" if failed else "passed" if built else "does not build"
            print(f"{n}/{len(faults)} {path}:{i + 1}: {what}: {verdict}"
                  + (f"\n    {new.strip()}" if built and not failed else ""), flush=True)
            give_back()
    finally:
        give_back()
        run(build)
    for path, (planted, built, failed) in tally.items():
        share = f"{100 * failed // built} %" if built else "-"
        print(f"{path}: {planted} planted, {built} built, {failed} failed a test ({share})")
    planted, built, failed = (sum(t[k] for t in tally.values()) for k in range(3))
    print(f"all: {planted} planted, {built} built, {failed} failed a test")
    return 0


if __name__ == "__main__":
    sys.exit(main())
