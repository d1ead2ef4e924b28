#!/usr/bin/env python3
"""Writes character_classes.tab, the classes of characters that the line
editor's fuzz model groups graphemes and words by, from the Unicode
Character Database's own files (Debian's package unicode-data puts them in
/usr/share/unicode), not from the editor's table, nor from the Python
module that the editor's table is written from:

    python3 fuzz/character_classes.py [UCD-FOLDER] > fuzz/character_classes.tab
    python3 fuzz/character_classes.py --check [UCD-FOLDER]

With --check it writes nothing, and fails when character_classes.tab is not
what it would write (status 77, which the test takes as skipped, when the
database is not there).

The database's version may be newer than the editor's: the characters that
came after the editor's version (DerivedAge.txt) are taken as unassigned, as
the editor takes them. The editor's version is read from editor/columns.cpp.

How a character joins others is its Grapheme_Cluster_Break
(auxiliary/GraphemeBreakProperty.txt), with what the editor does its own
way, as its characters.h and columns.py say:
  - format characters (Cf) take no column and join the character before,
    where Unicode makes them controls (or prepends them to what follows),
    all but the soft hyphen, which takes a column and stands alone;
  - every spacing mark (Mc) joins the character before, also the few that
    Unicode leaves out of its SpacingMark;
  - the two halfwidth Katakana sound marks (Lm) take a column and stand
    alone, where Unicode extends the grapheme with them;
  - nothing is prepended: Prepend characters start a grapheme of their own;
  - unassigned characters are others, even the default ignorable ones.
A word is letters, digits and marks (general categories L*, N*, M*, from
UnicodeData.txt); white space is White_Space (PropList.txt).
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = sys.argv[1:2] == ["--check"]
ARGUMENTS = sys.argv[2:] if CHECK else sys.argv[1:]
FOLDER = ARGUMENTS[0] if ARGUMENTS else "/usr/share/unicode"

# The classes, in the order of editor_fuzz.cpp's Joins.
CLASSES = ["OTHER", "CONTROL", "EXTEND", "ZWJ", "REGIONAL", "L", "V", "T", "LV", "LVT"]
WORD, SPACE = 0x10, 0x20


def editor_version():
    with open(os.path.join(HERE, "..", "editor", "columns.cpp"), encoding="utf-8") as f:
        found = re.search(r"from Unicode (\d+)\.(\d+)", f.read())
    if not found:
        sys.exit("no Unicode version in editor/columns.cpp")
    return int(found.group(1)), int(found.group(2))


def properties(name, only=None):
    """Each code point's value in a file of `range ; value` lines (those of
    the value `only`, where one code point has several)."""
    values = {}
    with open(os.path.join(FOLDER, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#")[0].strip()
            if not line:
                continue
            where, value = (part.strip() for part in line.split(";")[:2])
            if only is not None and value != only:
                continue
            first, _, last = where.partition("..")
            for c in range(int(first, 16), int(last or first, 16) + 1):
                values[c] = value
    return values


def categories():
    found = {}
    first = None
    with open(os.path.join(FOLDER, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            c, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = c
                continue
            for x in range(first if name.endswith(", Last>") else c, c + 1):
                found[x] = category
    return found


def classes():
    version = editor_version()
    ages = properties("DerivedAge.txt")
    newest = max(tuple(int(p) for p in a.split(".")) for a in ages.values())
    if newest < version:
        sys.exit(f"the database is of Unicode {newest}, older than the editor's {version}")
    breaks = properties(os.path.join("auxiliary", "GraphemeBreakProperty.txt"))
    category = categories()
    space = properties("PropList.txt", "White_Space")

    def of(c):
        age = ages.get(c)
        if 0xD800 <= c <= 0xDFFF:
            return CLASSES.index("CONTROL")
        if age is None or tuple(int(p) for p in age.split(".")) > version:
            return 0  # not yet assigned, for the editor
        general = category.get(c, "Cn")
        kind = breaks.get(c, "Other")
        if general == "Cf" and kind != "ZWJ":
            kind = "Other" if c == 0xAD else "Extend"
        elif general == "Mc":
            kind = "Extend"
        elif kind == "Extend" and general == "Lm":
            kind = "Other"
        kind = {"CR": "CONTROL", "LF": "CONTROL", "Control": "CONTROL",
                "SpacingMark": "EXTEND", "Extend": "EXTEND", "ZWJ": "ZWJ",
                "Regional_Indicator": "REGIONAL"}.get(kind, kind)
        value = CLASSES.index(kind) if kind in CLASSES else 0
        if general[0] in "LNM":
            value |= WORD
        if c in space:
            value |= SPACE
        return value

    runs = []
    for c in range(0x110000):
        value = of(c)
        if not runs or runs[-1][1] != value:
            runs.append((c, value))
    return version, runs


def main():
    if CHECK and not os.path.isdir(FOLDER):
        print(f"no Unicode database in {FOLDER}: install unicode-data")
        sys.exit(77)
    text = table()
    if not CHECK:
        sys.stdout.write(text)
        return
    with open(os.path.join(HERE, "character_classes.tab"), encoding="utf-8") as f:
        if f.read() != text:
            sys.exit("fuzz/character_classes.tab is not what character_classes.py writes: "
                     "write it again")
    print("fuzz/character_classes.tab is what character_classes.py writes")


def table():
    version, runs = classes()

    def named(value):
        names = [CLASSES[value & 0x0F]]
        names += ["WORD"] if value & WORD else []
        names += ["SPACE"] if value & SPACE else []
        return " | ".join(names)

    cells = [f"{{0x{c:06X}, {named(value)}}}," for c, value in runs]
    rows = "\n".join("    " + " ".join(cells[i:i + 4]) for i in range(0, len(cells), 4))
    return f"""\
// The classes of characters for the line editor's fuzz model, written by
// character_classes.py from the Unicode Character Database's files, for
// Unicode {version[0]}.{version[1]}, the editor's, apart from the editor's own table: every
// run of characters of one class (editor_fuzz.cpp's Joins), a word's
// (WORD) or white space (SPACE), from its first.
// clang-format off
{rows}
// clang-format on
"""


if __name__ == "__main__":
    main()
