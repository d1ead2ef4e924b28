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
#include <vector>

namespace editor {

// How many columns `c` takes on the screen: 0 for combining characters, 2
// for wide ones (East Asian wide and fullwidth), 1 for the rest. A control
// character is drawn as ^X and takes 2.
int columnsOf(char32_t c);

class Painter {
public:
    // `dumb`: the one-row painter for a terminal that cannot move the cursor.
    explicit Painter(bool dumb);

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
    // costs what it changes, not the line's length.
    void draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
              int height, std::string& out, std::size_t unchanged = 0);

    // The terminal's answer to where its cursor is (ESC [ 6 n), counted from
    // 1, asked after its size changed and before the draw for the new size,
    // which uses it: the column tells a terminal that cuts its rows on a
    // change of width from one that wraps them again, where the two would
    // put the cursor apart, and the kind found is kept for the rest of the
    // run; the row tells how far up the window's top is.
    void answered(int row, int column);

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
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    // One character as drawn, with the combining characters that follow it.
    struct Glyph {
        std::size_t source;  // where it starts in the prompt followed by the text
        std::size_t start;   // its bytes in `bytes`
        std::size_t length;
        int columns;  // 1 or 2
        int row = 0;  // where it is drawn, rows counted from the line's first
        int column = 0;
    };
    struct Place {
        int row = 0;
        int column = 0;
        friend bool operator==(Place, Place) = default;
    };
    // The prompt and the text laid out as glyphs on rows `width` columns wide.
    struct Layout {
        std::string prompt;  // what was laid out
        std::string text;
        std::string bytes;  // what is written for the glyphs, end to end
        std::vector<Glyph> glyphs;
        Place end;     // after the last glyph
        Place cursor;  // where the cursor is left
        int width = 0;
        // The first glyph that starts a row because it did not fit at the end
        // of the row before (a wide one), or none: every glyph is then as
        // many columns into the line as the glyphs before it take.
        std::size_t padded = NONE;
    };
    // What the dumb painter shows of the line on its one row.
    struct View {
        int offset = 0;                  // the first column of the line that is shown
        std::string row;                 // the bytes shown
        std::vector<std::size_t> cells;  // where each column starts in `row`, and its end
    };

    std::size_t layOut(std::string_view prompt, std::string_view text, std::size_t cursor,
                       int width, bool keep, std::size_t unchanged);
    void drawRows(bool shorter, std::size_t from, std::string& out);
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
    void write(std::size_t from, int lastRow, bool erase, std::string& out,
               bool keepCursor = false);
    void drawRow(bool fresh, Place lastCursor, std::string& out);
    void moveTo(Place place, std::string& out);
    [[nodiscard]] std::size_t firstChange(std::size_t from) const;
    [[nodiscard]] std::size_t firstOnRow(int row) const;
    // Where the cursor goes on a terminal that wraps the rows again on
    // `width`: how many rows below the line's first, and its column.
    [[nodiscard]] Place rewrapped(int width) const;
    // Where the line's first row is, for the new size.
    struct Start {
        int up = 0;          // how far up from the cursor, as far as it is known
        bool exact = false;  // known, and on the screen
        // The line's first rows wrapped again above the window's top: the
        // cursor's row in the line and its column, and its row on the screen.
        Place rewrapped{-1, -1};
        int screenRow = -1;
    };
    // How far up the line's first row is from the cursor on the new size
    // (`width` by `rows`).
    Start rowsUp(int width, int rows);
    // Whether the new drawing may take the line's first rows as they are,
    // above the window's top (see `Start`).
    [[nodiscard]] bool rewrappedAbove(const Start& move) const;
    [[nodiscard]] int top() const { return std::max(0, reach - height + 1); }
    [[nodiscard]] Place onScreen(Place place) const { return {place.row - shift, place.column}; }

    bool dumb;
    bool drawn = false;  // whether the screen shows `layout`
    // The line as last drawn, then as it is to be drawn: only the glyphs after
    // the first change of the prompt or the text are laid out again.
    Layout layout;
    std::vector<Glyph> replaced;  // the glyphs laid out again, as they were
    std::string replacedBytes;    // and their bytes
    View view;                    // dumb: what is shown, then what is to be
    View lastView;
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
    // What the terminal does to its rows on a change of width, once known.
    enum class Kind : unsigned char { Unknown, Cuts, Rewraps } kind = Kind::Unknown;
    Place answer{-1, -1};  // the cursor as the terminal last reported it, 0-based; -1: none
};

// How `text` (UTF-8) is drawn on a terminal `width` columns wide: a control
// character as ^X (DEL as ^?, and 0x80 to 0x9F as ^@ to ^_), each byte that is
// not UTF-8 as U+FFFD, and so is what takes two columns on a single one; a
// combining character with nothing before it follows a space.
std::string shown(std::string_view text, int width);

// What a terminal `width` columns wide holds when `text` is drawn from its
// first column: `shown`, with a space that fills the row before each wide
// character that does not fit at its end.
std::string filled(std::string_view text, int width);

// The rows that `text` takes from the first column of a terminal `width`
// columns wide, the row the cursor goes on after a full last row included.
int rowsOf(std::string_view text, int width);

// Where the row on which `text` ends begins, as bytes into `text`, when it is
// drawn from the first column of a terminal `width` columns wide.
std::size_t lastRowStart(std::string_view text, int width);

}  // namespace editor
