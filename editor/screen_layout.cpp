// The layout of a line into rows. The prompt and the text are laid out as
// glyphs, each a character with the combining characters that follow it,
// placed on rows of the terminal's width. The layout is kept between
// drawings: only the glyphs from the first change of the prompt or the text
// on are laid out again (so a key costs what it changes, not the whole line),
// and those they replace are kept, for the painter to compare with them.
#include "editor/screen_layout.h"
#include "editor/utf8.h"

#include <algorithm>
#include <cstring>

namespace editor {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

// A glyph as `shown` draws it: its bytes and columns. `shown` and the painter
// both go through it, so that they cannot differ.
template <typename Add, typename Join>
void glyphsOf(std::string_view text, std::size_t source, int width, Add add, Join join) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead >= 0x20 && lead < 0x7f) {
            add(source + at, lead, 1);  // printable ASCII, most of what is typed
            ++at;
            continue;
        }
        const Utf8Character decoded = decodeUtf8(text, at);
        const std::size_t here = at;
        at += std::max<std::size_t>(decoded.length, 1);
        if (decoded.length == 0) {
            add(source + here, REPLACEMENT, 1);
            continue;
        }
        const char32_t c = decoded.code;
        const int columns = columnsOf(c);
        if (columns == 0) {
            join(source + here, text.substr(here, decoded.length));
        } else if (columns == 2 && width < 2) {
            add(source + here, REPLACEMENT, 1);
        } else {
            add(source + here, c, columns);
        }
    }
}

// The bytes that draw `c`: a control character in caret notation.
void appendDrawn(std::string& out, char32_t c) {
    if (c < 0x20 || c == 0x7f) {
        out += '^';
        out += static_cast<char>(c ^ 0x40);
    } else if (c >= 0x80 && c < 0xa0) {
        out += '^';
        out += static_cast<char>(c - 0x40);
    } else {
        appendUtf8(out, c);
    }
}

}  // namespace

// The first place where `a` and `b` differ, or the length of the shorter;
// they are known to agree on their first `from` bytes.
std::size_t firstDifference(std::string_view a, std::string_view b, std::size_t from) {
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t at = std::min(from, common);
    // By blocks, each size narrowing the place down for the next.
    for (const std::size_t block : {std::size_t{4096}, std::size_t{256}, std::size_t{16}}) {
        while (at + block <= common && std::memcmp(a.data() + at, b.data() + at, block) == 0) {
            at += block;
        }
    }
    while (at < common && a[at] == b[at]) {
        ++at;
    }
    return at;
}

std::string shown(std::string_view text, int width) {
    std::string out;
    glyphsOf(
        text, 0, width, [&](std::size_t, char32_t c, int) { appendDrawn(out, c); },
        [&](std::size_t, std::string_view mark) {
            if (out.empty()) {
                out += ' ';
            }
            out.append(mark);
        });
    return out;
}

namespace {

// Where the hint (`hint` bytes into the text, or none) and the marks are
// first drawn otherwise than in `was`, as bytes into the text.
std::size_t firstStyleChange(const Layout& was, std::size_t hint, const Styles& styles) {
    std::size_t change = styles.marks == nullptr ? Layout::NONE : styles.marksSame;
    if (hint != was.hint) {
        change = std::min({change, hint, was.hint});
    }
    return change;
}

// Where the glyph after `glyph` goes.
Place after(const Glyph& glyph, int width, bool oneRow) {
    Place place{glyph.row, glyph.column + glyph.columns};
    if (!oneRow && place.column == width) {
        place = {place.row + 1, 0};
    }
    return place;
}

// Cuts the hint, the glyphs from source `hint` on, where it would take the
// line's end below row `lastRow`.
void cutHint(Layout& d, std::size_t promptSize, std::size_t hint, int lastRow, bool oneRow) {
    const auto first = std::partition_point(d.glyphs.begin(), d.glyphs.end(),
                                            [&](const Glyph& g) { return g.source < hint; });
    const auto firstHint = static_cast<std::size_t>(first - d.glyphs.begin());
    std::size_t keep = std::max(d.firstOnRow(lastRow + 1), firstHint);
    while (keep > firstHint && after(d.glyphs[keep - 1], d.width, oneRow).row > lastRow) {
        --keep;
    }
    if (keep == d.glyphs.size()) {
        return;
    }
    d.text.resize(d.glyphs[keep].source - promptSize);
    d.bytes.resize(d.glyphs[keep].start);
    d.glyphs.resize(keep);
    d.end = keep > 0 ? after(d.glyphs[keep - 1], d.width, oneRow) : Place{};
    if (d.padded >= keep) {
        d.padded = Layout::NONE;
    }
    if (d.text.size() <= d.hint) {
        d.hint = Layout::NONE;
    }
}

}  // namespace

std::size_t layOut(Layout& layout, std::string_view prompt, std::string_view text,
                   std::size_t cursor, int width, bool oneRow, bool keep, std::size_t unchanged,
                   const Styles& styles, int lastRow) {
    Layout& d = layout;
    const std::size_t hint = styles.hintLength > 0 ? styles.hintFrom : Layout::NONE;
    // The glyphs that stay as they were: on the same width, those read from
    // before the first byte of the prompt or, with the same prompt, of the
    // text that changed, all but the last (a combining character there may
    // join it). A character may read up to four bytes, but none reads past an
    // ASCII byte: when one is just before the change, every glyph that starts
    // before it stays.
    bool same = false;
    bool samePrompt = false;
    std::size_t kept = 0;
    std::size_t textKept = 0;  // the bytes the text starts with as it was
    if (width == d.width) {
        samePrompt = prompt == d.prompt;
        const std::string_view was = samePrompt ? std::string_view(d.text) : d.prompt;
        const std::string_view now = samePrompt ? text : prompt;
        const std::size_t bytesDiffer = firstDifference(was, now, samePrompt ? unchanged : 0);
        textKept = samePrompt ? bytesDiffer : 0;
        // A glyph drawn in another style is laid out again, as a changed one.
        const std::size_t differ =
            samePrompt ? std::min(bytesDiffer, firstStyleChange(d, hint, styles)) : bytesDiffer;
        same = samePrompt && differ == was.size() && differ == now.size();
        const std::size_t change = (samePrompt ? prompt.size() : 0) + differ;
        const std::size_t lookBack =
            differ == 0 || static_cast<unsigned char>(now[differ - 1]) < 0x80 ? 1 : 4;
        const auto unread =
            std::partition_point(d.glyphs.begin(), d.glyphs.end(),
                                 [&](const Glyph& g) { return g.source + lookBack <= change; });
        const auto stay = static_cast<std::size_t>(unread - d.glyphs.begin());
        kept = same ? d.glyphs.size() : std::max<std::size_t>(stay, 1) - 1;
    }
    const std::size_t bytesKept = kept < d.glyphs.size() ? d.glyphs[kept].start : d.bytes.size();
    d.replaced.clear();
    d.replacedBytes.clear();
    if (keep) {
        d.replaced.assign(d.glyphs.begin() + static_cast<std::ptrdiff_t>(kept), d.glyphs.end());
        d.replacedBytes.assign(d.bytes, bytesKept);
        for (Glyph& glyph : d.replaced) {
            glyph.start -= bytesKept;
        }
    }
    if (!same) {
        const std::size_t from = kept < d.glyphs.size() ? d.glyphs[kept].source : 0;
        d.glyphs.resize(kept);
        d.bytes.resize(bytesKept);
        if (!samePrompt) {
            d.prompt.assign(prompt);
        }
        d.width = width;
        d.hint = hint;
        // The marks from the first glyph laid out on, in step with the glyphs.
        const std::vector<Mark> noMarks;
        const std::vector<Mark>& marks = styles.marks == nullptr ? noMarks : *styles.marks;
        auto nextMark = std::partition_point(marks.begin(), marks.end(), [&](const Mark& m) {
            return m.to + prompt.size() <= from;
        });
        const auto styleAt = [&](std::size_t source) {
            if (source < prompt.size()) {
                return Style::Plain;
            }
            const std::size_t at = source - prompt.size();
            if (at >= hint) {
                return Style::Hint;
            }
            while (nextMark != marks.end() && nextMark->to <= at) {
                ++nextMark;
            }
            return nextMark != marks.end() && nextMark->from <= at ? Style::Mark : Style::Plain;
        };
        const auto add = [&](std::size_t source, char32_t c, int columns) {
            const std::size_t start = d.bytes.size();
            appendDrawn(d.bytes, c);
            d.glyphs.push_back({source, start, d.bytes.size() - start, columns, 0, 0, styleAt(source)});
        };
        const auto join = [&](std::size_t source, std::string_view mark) {
            if (d.glyphs.empty()) {
                add(source, U' ', 1);  // nothing before it to join
            }
            d.bytes.append(mark);
            d.glyphs.back().length += mark.size();
        };
        // Where each glyph goes: on one row for the one-row painter, which
        // scrolls it; otherwise on as many as it takes, the painter breaking them.
        Place place;
        if (kept > 0) {
            place = after(d.glyphs[kept - 1], width, oneRow);
        }
        if (d.padded >= kept) {
            d.padded = Layout::NONE;
        }
        std::size_t placed = kept;
        const auto placeGlyphs = [&] {
            for (; placed < d.glyphs.size(); ++placed) {
                Glyph& glyph = d.glyphs[placed];
                if (!oneRow && place.column + glyph.columns > width) {
                    place = {place.row + 1, 0};
                    d.padded = std::min(d.padded, placed);
                }
                glyph.row = place.row;
                glyph.column = place.column;
                place = after(glyph, width, oneRow);
            }
        };
        // The text, then the hint a piece at a time, up to the rows it may take.
        std::size_t textFrom = 0;
        if (from < prompt.size()) {
            glyphsOf(prompt.substr(from), from, width, add, join);
        } else {
            textFrom = from - prompt.size();
        }
        std::size_t laid = std::max(std::min(hint, text.size()), textFrom);
        glyphsOf(text.substr(textFrom, laid - textFrom), prompt.size() + textFrom, width, add, join);
        placeGlyphs();
        const int hintRows = lastRow < 0 ? -1 : std::max(lastRow, place.row);
        constexpr std::size_t PIECE = 256;
        while (laid < text.size() && (hintRows < 0 || place.row <= hintRows)) {
            std::size_t end = std::min(text.size(), laid + PIECE);
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) {
                ++end;  // on to a character's start
            }
            glyphsOf(text.substr(laid, end - laid), prompt.size() + laid, width, add, join);
            placeGlyphs();
            laid = end;
        }
        d.end = place;
        // The text as laid out, copied from what changed only.
        const std::size_t textSame = std::min(textKept, laid);
        d.text.resize(textSame);
        d.text.append(text.substr(textSame, laid - textSame));
    }
    const std::size_t target = prompt.size() + std::min(cursor, text.size());
    const auto cursorAt = [&] {
        const auto under = std::partition_point(d.glyphs.begin(), d.glyphs.end(),
                                                [&](const Glyph& g) { return g.source < target; });
        d.cursor = under == d.glyphs.end() ? d.end : Place{under->row, under->column};
    };
    cursorAt();
    if (d.hint != Layout::NONE && lastRow >= 0) {
        cutHint(d, prompt.size(), prompt.size() + d.hint, std::max(lastRow, d.cursor.row), oneRow);
        cursorAt();
    }
    return std::min(kept, d.glyphs.size());
}

void Layout::reserve(std::size_t room) {
    text.reserve(room);
    bytes.reserve(room);
    glyphs.reserve(room);
    replaced.reserve(room);
    replacedBytes.reserve(room);
}

std::size_t Layout::firstChange(std::size_t from) const {
    const std::size_t common = std::min(replaced.size(), glyphs.size() - from);
    for (std::size_t i = 0; i < common; ++i) {
        const Glyph& a = replaced[i];
        const Glyph& b = glyphs[from + i];
        if (a.columns != b.columns || a.style != b.style
            || std::string_view(replacedBytes).substr(a.start, a.length)
                   != std::string_view(bytes).substr(b.start, b.length)) {
            return from + i;
        }
    }
    return from + common;
}

std::size_t Layout::sameFrom(std::size_t kept, std::size_t first) const {
    std::size_t i = glyphs.size();
    if (replaced.size() != i - std::min(kept, i)) {
        return i;
    }
    std::size_t j = replaced.size();
    while (i > first && j > 0) {
        const Glyph& a = replaced[j - 1];
        const Glyph& b = glyphs[i - 1];
        if (a.row != b.row || a.column != b.column || a.columns != b.columns || a.style != b.style
            || std::string_view(replacedBytes).substr(a.start, a.length)
                   != std::string_view(bytes).substr(b.start, b.length)) {
            break;
        }
        --i;
        --j;
    }
    return i;
}

std::size_t Layout::firstOnRow(int row) const {
    const auto first = std::partition_point(glyphs.begin(), glyphs.end(),
                                            [&](const Glyph& g) { return g.row < row; });
    return static_cast<std::size_t>(first - glyphs.begin());
}

std::string filled(std::string_view text, int width) {
    width = std::max(width, 1);
    std::string out;
    int column = 0;
    glyphsOf(
        text, 0, width,
        [&](std::size_t, char32_t c, int columns) {
            if (column + columns > width) {
                out.append(static_cast<std::size_t>(width - column), ' ');
                column = 0;
            }
            appendDrawn(out, c);
            column = (column + columns) % width;
        },
        [&](std::size_t, std::string_view mark) {
            if (out.empty()) {
                out += ' ';
                column = 1 % width;
            }
            out.append(mark);
        });
    return out;
}

int rowsOf(std::string_view text, int width) {
    width = std::max(width, 1);
    int row = 0;
    int column = 0;
    glyphsOf(
        text, 0, width,
        [&](std::size_t, char32_t, int columns) {
            if (column + columns > width) {
                ++row;
                column = 0;
            }
            column += columns;
            if (column == width) {
                ++row;
                column = 0;
            }
        },
        [](std::size_t, std::string_view) {});
    return row + (column > 0 || row == 0 ? 1 : 0);
}

std::size_t lastRowStart(std::string_view text, int width) {
    width = std::max(width, 1);
    std::size_t start = 0;
    int column = 0;
    glyphsOf(
        text, 0, width,
        [&](std::size_t source, char32_t, int columns) {
            if (column + columns > width) {
                column = 0;
            }
            if (column == 0) {
                start = source;
            }
            column += columns;
            if (column == width) {
                column = 0;
            }
        },
        [](std::size_t, std::string_view) {});
    return start;
}

}  // namespace editor
