#!/usr/bin/env python3
"""Writes columns.cpp, what the editor knows of each character, from the
Unicode database of the Python that runs it:

    python3 editor/columns.py > editor/columns.cpp

How many columns it takes (screen.h). No column: combining marks (Mn, Me),
format characters (Cf) but the soft hyphen, and the Hangul vowels and final
consonants that join the syllable before. Two columns: East Asian Wide and
Fullwidth, which take in the emoji that terminals draw wide. Control
characters are the painter's own business.

How the line groups characters (characters.h): how one joins those around it
into a grapheme, what a person takes as one character, after the classes of
Unicode's extended grapheme clusters: controls (Cc, Zl, Zp) stand alone;
marks (Mn, Me, Mc, the two Thai and Lao vowels that Unicode counts as spacing
marks, the emoji skin tones) and the format characters that take no column
join the character before, as the painter draws them; the zero-width joiner
joins the characters either side; regional indicators pair into flags; and
Hangul jamo and syllables join as Hangul spells. Words are letters, digits and
marks (L*, N*, M*); white space is Unicode's White_Space (Zs, Zl, Zp, tab to
carriage return, next line).
"""
import os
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


# How a character joins its neighbours, as characters.h numbers them.
OTHER, CONTROL, MARK, JOINER, REGIONAL, LEADING, VOWEL, TRAILING, SYLLABLE = range(9)


def joining(c):
    ch = chr(c)
    category = unicodedata.category(ch)
    if category in ("Cc", "Zl", "Zp", "Cs"):
        return CONTROL
    if c == 0x200D:
        return JOINER
    if category in ("Mn", "Me", "Mc") or (category == "Cf" and c != 0xAD):
        return MARK
    if c in (0x0E33, 0x0EB3) or 0x1F3FB <= c <= 0x1F3FF:
        return MARK
    if 0x1F1E6 <= c <= 0x1F1FF:
        return REGIONAL
    if 0xAC00 <= c <= 0xD7A3:
        return SYLLABLE  # with a final consonant or without: its number tells
    name = unicodedata.name(ch, "")
    for part, kind in ("CHOSEONG", LEADING), ("JUNGSEONG", VOWEL), ("JONGSEONG", TRAILING):
        if name.startswith("HANGUL " + part):
            return kind
    return OTHER


WORD, SPACE = 0x10, 0x20


def grouping(c):
    if 0xD800 <= c <= 0xDFFF:
        return CONTROL
    category = unicodedata.category(chr(c))
    space = category in ("Zs", "Zl", "Zp") or 0x09 <= c <= 0x0D or c == 0x85
    return joining(c) | (WORD if category[0] in "LNM" else 0) | (SPACE if space else 0)


def runs():
    found = []
    for c in range(0x110000):
        value = grouping(c)
        if not found or found[-1][1] != value:
            found.append((c, value))
    return found


def groups():
    cells = [f"0x{c:06X}{value:02X}," for c, value in runs()]
    lines = ["constexpr std::uint32_t GROUPS[] = {"]
    for i in range(0, len(cells), 8):
        lines.append("    " + " ".join(cells[i:i + 8]))
    lines.append("};")
    return "\n".join(lines)


def ascii():
    cells = [f"0x{grouping(c):02X}," for c in range(0x80)]
    lines = ["constexpr std::uint8_t ASCII_GROUPS[] = {"]
    for i in range(0, len(cells), 16):
        lines.append("    " + " ".join(cells[i:i + 16]))
    lines.append("};")
    return "\n".join(lines)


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


# The width rule (widths.h), written by hand in columns.cpp, which is kept
# as it stands there.
RULE_START = "// The width rule, written by hand: columns.py keeps it as it stands.\n"
RULE_END = "// The end of the width rule.\n\n"


def rule():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "columns.cpp"),
              encoding="utf-8") as source:
        text = source.read()
    return text[text.index(RULE_START):text.index(RULE_END) + len(RULE_END)]

def main():
    out = sys.stdout
    out.write(f"""\
// What the editor knows of each character: how many columns it takes, as
// terminals draw it, and how the line groups it with others. Written by
// columns.py from Unicode {unicodedata.unidata_version}; run it again for a newer Unicode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "editor/characters.h"
#include "editor/widths.h"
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

// Every run of characters of the same group, from its first: the character
// times 256, plus its joining class, 0x10 for a word's, 0x20 for white space.
{groups()}

// The groups of the ASCII characters, most of what is typed, read without a search.
{ascii()}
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

""")
    out.write(rule())
    out.write(f"""\
namespace {{

std::uint32_t groupOf(char32_t c) {{
    if (c < 0x80) {{
        return ASCII_GROUPS[c];
    }}
    if (c > 0x10ffff) {{
        return 0;
    }}
    const std::uint32_t key = (static_cast<std::uint32_t>(c) << 8) | 0xffu;
    return *std::prev(std::upper_bound(std::begin(GROUPS), std::end(GROUPS), key)) & 0xffu;
}}

}}  // namespace

Joining joiningOf(char32_t c) {{
    const auto joining = static_cast<Joining>(groupOf(c) & 0x0fu);
    if (joining == Joining::Syllable && (c - 0xac00) % 28 != 0) {{
        return Joining::ClosedSyllable;  // one with a final consonant
    }}
    return joining;
}}

bool isWordCharacter(char32_t c) {{
    return (groupOf(c) & 0x10u) != 0;
}}

bool isWhiteSpace(char32_t c) {{
    return (groupOf(c) & 0x20u) != 0;
}}

}}  // namespace editor
""")


if __name__ == "__main__":
    main()
