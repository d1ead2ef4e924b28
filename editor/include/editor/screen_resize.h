// The predictions for a terminal whose width changed under a drawn line.
// Terminals differ there: xterm, the Linux console and pyte cut each row or
// pad it, and leave the rows where they were, the cursor on its row; tmux,
// VTE and kitty rejoin the rows that wrapped into one another and wrap them
// again, the cursor following its character. Where the two kinds would put
// the cursor in different columns, the terminal's answer to where its cursor
// is tells which kind it is, for the rest of the run.
#pragma once

#include "editor/screen_layout.h"

namespace editor {

// Where the line's first row is, for the new size.
struct Start {
    int up = 0;          // how far up from the cursor, as far as it is known
    bool exact = false;  // known, and on the screen
    // The line's first rows wrapped again above the window's top: the
    // cursor's row in the line and its column, and its row on the screen.
    Place rewrapped{-1, -1};
    int screenRow = -1;
};

// Where the cursor goes on a terminal that wraps the rows of `layout`, as it
// was drawn, again on `width`: how many rows below the line's row `from` (the
// first of those that wrap into one another on the screen), and its column.
Place rewrapped(const Layout& layout, int from, int width);

// Whether the new drawing of `layout` may take the line's first rows as they
// are, above the window's top (see `Start`).
bool rewrappedAbove(const Layout& layout, const Start& move);

// What is known of how the terminal takes a change of width.
class Resize {
public:
    // The terminal's answer to where its cursor is, counted from 1, for the
    // next `rowsUp`.
    void answered(int row, int column);

    // An answer is for the one drawing after it.
    void dropAnswer() { answer = {-1, -1}; }

    // How far up the line's first row is from the cursor on the new size
    // (`width` by `rows`), for `layout` as it was drawn: its row `from` is
    // the first of those that wrap into one another on the screen, and the
    // cursor was left `cursor.row` rows below it, in `cursor.column` (past
    // the last column: a wrap pending).
    Start rowsUp(const Layout& layout, int from, Place cursor, int width, int rows);

private:
    enum class Kind : unsigned char { Unknown, Cuts, Rewraps } kind = Kind::Unknown;
    Place answer{-1, -1};  // the cursor as the terminal last reported it, 0-based; -1: none
};

}  // namespace editor
