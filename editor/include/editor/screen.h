// The painter: draws the prompt and the line on a terminal of a given width
// with the few ANSI sequences that every emulator since the VT100 knows (CR,
// cursor up, down, forward and back, erase in line and in display), and
// remembers what it drew, so that the next drawing sends only what changed.
// No terminal database is read. A terminal that cannot move the cursor
// (TERM dumb, empty or unset) gets one row, drawn with CR, backspace and
// spaces, that scrolls sideways as readline's does there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
    // `text`, on a terminal `width` columns wide (at least 1). `prompt` and
    // `text` are UTF-8. A width other than the last one redraws the whole
    // line once, from its first row; otherwise only what changed is sent.
    void draw(std::string_view prompt, std::string_view text, std::size_t cursor, int width,
              std::string& out);

    // Moves the cursor past the end of what was drawn and onto a fresh row,
    // so that what follows (a reply, a listing, "^C") goes below the line;
    // the next draw starts afresh there.
    void finish(std::string& out);

    // The screen no longer shows the last drawing (it was cleared, or the
    // program was stopped and continued): the next draw starts afresh on the
    // cursor's row, from its first column.
    void forget();

    // Clears the screen and forgets: the next draw starts at its top.
    void clearScreen(std::string& out);

    // The rows that the last drawing took.
    [[nodiscard]] int rows() const;

private:
    // What the painter remembers of the screen; its own to change.
    bool dumb;
    bool drawn = false;       // whether the screen shows the last drawing
    int lastWidth = 0;        // the width of the last drawing
    int cursorRow = 0;        // the cursor's row, counted from the drawing's first
    int lastRows = 0;         // how many rows the drawing took
    std::string lastPrompt;   // what was drawn, to tell what changed
    std::string lastText;
    std::size_t lastCursor = 0;
    int offset = 0;           // dumb: the first column of the line that is shown
};

}  // namespace editor
