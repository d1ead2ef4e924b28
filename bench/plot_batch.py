#!/usr/bin/env python3
"""Plots what bench/batch.sh prints: for each script, the commands a second
of each program with output to /dev/null and into a pipe, and the write
calls each made.

    bash bench/batch.sh build/release/intset OLD/intset > batch.txt
    python3 bench/plot_batch.py batch.txt doc/batch.png NAME...

OLD is the build folder of another version to compare with; the NAMEs label
the programs in the order batch.sh was given them (by default, their paths).
Needs matplotlib (Debian python3-matplotlib).
"""
import sys

from plotting import plt, save

COLOURS = ["tab:blue", "tab:orange", "tab:green", "tab:red"]


def read(path):
    """The rows of batch.sh's table: script, program, and its figures."""
    rows = []
    with open(path, encoding="utf-8") as table:
        for line in table:
            words = line.split()
            if len(words) == 7 and words[2].replace(".", "").isdigit():
                script, program, null, pipe, writes, _reads, _allocs = words
                rows.append((script, program, float(null), float(pipe), int(writes)))
    return rows


def plot(rows, names, output):
    scripts = list(dict.fromkeys(row[0] for row in rows))
    programs = list(dict.fromkeys(row[1] for row in rows))
    label = dict(zip(programs, names + programs[len(names):]))
    figures = {(row[0], row[1]): row[2:] for row in rows}
    figure, panels = plt.subplots(1, len(scripts) + 1, figsize=(3.3 * (len(scripts) + 1), 3.6))
    width = 0.8 / len(programs)

    def offset(p):
        return (p - (len(programs) - 1) / 2) * width

    for panel, script in zip(panels, scripts):
        for p, program in enumerate(programs):
            values = figures[(script, program)][:2]
            bars = panel.bar([w + offset(p) for w in range(2)], [v / 1e3 for v in values], width,
                             label=label[program], color=COLOURS[p % len(COLOURS)])
            panel.bar_label(bars, [f"{v / 1e3:,.0f}" for v in values], fontsize=7, padding=2)
        panel.set_xticks(range(2), ["to /dev/null", "into a pipe"], fontsize=8)
        panel.set_title(f"{script}: thousand commands a second", fontsize=9)
        panel.margins(y=0.15)
    calls = panels[-1]
    for p, program in enumerate(programs):
        writes = [figures[(script, program)][2] for script in scripts]
        bars = calls.bar([s + offset(p) for s in range(len(scripts))], writes, width,
                         label=label[program], color=COLOURS[p % len(COLOURS)])
        calls.bar_label(bars, [f"{w:,}" for w in writes], fontsize=7, padding=2)
    calls.set_xticks(range(len(scripts)), scripts, fontsize=8)
    calls.set_yscale("log")
    calls.set_ylim(10, max(row[4] for row in rows) * 100)
    calls.set_title("write calls, 200,000 commands", fontsize=9)
    calls.legend(fontsize=7, loc="upper left")
    for panel in panels:
        panel.grid(True, axis="y", linewidth=0.5, alpha=0.5)
        panel.set_axisbelow(True)
    figure.suptitle("Two scripts of 200,000 commands, the best of five runs on one core", fontsize=9)
    figure.tight_layout()
    save(figure, output)


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: plot_batch.py BATCH.txt OUTPUT.png [NAME...]")
    rows = read(sys.argv[1])
    if not rows:
        sys.exit(f"plot_batch.py: no rows of batch.sh in {sys.argv[1]}")
    plot(rows, sys.argv[3:], sys.argv[2])


if __name__ == "__main__":
    main()
