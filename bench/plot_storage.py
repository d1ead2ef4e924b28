#!/usr/bin/env python3
"""Plots the storage benchmark: time per operation against the number of
values stored, four buckets against seven, one panel per operation.

    build/dev/bench/intset_bench --benchmark_repetitions=5 \\
        --benchmark_out=storage.json --benchmark_out_format=json
    python3 bench/plot_storage.py storage.json doc/storage_bench.png

Reads Google Benchmark's JSON output. With repetitions, each point is the
median and its bar spans the fastest and the slowest run; without, a point
is the one run. Needs matplotlib (Debian python3-matplotlib).
"""
import json
import statistics
import sys
from collections import defaultdict

from plotting import plt, save
from matplotlib.ticker import FuncFormatter, LogLocator

OPERATIONS = [
    ("add", "add of a new value"),
    ("search", "search, members and absent values in turn"),
    ("remove", "remove of a value at its bucket's end"),
    ("toString", "toString, the show line"),
]
SPREADS = [("square", "four buckets", "tab:orange", "o"), ("random", "seven buckets", "tab:blue", "s")]
NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def read(path):
    """Times in ns of every run, by (operation, spread) and then by size."""
    with open(path, encoding="utf-8") as results:
        benchmarks = json.load(results)["benchmarks"]
    times = defaultdict(lambda: defaultdict(list))
    for run in benchmarks:
        if run.get("run_type", "iteration") != "iteration":
            continue  # medians, means, the fitted growth: computed here from the runs
        operation, spread, size = run.get("run_name", run["name"]).split("/")
        ns = run["real_time"] * NANOSECONDS[run["time_unit"]]
        times[(operation, spread)][int(size)].append(ns)
    return times


def duration(ns, _position=None):
    """A time for an axis: 20 ns, 5 µs, 1.5 ms."""
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if ns >= scale:
            return f"{ns / scale:g} {unit}"
    return f"{ns:g} ns"


def count(n, _position=None):
    return f"{n:,.0f}"


def plot(times, output):
    figure, axes = plt.subplots(2, 2, figsize=(9, 6.4), sharex=True)
    for panel, (operation, title) in zip(axes.flat, OPERATIONS):
        for spread, label, colour, marker in SPREADS:
            runs = times.get((operation, spread))
            if not runs:
                continue
            sizes = sorted(runs)
            medians = [statistics.median(runs[size]) for size in sizes]
            below = [m - min(runs[size]) for m, size in zip(medians, sizes)]
            above = [max(runs[size]) - m for m, size in zip(medians, sizes)]
            panel.errorbar(sizes, medians, yerr=[below, above], label=label, color=colour,
                           marker=marker, markersize=4, capsize=3, linewidth=1.5)
        panel.set_title(title, fontsize=10)
        panel.set_xscale("log")
        panel.set_yscale("log")
        panel.xaxis.set_major_formatter(FuncFormatter(count))
        panel.yaxis.set_major_locator(LogLocator(base=10))
        panel.yaxis.set_major_formatter(FuncFormatter(duration))
        panel.grid(True, which="major", linewidth=0.5, alpha=0.5)
        panel.grid(True, which="minor", linewidth=0.3, alpha=0.25)
    for panel in axes[1]:
        panel.set_xlabel("values in the set")
    for panel in axes[:, 0]:
        panel.set_ylabel("time per operation")
    axes[0][0].legend(loc="upper left", fontsize=9)
    repetitions = max(len(runs) for sizes in times.values() for runs in sizes.values())
    if repetitions > 1:
        figure.suptitle(f"The median of {repetitions} runs; each bar from the fastest to the slowest",
                        fontsize=9)
    figure.tight_layout()
    save(figure, output)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plot_storage.py RESULTS.json OUTPUT.png")
    times = read(sys.argv[1])
    if not times:
        sys.exit(f"plot_storage.py: no runs in {sys.argv[1]}")
    plot(times, sys.argv[2])


if __name__ == "__main__":
    main()
