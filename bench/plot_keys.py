#!/usr/bin/env python3
"""Measures and plots a key's cost against the line's length: the
instructions the program's line editor spends on a key (typing at the end,
deleting there, moving left and right, each drawn) on lines of 64 bytes to
16 KiB, alone and with the line marked and a hint shown as the program does
at a terminal, beside GNU readline's for the same keys, counted by callgrind.

    cmake --preset dev && cmake --build --preset dev --target intset_editor_keys
    python3 bench/plot_keys.py build/dev/bench/intset_editor_keys doc/key_cost.png

A key's cost at a length is the difference of two runs that differ only in
the number of keys, divided by it (bench/editor_keys.cpp). readline's side
is bench/readline_keys.cpp, built here with c++ against Debian's
libreadline-dev; without it, the editor alone is drawn. Prints the table it
draws. Needs valgrind and matplotlib (Debian python3-matplotlib).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from plotting import plt, save
from matplotlib.ticker import FuncFormatter

LENGTHS = [64, 256, 1024, 4096, 16384]
HERE = os.path.dirname(os.path.abspath(__file__))


def instructions(command):
    """What callgrind counts of a run of `command`."""
    env = dict(os.environ, INPUTRC="/dev/null", TERM="xterm")
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + command,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, check=True)
    return int(re.search(rb"Collected : (\d+)", run.stderr).group(1))


def per_key(program, length, keys, *how):
    """Instructions a key on a line of `length` bytes."""
    base = instructions([program, str(length), "0", *how])
    return (instructions([program, str(length), str(keys), *how]) - base) / keys


def build_readline(folder):
    """bench/readline_keys.cpp built against readline, or None without it."""
    compiler = shutil.which("c++")
    if compiler is None or not os.path.exists("/usr/include/readline/readline.h"):
        return None
    program = os.path.join(folder, "readline_keys")
    subprocess.run([compiler, "-O2", "-std=c++20", "-o", program,
                    os.path.join(HERE, "readline_keys.cpp"), "-lreadline"], check=True)
    return program


def count(n, _position=None):
    return f"{n:,.0f}"


def plot(series, output):
    figure, axes = plt.subplots(figsize=(6.4, 4))
    styles = zip(("tab:blue", "tab:green", "tab:orange"), ("o", "^", "s"), (-12, 6, 6))
    for (label, costs), (colour, marker, above) in zip(series, styles):
        axes.plot(LENGTHS, costs, label=label, color=colour, marker=marker, linewidth=1.5)
        for length, cost in zip(LENGTHS, costs):
            axes.annotate(count(cost), (length, cost), textcoords="offset points",
                          xytext=(0, above), ha="center", fontsize=7)
    axes.set_xscale("log", base=2)
    axes.set_yscale("log")
    axes.xaxis.set_major_formatter(FuncFormatter(count))
    axes.yaxis.set_major_formatter(FuncFormatter(count))
    axes.set_xticks(LENGTHS)
    axes.set_xlabel("bytes in the line")
    axes.set_ylabel("instructions a key (callgrind)")
    axes.set_title("A key's cost against the line's length, at 80 by 24", fontsize=10)
    axes.grid(True, which="major", linewidth=0.5, alpha=0.5)
    axes.margins(x=0.08, y=0.2)
    axes.legend(fontsize=8, loc="upper left")
    figure.tight_layout()
    save(figure, output)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_keys.py PATH/TO/intset_editor_keys OUTPUT.png")
    series = [("intset's line editor", [per_key(sys.argv[1], n, 4000) for n in LENGTHS]),
              ("the same, the line marked and a hint shown",
               [per_key(sys.argv[1], n, 4000, "marked") for n in LENGTHS])]
    with tempfile.TemporaryDirectory() as folder:
        readline = build_readline(folder)
        if readline is not None:
            said = subprocess.run([readline, "0", "0"], capture_output=True, text=True,
                                  env=dict(os.environ, INPUTRC="/dev/null"), check=True).stdout
            name = said.split(":")[0]  # GNU readline and its version
            series.append((name, [per_key(readline, n, 200) for n in LENGTHS]))
    print("bytes " + " ".join(f"{label!r:>24}" for label, _ in series))
    for i, length in enumerate(LENGTHS):
        print(f"{length:5} " + " ".join(f"{costs[i]:24,.0f}" for _, costs in series))
    plot(series, sys.argv[2])


if __name__ == "__main__":
    main()
