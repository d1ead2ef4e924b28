// The painter's drawing. The line is laid out (screen_layout.h), the glyphs
// laid out again are compared with those they replace, and only what follows
// the first difference is written again.
//
// The terminal wraps the line: it is written through from one row to the
// next with no line end between them, so that the terminal holds it as one
// line (a copied line is one line, and a terminal that reflows its rows on a
// change of width rejoins it). Two places need care. A wide character that
// does not fit in the last column would be wrapped by some terminals and cut
// by others: a space fills the column first, as readline does, and the
// character then wraps everywhere. And after the last column is written the
// terminal waits with a pending wrap, where cursor moves differ from one
// terminal to the next: the painter either writes on, or, at the line's end,
// writes a space that takes the cursor to the next row and a CR back over it.
// A row the line wraps into is never erased from its first column, which on
// tmux would end the line above it.
//
// When the width changes, the painter is told how far up the line's first
// row is (screen_resize.h): where the terminal's kind is known, it goes up to
// that row exactly (or to the window's top, where the answer's row says it
// is), and draws the line whole from there over the old drawing, erasing
// what is left of it after (tmux keeps a screen erased from its top left
// corner in its history). tmux keeps the cursor's row when it wraps the rows
// again, and what does not fit above it goes off the top: those rows of the
// line are left there, and the rows on the screen written over. Until the
// kind is known, it goes up the fewer rows of the two kinds, and draws the
// line whole from there. On the kind where the line began higher, rows of
// the old drawing may then stay above it; nothing written before the line is
// lost on either.
//
// A change of the prompt alone, before the same text (a search's prompt, as
// its pattern grows or shrinks and the match stays), moves the text along
// its rows: on each row shown, the terminal inserts or deletes the prompt's
// change in columns where the change begins, or at the row's start below it
// (ESC [ n @, ESC [ n P), and only the change and the characters that cross
// a row's start or end are written, the row's last column with the pending
// wrap that follows. That holds where each glyph is as many columns into the
// line as those before it take, on the old drawing and on the new (no row
// that a wide character did not fill), and the change is on one row; the
// line is drawn again otherwise.
//
// A line taller than the window: the painter knows how far down it has
// written, and so which of its rows are still on the screen. It never moves
// above the window's top, and it does not write rows the window cannot show:
// when the cursor goes above the rows shown, or far below them, it draws a
// window of the line around the cursor from the screen's top row instead.
#include "editor/screen.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace editor {

namespace {

constexpr std::size_t ROOM = 80;  // the columns of a common terminal

// Appends ESC [ n `final`, the count left out when it is 1.
void appendMove(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) {
        out += std::to_string(n);
    }
    out += final;
}

}  // namespace

Painter::Painter(bool oneRow) : dumb(oneRow) {}

void Painter::answered(int row, int column) {
    resize.answered(row, column);
}

void Painter::draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
                   int rows, std::string& out, std::size_t unchanged, const Styles& styles) {
    if (drawn) {
        // Room for a row of a common terminal, so that the keys do not grow
        // the layout a step at a time; made with the first key's drawing,
        // not before the prompt's, which a program's start waits for.
        layout.reserve(ROOM);
    }
    width = std::max(width, 1);
    rows = std::max(rows, 1);
    const bool resized = std::exchange(sized, false);
    const bool fresh = !drawn || width != layout.width || (!dumb && rows != height) || resized;
    const Start move =
        fresh && drawn && !dumb
            ? resize.rowsUp(layout, base + shift, {at.row - base, at.column}, width, rows)
            : Start{};
    resize.dropAnswer();  // an answer is for the one drawing after it
    const Place lastEnd = layout.end;
    const Place lastCursor = layout.cursor;
    // A search's prompt that changed before the same text: the text may be
    // moved along, where the rows were and are laid out without a gap.
    const std::size_t lastPrompt = layout.prompt.size();
    const std::size_t same = firstDifference(layout.text, text, unchanged);
    const bool promptOnly = !fresh && !dumb && layout.padded == Layout::NONE
                            && prompt != layout.prompt && same == text.size()
                            && text.size() == layout.text.size();
    colour = styles.colour;
    const std::size_t kept = layOut(layout, prompt, text, cursor, width, dumb, !fresh, same,
                                    dumb ? Styles{} : styles, rows - 1);
    height = rows;
    if (dumb) {
        rowPainter.draw(layout, fresh, drawn, lastCursor, out);
    } else if (fresh && rewrappedAbove(layout, move) && layout.end.row >= height) {
        // The line's first rows are above the window's top, where the
        // terminal wrapped them again as the painter lays them out, and the
        // line is taller than the window: the rows on the screen are written
        // over, from its top row down. (A line the window holds is drawn
        // whole from the window's top row, below.)
        // The cursor may stand past the last column where its row is full,
        // with the wrap pending: a carriage return first leaves that alike
        // on every terminal.
        const int hidden = layout.cursor.row - move.screenRow;
        out += '\r';
        at = {layout.cursor.row, 0};
        reach = hidden + height - 1;
        shift = 0;
        base = 0;
        shownLast = layout.end.row;
        stale = false;
        keepAbove = 0;
        write(layout.firstOnRow(hidden), hidden + height - 1, true, out, true);
        moveTo(onScreen(layout.cursor), out);
    } else if (fresh) {
        // From the first column of the row the line is taken to begin on,
        // what is below replaced.
        out += '\r';
        if (move.up > 0) {
            appendMove(out, move.up, 'A');
        }
        at = {};
        reach = 0;
        shift = 0;
        base = 0;
        drawWindow(std::max(1, height - keepAbove), out, move.exact);
        keepAbove = 0;
    } else {
        const Place end = layout.end;
        const bool shorter =
            lastEnd.row > end.row || (lastEnd.row == end.row && lastEnd.column > end.column);
        if (promptOnly && layout.padded == Layout::NONE && moveAlong(lastEnd, lastPrompt, kept, out)) {
            drawRows(false, layout.count(), out, layout.count());  // the cursor, and the rows down to it
        } else {
            const std::size_t first = layout.firstChange(kept);
            drawRows(shorter, first, out, end == lastEnd ? layout.sameFrom(kept, first) : Layout::NONE);
        }
    }
    drawn = true;
}

void Painter::moveTo(Place place, std::string& out) {
    if (at.column >= layout.width) {
        out += '\r';  // out of the pending wrap, the same on every terminal
        at.column = 0;
    }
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

void Painter::write(std::size_t from, int lastRow, bool erase, std::string& out, bool keepCursor,
                    std::size_t upTo) {
    const Layout& d = layout;
    const std::size_t count = d.count();
    // A glyph that starts a row is written from the end of the row before,
    // which is filled first when a wide glyph did not fit there; a row not
    // drawn yet is reached as the terminal wraps into it, after the last
    // glyph of a full row before it is written again. So is the row after
    // a line that ends at the last column: a move down would stop at the
    // window's bottom, where the terminal's wrap scrolls.
    Place place = d.end;
    if (from < count) {
        const Glyph glyph = d.glyph(from);
        place = {glyph.row, glyph.column};
    }
    if (from > 0 && from <= count && place.column == 0) {
        const Glyph before = d.glyph(from - 1);
        const Place end{before.row, before.column + before.columns};
        if (end.column < d.width) {
            place = end;
        } else if (place.row > shownLast) {
            --from;
            place = {before.row, before.column};
        }
    }
    moveTo(onScreen(place), out);
    const std::size_t i = writeGlyphs(from, std::min(count, upTo), lastRow, out);
    if (i == upTo && i < count) {
        // The rest is on the screen as it is. Where it begins with a wide
        // glyph that did not fit on the row before, the space that fills that
        // row is written first, over what the row held there.
        const Glyph next = d.glyph(i);
        if (next.column == 0 && at.row == next.row - shift - 1 && at.column < d.width) {
            out.append(static_cast<std::size_t>(d.width - at.column), ' ');
            at.column = d.width;
        }
        return;
    }
    if (i < count) {
        shownLast = std::max(shownLast, lastRow);
        return;  // the rows below the window are left to be drawn
    }
    if (at.column == d.width && keepCursor
        && d.cursor.row < std::max(reach + shift, d.end.row) - height + 1) {
        // The line ends at the last column of the window's bottom row, and
        // the space that takes the cursor to the next row would scroll the
        // cursor's row off the window's top: the wrap is left pending, and
        // the row after is reached later, by the terminal's own wrap.
        shownLast = d.end.row - 1;
        return;
    }
    shownLast = d.end.row;
    if (at.column == d.width) {
        // The line ends at the last column: a space takes the cursor to the
        // next row, past the pending wrap, and CR back to its first column.
        out += ' ';
        at = {at.row + 1, 1};
        reach = std::max(reach, at.row);
        if (erase && d.width > 1) {
            out += "\x1b[J";
        }
        out += '\r';
        at.column = 0;
        if (erase && d.width == 1) {
            out += "\x1b[J";  // one column holds no more than the space
        }
    } else if (erase) {
        if (at.column == 0 && d.width > 1) {
            // Erased from its second column, which a space fills first: the
            // row above may wrap into this one, and on the window's top row
            // an erase from the first column is taken for clearing the
            // screen (tmux and GNU screen keep a copy of it).
            out += ' ';
            at.column = 1;
        }
        out += "\x1b[J";
    }
}

void Painter::drawWindow(int limit, std::string& out, bool over) {
    // From the first column of the window's top row, what is there replaced:
    // the rows around the cursor, at most `limit` of them.
    const Layout& d = layout;
    const int row = top();
    moveTo({row, 0}, out);
    const int rows = d.end.row + 1;
    // Over a drawing of the line, what is there is written over and what is
    // left below the line erased after: tmux and GNU screen keep a copy of a
    // screen erased from its top left corner, where the line may begin. From
    // the line's first row known, a line the window holds is written over as
    // it is; elsewhere the first row is erased first, which on tmux also
    // ends any row above that wrapped into it. Where nothing of the line is
    // drawn (its first drawing, on a fresh row), all below is erased first,
    // so that the prompt is the last thing written; and so it is on one
    // column, where what is below the line cannot be erased after it
    // without ending its last row's wrap.
    const bool whole = over && rows <= limit;
    const bool after = whole || (drawn && d.width > 1);
    if (!whole) {
        out += after ? "\x1b[K" : "\x1b[J";
    }
    const int first = std::clamp(d.cursor.row - (limit - 1) / 2, 0, std::max(0, rows - limit));
    shift = first - row;
    base = row;
    shownLast = first;
    stale = first > 0;
    write(layout.firstOnRow(first), first + limit - 1, after, out, true);
    moveTo(onScreen(d.cursor), out);
}

void Painter::drawRows(bool shorter, std::size_t from, std::string& out, std::size_t same) {
    const Layout& d = layout;
    const std::size_t count = d.count();
    const int cursor = d.cursor.row;
    const int windowTop = top() + shift;  // the line's first row on the screen
    if (cursor < windowTop) {
        drawWindow(height, out);
        return;
    }
    const auto rowOf = [&](std::size_t i) { return i < count ? d.glyph(i).row : d.end.row; };
    bool change = from < count || shorter;
    std::size_t start = from;
    if (change && rowOf(start) < windowTop) {
        start = layout.firstOnRow(windowTop);  // what changed above the window is not drawn
        stale = true;
    }
    if (change && rowOf(start) > shownLast) {
        change = false;  // nor what changed below what is drawn
    }
    if (cursor > shownLast) {
        // The cursor goes below what is drawn: the rows down to it are.
        const std::size_t next = layout.firstOnRow(shownLast + 1);
        start = change ? std::min(start, next) : next;
        change = true;
    }
    if (change && rowOf(start) < shownLast && cursor - std::min(rowOf(start), cursor) >= height) {
        // It would write again rows that scroll past a whole window. What
        // only adds rows below the last one drawn (typing, a paste) is
        // written through, so that the terminal keeps the whole line.
        drawWindow(height, out);
        return;
    }
    if (change) {
        // What follows the last change stays where it is drawn, when all of
        // it is.
        const bool tailShown = same < count && d.end.row <= shownLast && start <= same;
        write(start, std::max(windowTop + height - 1, cursor), shorter, out, false,
              tailShown ? same : Layout::NONE);
        if (cursor < top() + shift) {
            // The space after a full last row at the window's bottom took
            // the cursor's row off its top: the window around the cursor.
            drawWindow(height, out);
            return;
        }
    }
    moveTo(onScreen(d.cursor), out);
}

bool Painter::moveAlong(Place lastEnd, std::size_t lastPrompt, std::size_t kept, std::string& out) {
    // The glyphs are in columns one after another, so that a glyph's place
    // is a count of columns into the line, on either drawing. The two differ
    // in a run of columns on one row (`begin` up to `oldRest` before, up to
    // `newRest` now), and the glyphs after it are the same, moved by `by`.
    const Layout& d = layout;
    const int width = d.width;
    const std::size_t count = d.count();
    const std::size_t replacedCount = d.replacedCount();
    const auto columnOf = [&](const Glyph& g) { return g.row * width + g.column; };
    const auto replaced = [&](std::size_t i) { return d.replacedGlyph(i); };
    const auto glyph = [&](std::size_t i) { return d.glyph(i); };
    const auto textStart = [](std::size_t glyphs, const auto& read, std::size_t promptSize) {
        return partitionPoint(glyphs, read, [&](const Glyph& g) { return g.source < promptSize; });
    };
    // The text's glyphs are the same on both, and so are the prompt's last
    // ones that are alike.
    std::size_t oldRest = textStart(replacedCount, replaced, lastPrompt);
    std::size_t newRest = textStart(count, glyph, d.prompt.size());
    if (count - newRest != replacedCount - oldRest) {
        return false;
    }
    // The change begins no later than the text on either drawing: glyphs
    // of the old text alike to those of the new prompt in their place have
    // moved all the same, and the insert or the delete must take them along.
    const std::size_t first = std::min({d.firstChange(kept), kept + oldRest, newRest});
    const auto alike = [&](const Glyph& a, const Glyph& b) {
        return a.columns == b.columns && a.style == b.style && a.bytes == b.bytes;
    };
    while (oldRest + kept > first && newRest > first
           && alike(replaced(oldRest - 1), glyph(newRest - 1))) {
        --oldRest;
        --newRest;
    }
    const int lastColumns = lastEnd.row * width + lastEnd.column;
    const int columns = d.end.row * width + d.end.column;
    const int begin = first < count ? columnOf(glyph(first)) : columns;
    const int oldTo = oldRest < replacedCount ? columnOf(replaced(oldRest)) : lastColumns;
    const int newTo = newRest < count ? columnOf(glyph(newRest)) : columns;
    const int by = newTo - oldTo;
    const int row = begin / width;
    if (lastColumns == 0 || columns == 0 || begin % width + std::max(oldTo, newTo) - begin > width
        || by <= -width) {
        return false;
    }
    if (by < 0) {
        // What is deleted must end where a glyph of the old drawing starts,
        // not in the middle of a wide one.
        std::size_t i = first - kept;
        while (i < oldRest && columnOf(replaced(i)) < begin - by) {
            ++i;
        }
        if ((i < oldRest ? columnOf(replaced(i)) : oldTo) != begin - by) {
            return false;
        }
    }
    // The rows shown: all the way to the line's end, or full rows on both
    // drawings down to the last one drawn.
    const int lastRow = (lastColumns - 1) / width;  // of the last glyph, before and now
    const int endRow = (columns - 1) / width;
    const bool endShown = shownLast >= lastEnd.row;
    if (!endShown && shownLast >= std::min(lastRow, endRow)) {
        return false;
    }
    const int windowTop = top() + shift;
    if (endShown && std::min(lastRow, endRow) < windowTop) {
        return false;  // the line's end would be written from above the window's top
    }
    if (row < windowTop) {
        stale = true;  // what changed above the window is not drawn
    }
    const int rows = std::min(by > 0 ? lastRow : by < 0 ? endRow : row, shownLast);
    // The insert or the delete, where what it keeps is more than it costs.
    const int cost = by == 0 ? 0 : 3 + (std::abs(by) > 9 ? 2 : std::abs(by) > 1 ? 1 : 0);
    for (int r = std::max(row, windowTop); r <= rows; ++r) {
        const int rowStart = r * width;
        const int full = rowStart + width;
        const int rowEnd = std::min(full, columns);  // of what the row holds now
        const int from = r == row ? begin : rowStart;
        // Written again: the change, on its row, and what comes in across
        // the row's start (an insert) or its end (a delete).
        int to = std::min(r == row ? newTo : rowStart + std::max(by, 0), rowEnd);
        int tail = full + by;
        if (by < 0 && (tail <= to || (rowEnd == full && full - to <= cost))) {
            to = rowEnd;
        }
        if (by > 0 && rowEnd - to <= cost) {
            to = rowEnd;
        }
        if (by != 0 && to < (by > 0 ? rowEnd : full)) {
            moveTo(onScreen({r, from - rowStart}), out);
            appendMove(out, std::abs(by), by > 0 ? '@' : 'P');
        }
        writeColumns(from, to, out);
        if (by < 0 && tail > to) {
            writeColumns(tail, rowEnd, out);
        }
    }
    if (endShown && by > 0 && d.end.row > lastRow) {
        // The line goes on below its last row: written through from the
        // last glyph there, so that the terminal wraps into the row below.
        write(std::min(d.firstOnRow(lastRow + 1), count) - 1, d.end.row, false, out);
    } else if (endShown && by < 0 && lastEnd.row > endRow) {
        write(count, d.end.row, true, out);  // what was below the line's end erased
    }
    return true;
}

std::size_t Painter::writeGlyphs(std::size_t from, std::size_t to, int lastRow, std::string& out) {
    std::size_t i = from;
    Style style = Style::Plain;
    for (; i < to; ++i) {
        const Glyph glyph = layout.glyph(i);
        if (glyph.row > lastRow) {
            break;
        }
        if (glyph.row - shift != at.row) {
            wrapTo(style, out);
        }
        pen(style, glyph.style, out);
        out.append(glyph.bytes);
        at.column += glyph.columns;
    }
    pen(style, Style::Plain, out);
    return i;
}

void Painter::wrapTo(Style& style, std::string& out) {
    // The terminal wraps at the next character; a wide one that would not
    // fit waits for a space in the last column first.
    if (at.column < layout.width) {
        pen(style, Style::Plain, out);
        out.append(static_cast<std::size_t>(layout.width - at.column), ' ');
    }
    at = {at.row + 1, 0};
    reach = std::max(reach, at.row);
}

void Painter::pen(Style& from, Style to, std::string& out) const {
    if (to == from) {
        return;
    }
    using namespace std::string_view_literals;
    if (from != Style::Plain) {
        out += "\x1b[m"sv;
    }
    if (to == Style::Hint) {
        out += "\x1b[2m"sv;
    } else if (to == Style::Mark) {
        out += colour ? "\x1b[4;31m"sv : "\x1b[4m"sv;
    }
    from = to;
}

void Painter::writeColumns(int from, int to, std::string& out) {
    const Layout& d = layout;
    if (from >= to) {
        return;
    }
    moveTo(onScreen({from / d.width, from % d.width}), out);
    Style style = Style::Plain;
    for (std::size_t i = d.firstAt(from); i < d.count(); ++i) {
        const Glyph glyph = d.glyph(i);
        if (glyph.row * d.width + glyph.column >= to) {
            break;
        }
        pen(style, glyph.style, out);
        out.append(glyph.bytes);
        at.column += glyph.columns;
    }
    pen(style, Style::Plain, out);
}

void Painter::finish(std::string& out) {
    if (drawn && !dumb) {
        const Layout& d = layout;
        if (stale && top() + shift > 0) {
            // The line's first rows are not on the screen, and what went off
            // its top is not the line as it is: it is written whole from the
            // window's top, to be left whole above the rows that follow.
            moveTo({top(), 0}, out);
            out += "\x1b[K";  // not the screen, which would be taken for clearing it
            shift = -top();
            base = top();
            shownLast = 0;
            write(0, d.end.row, true, out);
        } else if (shownLast < d.end.row) {
            write(layout.firstOnRow(shownLast + 1), d.end.row, false, out);  // the rows below the window
        }
        moveTo(onScreen(d.end), out);
        if (d.end.column == 0 && d.end.row > 0) {
            out += "\x1b[K";  // the row after a full one: emptied, and no longer the line's
        } else {
            out += "\r\n";
        }
    } else {
        out += "\r\n";
    }
    forget();
}

void Painter::forget(int keep) {
    drawn = false;
    at = {};
    stale = false;
    keepAbove = std::max(keep, 0);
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
    return std::max(0, std::min(rows() - 1, shownLast) - layout.cursor.row);
}

}  // namespace editor
