#!/usr/bin/env python3
"""What the line editor of the built program draws, as a terminal shows it:
its output over a pseudo-terminal fed to a terminal model (pyte). At every
width from 1 to 200 columns, with lines of several rows and wide
characters, and after each change of the window's width, the screen must
show the prompt and the line once, with the cursor where the line has it.

    usage: screen_test.py path/to/intset
"""
import os
import sys
import unittest
import unicodedata

from pseudo_terminal import Session

BIN = None
PROMPT = "set> "


def columns_of(c):
    if unicodedata.combining(c):
        return 0
    return 2 if unicodedata.east_asian_width(c) in "WF" else 1


def layout(text, width):
    """The rows that `text` takes from the first column of a screen `width`
    wide, a character that does not fit going to the next row; and the
    cursor's place after it, on the next row when the last is full."""
    rows, row, column = [], "", 0
    for c in text:
        if column + columns_of(c) > width:
            rows.append(row)
            row, column = "", 0
        row += c
        column += columns_of(c)
    if column == width:
        rows.append(row)
        row, column = "", 0
    rows.append(row)
    return rows, (len(rows) - 1, column)


def digits(count):
    return "".join(str(i % 10) for i in range(1, count + 1))


class Screen(unittest.TestCase):
    def shows(self, session, text, cursor):
        """Waits until the screen shows the prompt and `text` once from its
        top row, nothing else, with the cursor `cursor` characters into it."""
        columns = session.screen.columns
        rows, _ = layout(PROMPT + text, columns)
        _, at = layout(PROMPT + text[:cursor], columns)
        expected = [row.rstrip() for row in rows]
        if expected[-1] == "":
            expected.pop()  # the cursor's row after a full one, empty

        def drawn():
            lines = session.lines()
            return (lines[:len(expected)] == expected
                    and all(line == "" for line in lines[len(expected):])
                    and session.cursor() == at)

        session.wait(drawn, f"the line {text!r} at {columns} columns, the cursor at {at}")

    def test_every_width_from_1_to_200_columns(self):
        for width in range(1, 201):
            with self.subTest(width=width):
                # Three rows or so, wide characters where they fit.
                text = "add " + digits(max(1, 3 * width - len(PROMPT) - 6))
                if width >= 2:
                    text += "中文"
                session = Session(BIN, columns=width, rows=max(24, len(text) + 8),
                                  first_prompt=False)
                try:
                    self.shows(session, "", 0)
                    session.type(text.encode())
                    self.shows(session, text, len(text))
                    session.type(b"\x01")  # Ctrl-A
                    self.shows(session, text, 0)
                    session.type(b"\x1b[C" * 5)  # Right
                    self.shows(session, text, 5)
                finally:
                    session.close()

    def test_each_change_of_width_draws_the_line_again_once(self):
        for text, widths in [
            ("add " + digits(26), [80, 40, 13, 7, 1, 2, 5, 3, 200, 33, 80, 16, 17, 15]),
            ("add " + digits(296) + "中文字", [80, 200, 120, 50, 81, 10, 11, 12, 199, 80]),
        ]:
            with self.subTest(text=text):
                session = Session(BIN, columns=widths[0], rows=60, first_prompt=False)
                try:
                    self.shows(session, "", 0)
                    session.type(text.encode() + b"\x1b[D" * 3)
                    self.shows(session, text, len(text) - 3)
                    for width in widths[1:]:
                        session.resize(width, 60)
                        self.shows(session, text, len(text) - 3)
                    session.type(b"\x01")
                    self.shows(session, text, 0)
                finally:
                    session.close()


if __name__ == "__main__":
    BIN = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
