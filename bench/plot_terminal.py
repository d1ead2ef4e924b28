#!/usr/bin/env python3
"""Draws the README's picture of the program at work at a terminal: runs the
built program at a pseudo-terminal, types a short session into it (values
added, `show`, Tab listing the values that `search 1` can complete to, then
a reverse search of the history), and draws the screen that pyte, a terminal
model, shows at the end, cursor included.

    cmake --preset release && cmake --build --preset release
    python3 bench/plot_terminal.py build/release/intset doc/terminal.png

With `hint` after them, the picture of the hint and the marks instead: a
number out of range and a word that is no command marked, then a hint after
what is typed (pyte keeps no faint style: the script reads SGR 2 as its own):

    python3 bench/plot_terminal.py build/release/intset doc/hint.png hint

Every wait is for what the program draws, as the tests wait
(tests/pseudo_terminal.py). Needs pyte and matplotlib (Debian python3-pyte
and python3-matplotlib).
"""
import os
import sys
import tempfile

from plotting import plt, save
from matplotlib.patches import Rectangle

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import pseudo_terminal  # noqa: E402  (after the path it is found on)

COLUMNS, ROWS = 60, 11
VALUES = [12, 120, 17, 5, 1024]
KEYS = ", ".join([f"add {value} ⏎" for value in VALUES] +
                 ["show ⏎", "search 1 Tab", "Ctrl-U", "Ctrl-R", "1 2"])

BACKGROUND, FOREGROUND = "#1d1f21", "#d8dee3"
# pyte's colour names, as a terminal's palette shows them.
PALETTE = {"black": "#1d1f21", "red": "#e06c75", "green": "#98c379", "brown": "#e5c07b",
           "blue": "#61afef", "magenta": "#c678dd", "cyan": "#56b6c2", "white": "#d8dee3"}
FAINT = "#7f848e"
FONT = {"family": "DejaVu Sans Mono", "size": 11}
CELL_WIDTH, CELL_HEIGHT = 0.602 * 11 / 72, 1.25 * 11 / 72  # inches: the font's advance and line


def session(program):
    """The screen once the keys are typed: pyte's, and the cursor."""
    with tempfile.TemporaryDirectory() as home:
        # No history file, and a home of its own, so that no file of the
        # person's is read or written and the picture is the same every time.
        env = {"HOME": home, "XDG_STATE_HOME": home, "XDG_CONFIG_HOME": home, "INTSET_HISTORY": ""}
        terminal = pseudo_terminal.Session(program, columns=COLUMNS, rows=ROWS, env=env)
        try:
            for value in VALUES:
                terminal.enter(b"add %d\r" % value)
            terminal.enter(b"show\r")
            terminal.type(b"search 1\t")
            listed = "  ".join(str(value) for value in sorted(v for v in VALUES if str(v).startswith("1")))
            terminal.wait(lambda: any(row.split() == listed.split() for row in terminal.lines()),
                          "the Tab list")
            terminal.type(b"\x15\x1212")  # Ctrl-U, Ctrl-R, 1, 2
            terminal.wait(lambda: any(row.startswith("(reverse-i-search)`12': ")
                                      for row in terminal.lines()), "the search")
            return terminal.screen, terminal.cursor()
        finally:
            terminal.close()


HINT_LINES = [b"add 1024", b"add 99999999999", b"shw", b"search 1024"]
HINT_KEYS = ", ".join([line.decode() + " ⏎" for line in HINT_LINES] + ["search"])


def hint_session(program):
    """The screen once HINT_LINES are entered and "search" is typed: the
    marks of the lines entered, and the hint after the last."""
    with tempfile.TemporaryDirectory() as home:
        env = {"HOME": home, "XDG_STATE_HOME": home, "XDG_CONFIG_HOME": home, "INTSET_HISTORY": ""}
        # Faint (SGR 2, and 22 that ends it) kept as italics, which the
        # program never draws, to be drawn faint.
        screen_class = pseudo_terminal.pyte.Screen
        sgr = screen_class.select_graphic_rendition
        screen_class.select_graphic_rendition = lambda self, *attrs, **kw: sgr(
            self, *[3 if a == 2 else 23 if a == 22 else a for a in attrs], **kw)
        terminal = pseudo_terminal.Session(program, columns=COLUMNS, rows=ROWS, env=env)
        screen = terminal.screen
        try:
            for line in HINT_LINES:
                terminal.enter(line + b"\r")
            terminal.type(b"search")
            terminal.wait(lambda: terminal.lines()[terminal.cursor()[0]] == "set> search 1024",
                          "the hint")
            return screen, terminal.cursor()
        finally:
            terminal.close()


def colour(name, default):
    if name == "default":
        return default
    if name in PALETTE:
        return PALETTE[name]
    return "#" + name if len(name) == 6 else default


def draw(screen, cursor, output, keys=KEYS):
    width, height = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
    margin, caption = 0.18, 0.32
    figure = plt.figure(figsize=(width + 2 * margin, height + 2 * margin + caption))
    axes = figure.add_axes((0, 0, 1, 1))
    axes.set_xlim(-margin, width + margin)
    axes.set_ylim(-margin - caption, height + margin)
    axes.axis("off")
    axes.add_patch(Rectangle((-margin, -margin), width + 2 * margin, height + 2 * margin,
                             color=BACKGROUND))
    for y in range(ROWS):
        row = screen.buffer[y]
        for x in range(COLUMNS):
            cell = row[x]
            fg, bg = colour(cell.fg, FOREGROUND), colour(cell.bg, BACKGROUND)
            if cell.italics:
                fg = FAINT
            if cell.reverse != ((y, x) == cursor):
                fg, bg = bg, fg
            left, bottom = x * CELL_WIDTH, height - (y + 1) * CELL_HEIGHT
            if bg != BACKGROUND:
                axes.add_patch(Rectangle((left, bottom), CELL_WIDTH, CELL_HEIGHT, color=bg))
            if cell.data.strip():
                axes.text(left, bottom + 0.28 * CELL_HEIGHT, cell.data, color=fg,
                          fontweight="bold" if cell.bold else "normal", **FONT)
                if cell.underscore:
                    axes.plot([left, left + CELL_WIDTH], [bottom + 0.15 * CELL_HEIGHT] * 2,
                              color=fg, linewidth=0.8)
    axes.text(0, -margin - caption / 2, "typed: " + keys, color="#555555", va="center",
              family="DejaVu Sans", size=8)
    save(figure, output, dpi=110)


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "hint"):
        sys.exit("usage: plot_terminal.py PATH/TO/intset OUTPUT.png [hint]")
    if len(sys.argv) == 4:
        screen, cursor = hint_session(sys.argv[1])
        draw(screen, cursor, sys.argv[2], HINT_KEYS)
    else:
        screen, cursor = session(sys.argv[1])
        draw(screen, cursor, sys.argv[2])


if __name__ == "__main__":
    main()
