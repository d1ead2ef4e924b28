#!/usr/bin/env python3
"""Writes columns.cpp: the ranges of characters that take no column and of
those that take two, from the Unicode database of the Python that runs it.

    python3 editor/columns.py > editor/columns.cpp

No column: combining marks (Mn, Me), format characters (Cf) but the soft
hyphen, and the Hangul vowels and final consonants that join the syllable
before. Two columns: East Asian Wide and Fullwidth, which take in the emoji
that terminals draw wide. Control characters are the painter's own business.
"""
import sys
import unicodedata


def columns(c):
    ch = chr(c)
    category = unicodedata.category(ch)
    if category in ("Mn", "Me") or (category == "Cf" and c != 0xAD):
        return 0
    if 0x1160 <= c <= 0x11FF or 0xD7B0 <= c <= 0xD7FF:
        return 0
    if category == "Cn":
        # Not yet assigned: wide in the blocks kept for ideographs, as
        # EastAsianWidth.txt has it (this module calls them all fullwidth).
        wide = (0x3400, 0x4DBF), (0x4E00, 0x9FFF), (0xF900, 0xFAFF), (0x20000, 0x3FFFD)
        return 2 if any(a <= c <= b for a, b in wide) else 1
    if unicodedata.east_asian_width(ch) in ("W", "F"):
        return 2
    return 1


def ranges(width):
    found = []
    for c in range(0xA0, 0x110000):
        if 0xD800 <= c <= 0xDFFF or columns(c) != width:
            continue
        if found and found[-1][1] == c - 1:
            found[-1][1] = c
        else:
            found.append([c, c])
    return found


def table(name, width):
    rows = ranges(width)
    lines = [f"constexpr Range {name}[] = {{"]
    cells = [f"{{0x{a:05X}, 0x{b:05X}}}," for a, b in rows]
    for i in range(0, len(cells), 4):
        lines.append("    " + " ".join(cells[i:i + 4]))
    lines.append("};")
    return "\n".join(lines)


def main():
    out = sys.stdout
    out.write(f"""\
// How many columns a character takes, as terminals draw it. Written by
// columns.py from Unicode {unicodedata.unidata_version}; run it again for a newer Unicode.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "editor/screen.h"

namespace editor {{

namespace {{

struct Range {{
    char32_t first;
    char32_t last;
}};

// clang-format off
// Characters that take no column.
{table("ZERO", 0)}

// Characters that take two columns.
{table("WIDE", 2)}
// clang-format on

template <std::size_t N>
bool within(const Range (&ranges)[N], char32_t c) {{
    const Range* after = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                          [](char32_t x, const Range& r) {{ return x < r.first; }});
    return after != std::begin(ranges) && c <= std::prev(after)->last;
}}

}}  // namespace

int columnsOf(char32_t c) {{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0)) {{
        return 2;  // drawn as ^X
    }}
    if (c < 0x300) {{
        return 1;
    }}
    if (within(ZERO, c)) {{
        return 0;
    }}
    return within(WIDE, c) ? 2 : 1;
}}

}}  // namespace editor
""")


if __name__ == "__main__":
    main()
