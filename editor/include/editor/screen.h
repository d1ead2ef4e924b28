// The painter: draws the prompt and the line on a terminal of a given size
// with the few ANSI sequences that every emulator since the VT102 knows (CR,
// cursor up, down, forward and back, erase in line and in display, insert
// and delete characters), and remembers what it drew, so that the next
// drawing sends only what changed.
// No terminal database is read. A terminal that cannot move the cursor
// (TERM dumb, empty or unset) gets one row, drawn with CR, backspace and
// spaces, that scrolls sideways as readline's does there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "editor/screen_layout.h"
#include "editor/screen_resize.h"
#include "editor/screen_row.h"

namespace editor {

class Painter {
public:
    // `oneRow`: the one-row painter, for a terminal that cannot move the cursor.
    explicit Painter(bool oneRow);

    // Appends to `out` what takes the screen from the last drawing to
    // `prompt` followed by `text`, with the cursor `cursor` bytes into
    // `text`, on a terminal `width` columns wide and `height` rows high (each
    // at least 1). `prompt` and `text` are UTF-8. The terminal wraps the
    // line from one row to the next, so that it stays one line for the
    // terminal. A size other than the last one redraws the whole line once;
    // otherwise only what changed is sent. Of a line taller than the window,
    // the rows around the cursor are drawn, and no row above the window's
    // top is ever moved to. `unchanged`: the text is known to begin with
    // that many bytes of the last drawing's text (line.h's unchanged()), so
    // that only the rest is compared to find the first change, and a key
    // costs what it changes, not the line's length. `styles`: the hint at
    // the text's end, drawn faint and cut where it would take the line past
    // the window's rows, and the marks of the text (not by the one-row
    // painter): SGR 2 and 4, and 31 where `styles.colour`; each write ends
    // in the plain style.
    void draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
              int height, std::string& out, std::size_t unchanged = 0, const Styles& styles = {});

    // The terminal's answer to where its cursor is (ESC [ 6 n), counted from
    // 1, asked after its size changed and before the draw for the new size,
    // which uses it: the column tells a terminal that cuts its rows on a
    // change of width from one that wraps them again, where the two would
    // put the cursor apart, and the kind found is kept for the rest of the
    // run; the row tells how far up the window's top is.
    void answered(int row, int column);

    // The window changed its size, perhaps through others back to the size
    // last drawn for, which the terminal may have cut or wrapped on the way:
    // the next draw draws the whole line again, as for a new size.
    void resized() { sized = true; }

    // The graphemes that terminals disagree on are drawn by `widths` from
    // the next draw on, which draws the whole line again when that changes them.
    void measured(const Widths& widths) {
        if (layout.rule(widths)) {
            sized = true;
        }
    }

    // The kinds of those graphemes laid out so far, a bit each (widths.h).
    [[nodiscard]] unsigned disputed() const { return layout.disputed; }

    // Moves the cursor past the end of what was drawn and onto a fresh row,
    // so that what follows (a reply, a listing, "^C") goes below the line;
    // the next draw starts afresh there.
    void finish(std::string& out);

    // The screen no longer shows the last drawing (it was cleared, or the
    // program was stopped and continued, or a listing was written below it):
    // the next draw starts afresh on the cursor's row, from its first column,
    // and leaves the `keep` rows just above that row on the screen.
    void forget(int keep = 0);

    // Clears the screen and forgets: the next draw starts at its top.
    void clearScreen(std::string& out);

    // The rows that the last drawing took.
    [[nodiscard]] int rows() const;

    // The rows drawn below the cursor's: what a way out that ends the line
    // must move down past. 0 when nothing is drawn.
    [[nodiscard]] int rowsBelowCursor() const;

private:
    // Draws the rows from glyph `from` on; the glyphs from `same` on are as
    // drawn, in the same places, and need not be written again.
    void drawRows(bool shorter, std::size_t from, std::string& out, std::size_t same);
    // After a change of the prompt alone (`lastPrompt` bytes long before):
    // the text is moved along its rows by the terminal's insert and delete,
    // where the rows allow; false, with nothing sent, where they do not.
    bool moveAlong(Place lastEnd, std::size_t lastPrompt, std::size_t kept, std::string& out);
    // Writes the glyphs from `from` to `to` columns into the line, on one row.
    void writeColumns(int from, int to, std::string& out);
    // `over`: the drawing starts on the line's first row, and the rows
    // below it hold only the old drawing.
    void drawWindow(int limit, std::string& out, bool over = false);
    // Writes the glyphs from `from` on, down to row `lastRow`, and erases
    // what is left below the line's end when it gets there and `erase`.
    // `keepCursor`: the cursor's row is to stay on the screen, and the row
    // after a line that ends at the last column is not reached where the
    // terminal would scroll that row off the window's top to get there.
    // `upTo`: the glyphs from there on are as drawn, and the line's end too:
    // the writing stops before them.
    void write(std::size_t from, int lastRow, bool erase, std::string& out,
               bool keepCursor = false, std::size_t upTo = Layout::NONE);
    void moveTo(Place place, std::string& out);
    // Takes the terminal from the style `from` to `to` for what is written next.
    void pen(Style& from, Style to, std::string& out) const;
    // Writes the glyphs from `from` up to `to`, or to the first below row
    // `lastRow`; returns where it stopped.
    std::size_t writeGlyphs(std::size_t from, std::size_t to, int lastRow, std::string& out);
    // Takes the cursor to the next row, as the terminal wraps there.
    void wrapTo(Style& style, std::string& out);
    [[nodiscard]] int top() const { return std::max(0, reach - height + 1); }
    [[nodiscard]] Place onScreen(Place place) const { return {place.row - shift, place.column}; }

    bool dumb;
    bool drawn = false;  // whether the screen shows `layout`
    bool sized = false;  // the window changed its size since the last draw
    bool colour = true;  // marks are drawn in red too
    // The line as last drawn, then as it is to be drawn: only the glyphs after
    // the first change of the prompt or the text are laid out again, and
    // those they replace are kept to compare with.
    Layout layout;
    RowPainter rowPainter;  // dumb: the row
    Resize resize;          // how the terminal takes a change of width
    // Where things are on the screen, in rows counted down from the one the
    // drawing started on (0), as the terminal has them.
    Place at;            // the cursor; at the column past the last, a wrap is pending
    int height = 0;      // the window's rows
    int reach = 0;       // the lowest row the drawing has gone to: the window's top follows
    int shift = 0;       // the line's row r is drawn on row r - shift
    int base = 0;        // the row where the rows that wrap into one another begin
    int shownLast = -1;  // the last of the line's rows that is drawn
    int keepAbove = 0;   // rows above the next fresh drawing that must stay on the screen
    bool stale = false;  // rows above the window do not show the line as it is
};

}  // namespace editor
