// The painter. The line is laid out as glyphs, each a character with the
// combining characters that follow it, placed on rows of the terminal's
// width. The layout is kept between drawings: only the glyphs from the first
// change of the prompt or the text on are laid out again (so a key costs what
// it changes, not the whole line), they are compared with those they replace,
// and only what follows the first difference is written again.
//
// Rows are broken by the painter, not by the terminal: when a row is full, or
// a wide character does not fit in its last column, CR LF takes the cursor to
// the next one. The cursor is so never left in the terminal's pending-wrap
// state (at the last column, waiting for the next character to wrap), where
// terminals differ, and it is always where the painter thinks. It also makes
// each row a line of its own for terminals that reflow their rows when the
// width changes (tmux, VTE, kitty): they do not join such rows when the
// window grows, and split each one that no longer fits when it shrinks. That
// is what a change of width counts on to find the line's first row: the rows
// above the cursor as the terminal has split them. xterm, which cuts rows
// instead, is served right when the window grows; when it shrinks, the line
// is drawn that many rows higher, over what was above it.
#include "editor/screen.h"
#include "editor/utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace editor {

namespace {

constexpr char32_t REPLACEMENT = 0xfffd;

// Appends ESC [ n `final`, the count left out when it is 1.
void appendMove(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) {
        out += std::to_string(n);
    }
    out += final;
}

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

// The first place where `a` and `b` differ, or the length of the shorter.
std::size_t firstDifference(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    constexpr std::size_t BLOCK = 64;
    std::size_t at = 0;
    while (at + BLOCK <= common && std::memcmp(a.data() + at, b.data() + at, BLOCK) == 0) {
        at += BLOCK;
    }
    while (at < common && a[at] == b[at]) {
        ++at;
    }
    return at;
}

}  // namespace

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

Painter::Painter(bool oneRow) : dumb(oneRow) {}

std::size_t Painter::layOut(std::string_view prompt, std::string_view text, std::size_t cursor,
                            int width, bool keep) {
    Layout& d = layout;
    // The glyphs that stay as they were: on the same width, those read from
    // before the first byte of the prompt or, with the same prompt, of the
    // text that changed, all but the last (a combining character there may
    // join it). A character may read up to four bytes, but none reads past an
    // ASCII byte: when one is just before the change, every glyph that starts
    // before it stays.
    bool same = false;
    std::size_t kept = 0;
    if (width == d.width) {
        const bool samePrompt = prompt == d.prompt;
        const std::string_view was = samePrompt ? std::string_view(d.text) : d.prompt;
        const std::string_view now = samePrompt ? text : prompt;
        const std::size_t differ = firstDifference(was, now);
        same = samePrompt && differ == was.size() && differ == now.size();
        const std::size_t change = (samePrompt ? prompt.size() : 0) + differ;
        const std::size_t reach =
            differ == 0 || static_cast<unsigned char>(now[differ - 1]) < 0x80 ? 1 : 4;
        const auto unread =
            std::partition_point(d.glyphs.begin(), d.glyphs.end(),
                                 [&](const Glyph& g) { return g.source + reach <= change; });
        const auto stay = static_cast<std::size_t>(unread - d.glyphs.begin());
        kept = same ? d.glyphs.size() : std::max<std::size_t>(stay, 1) - 1;
    }
    const std::size_t bytesKept = kept < d.glyphs.size() ? d.glyphs[kept].start : d.bytes.size();
    replaced.clear();
    replacedBytes.clear();
    if (keep) {
        replaced.assign(d.glyphs.begin() + static_cast<std::ptrdiff_t>(kept), d.glyphs.end());
        replacedBytes.assign(d.bytes, bytesKept);
        for (Glyph& glyph : replaced) {
            glyph.start -= bytesKept;
        }
    }
    if (!same) {
        const std::size_t from = kept < d.glyphs.size() ? d.glyphs[kept].source : 0;
        d.glyphs.resize(kept);
        d.bytes.resize(bytesKept);
        d.prompt.assign(prompt);
        d.text.assign(text);
        d.width = width;
        const auto add = [&](std::size_t source, char32_t c, int columns) {
            const std::size_t start = d.bytes.size();
            appendDrawn(d.bytes, c);
            d.glyphs.push_back({source, start, d.bytes.size() - start, columns});
        };
        const auto join = [&](std::size_t source, std::string_view mark) {
            if (d.glyphs.empty()) {
                add(source, U' ', 1);  // nothing before it to join
            }
            d.bytes.append(mark);
            d.glyphs.back().length += mark.size();
        };
        if (from < prompt.size()) {
            glyphsOf(prompt.substr(from), from, width, add, join);
            glyphsOf(text, prompt.size(), width, add, join);
        } else {
            glyphsOf(text.substr(from - prompt.size()), from, width, add, join);
        }

        // Where each glyph goes: on one row for the dumb painter, which scrolls
        // it; otherwise on as many as it takes, the painter breaking them.
        Place place;
        if (kept > 0) {
            const Glyph& before = d.glyphs[kept - 1];
            place = {before.row, before.column + before.columns};
            if (!dumb && place.column == width) {
                place = {place.row + 1, 0};
            }
        }
        for (std::size_t i = kept; i < d.glyphs.size(); ++i) {
            Glyph& glyph = d.glyphs[i];
            if (!dumb && place.column + glyph.columns > width) {
                place = {place.row + 1, 0};
            }
            glyph.row = place.row;
            glyph.column = place.column;
            place.column += glyph.columns;
            if (!dumb && place.column == width) {
                place = {place.row + 1, 0};
            }
        }
        d.end = place;
    }
    const std::size_t target = prompt.size() + std::min(cursor, text.size());
    const auto under = std::partition_point(d.glyphs.begin(), d.glyphs.end(),
                                            [&](const Glyph& g) { return g.source < target; });
    d.cursor = under == d.glyphs.end() ? d.end : Place{under->row, under->column};
    return kept;
}

void Painter::draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
                   std::string& out) {
    width = std::max(width, 1);
    const bool fresh = !drawn || width != layout.width;
    const int up = fresh && drawn && !dumb ? rowAfterReflow(width) : 0;
    const Place lastEnd = layout.end;
    const Place lastCursor = layout.cursor;
    const std::size_t kept = layOut(prompt, text, cursor, width, !fresh);
    if (dumb) {
        drawRow(fresh, lastCursor, out);
    } else {
        drawRows(fresh, up, lastEnd, fresh ? 0 : firstChange(kept), out);
    }
    drawn = true;
}

std::size_t Painter::firstChange(std::size_t from) const {
    const std::size_t common = std::min(replaced.size(), layout.glyphs.size() - from);
    for (std::size_t i = 0; i < common; ++i) {
        const Glyph& a = replaced[i];
        const Glyph& b = layout.glyphs[from + i];
        if (a.columns != b.columns
            || std::string_view(replacedBytes).substr(a.start, a.length)
                   != std::string_view(layout.bytes).substr(b.start, b.length)) {
            return from + i;
        }
    }
    return from + common;
}

Painter::Place Painter::after(std::size_t count) const {
    if (count == 0) {
        return {};
    }
    const Glyph& glyph = layout.glyphs[count - 1];
    Place place{glyph.row, glyph.column + glyph.columns};
    if (place.column == layout.width) {
        place = {place.row + 1, 0};
    }
    return place;
}

int Painter::rowAfterReflow(int width) const {
    // Each row of the last drawing, laid out again on `width` as the terminal
    // wraps it, up to the cursor.
    const Layout& last = layout;
    int rowsAbove = 0;
    std::size_t i = 0;
    for (int row = 0;; ++row) {
        int y = 0;
        int x = 0;
        for (; i < last.glyphs.size() && last.glyphs[i].row == row; ++i) {
            const Glyph& glyph = last.glyphs[i];
            const int columns = std::min(glyph.columns, width);
            if (x + columns > width) {
                ++y;
                x = 0;
            }
            if (row == last.cursor.row && glyph.column == last.cursor.column) {
                return rowsAbove + y;
            }
            x += columns;
        }
        if (row >= last.cursor.row) {
            return rowsAbove + y;  // the cursor after the row's last glyph
        }
        rowsAbove += y + 1;
    }
}

void Painter::moveTo(Place place, std::string& out) {
    if (place.row < at.row) {
        appendMove(out, at.row - place.row, 'A');
    } else if (place.row > at.row) {
        appendMove(out, place.row - at.row, 'B');
    }
    if (place.column == 0 && at.column != 0) {
        out += '\r';
    } else if (place.column < at.column) {
        appendMove(out, at.column - place.column, 'D');
    } else if (place.column > at.column) {
        appendMove(out, place.column - at.column, 'C');
    }
    at = place;
}

void Painter::drawRows(bool fresh, int up, Place lastEnd, std::size_t from, std::string& out) {
    const Layout& next = layout;
    if (fresh) {
        // From the first column of the line's first row, what is there erased.
        out += '\r';
        if (up > 0) {
            appendMove(out, up, 'A');
        }
        out += "\x1b[J";
        at = {};
    }
    const bool shorter = !fresh
                         && (lastEnd.row > next.end.row
                             || (lastEnd.row == next.end.row && lastEnd.column > next.end.column));
    if (!fresh && (from < next.glyphs.size() || shorter)) {
        moveTo(after(from), out);
    }
    for (std::size_t i = from; i < next.glyphs.size(); ++i) {
        const Glyph& glyph = next.glyphs[i];
        if (glyph.row != at.row) {
            out += "\x1b[K\r\n";  // a wide character that does not fit in the last column
            at = {at.row + 1, 0};
        }
        out.append(next.bytes, glyph.start, glyph.length);
        at.column += glyph.columns;
        if (at.column == next.width) {
            out += "\r\n";
            at = {at.row + 1, 0};
        }
    }
    if (shorter) {
        out += "\x1b[J";  // what is left of the last drawing
    }
    moveTo(next.cursor, out);
}

void Painter::drawRow(bool fresh, Place lastCursor, std::string& out) {
    // The columns that fit before the last one, around the cursor; the view
    // moves by half of them when the cursor goes past either edge.
    const Layout& d = layout;
    View& v = view;
    const View& last = lastView;
    const int span = d.width - 1;
    const int cursor = d.cursor.column;
    v.offset = drawn ? last.offset : 0;
    if (d.end.column <= span) {
        v.offset = 0;
    } else if (cursor < v.offset || cursor > v.offset + span) {
        v.offset = std::max(0, cursor - span / 2);
    }
    v.row.clear();
    v.cells.clear();
    // The glyphs are in one row, in order: those shown are one run of them.
    const auto shownFirst = std::partition_point(
        d.glyphs.begin(), d.glyphs.end(),
        [&](const Glyph& glyph) { return glyph.column - v.offset + glyph.columns <= 0; });
    for (auto glyph = shownFirst; glyph != d.glyphs.end(); ++glyph) {
        const int column = glyph->column - v.offset;
        if (column >= span) {
            break;
        }
        if (column < 0 || column + glyph->columns > span) {
            for (int c = std::max(column, 0); c < std::min(column + glyph->columns, span); ++c) {
                v.cells.push_back(v.row.size());
                v.row += ' ';  // a wide character cut by an edge
            }
            continue;
        }
        v.cells.push_back(v.row.size());
        v.row.append(d.bytes, glyph->start, glyph->length);
        if (glyph->columns == 2) {
            v.cells.push_back(v.row.size());
        }
    }
    const auto shownColumns = static_cast<int>(v.cells.size());
    v.cells.push_back(v.row.size());
    const int target = cursor - v.offset;

    const auto cell = [](const View& drawing, int column) {
        const auto c = static_cast<std::size_t>(column);
        return std::string_view(drawing.row)
            .substr(drawing.cells[c], drawing.cells[c + 1] - drawing.cells[c]);
    };
    int from = 0;
    int lastColumns = 0;
    if (fresh) {
        out += '\r';
        if (drawn) {
            lastColumns = std::min(static_cast<int>(last.cells.size()) - 1, span);  // a new width
        }
    } else {
        lastColumns = static_cast<int>(last.cells.size()) - 1;
        const int common = std::min(lastColumns, shownColumns);
        while (from < common && cell(last, from) == cell(v, from)) {
            ++from;
        }
        const int now = lastCursor.column - last.offset;
        if (from == 0 && now > 1) {
            out += '\r';
        } else if (from <= now) {
            out.append(static_cast<std::size_t>(now - from), '\b');
        } else {
            out.append(
                v.row, v.cells[static_cast<std::size_t>(now)],
                v.cells[static_cast<std::size_t>(from)] - v.cells[static_cast<std::size_t>(now)]);
        }
    }
    out.append(v.row, v.cells[static_cast<std::size_t>(from)], std::string::npos);
    int column = shownColumns;
    if (lastColumns > column) {
        out.append(static_cast<std::size_t>(lastColumns - column), ' ');
        column = lastColumns;
    }
    out.append(static_cast<std::size_t>(column - target), '\b');
    std::swap(view, lastView);
}

void Painter::finish(std::string& out) {
    if (drawn) {
        if (dumb) {
            out += "\r\n";
        } else {
            moveTo(layout.end, out);
            if (layout.end.column > 0 || layout.end.row == 0) {
                out += "\r\n";
            }
        }
    } else {
        out += "\r\n";
    }
    forget();
}

void Painter::forget() {
    drawn = false;
    at = {};
}

void Painter::clearScreen(std::string& out) {
    if (dumb) {
        out += "\r\n";  // a terminal that cannot clear: a fresh row
    } else {
        out += "\x1b[H\x1b[2J";
    }
    forget();
}

int Painter::rows() const {
    if (!drawn) {
        return 0;
    }
    return dumb ? 1 : layout.end.row + (layout.end.column > 0 || layout.end.row == 0 ? 1 : 0);
}

int Painter::rowsBelowCursor() const {
    if (!drawn || dumb) {
        return 0;
    }
    return std::max(0, rows() - 1 - layout.cursor.row);
}

}  // namespace editor
