// A small VT100 screen, for checking what the painter draws: a grid of cells
// that takes text (UTF-8; wide characters take two cells, combining ones join
// the cell before), CR, LF, BS and BEL (ignored), and ESC [ n A, B, C, D, K,
// J, H, @ and P (insert and delete characters as xterm does: the rest of the
// row moves right, what goes past its end lost, or left, blanks coming in at
// its end; the cursor stays). It wraps as a VT100 does: after the last column
// is written the cursor stays on it with a wrap pending, the next character
// goes on to the next row, and CR, a cursor move, an erase, an insert or a
// delete ends the pending state. Each row remembers whether the text wrapped
// from it into the next (an insert or a delete leaves that as it was), and an
// erase of a whole row ends that for the row above too (tmux does so), as
// `reflow` and `text` count on. ESC [ m sets the style of what is written
// next (0 or none: plain; 2: faint; 4: underlined; 31: red), which neither
// ends a pending wrap nor touches what is erased. Any other byte or sequence, and what
// terminals do differently (a move other than CR, a line feed, a backspace,
// an erase, an insert or a delete while a wrap is pending; a wide character
// in the last column, which some wrap and some cut; an insert or a delete
// that cuts a wide character in two), are faults: the first one is kept, and
// `ok()` turns false. Rows that go off the top, and the screen erased from
// its top left corner, go into a scrollback, as on tmux and GNU screen. Widths come from the editor's own `columnsOf`, as a
// terminal and the program must agree on them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/utf8.h"

class Screen {
public:
    Screen(int columns, int rows);

    // Blank, as if just made with that size, its memory kept.
    void reset(int columns, int rows);

    // Takes bytes as the terminal would, in pieces of any size.
    void feed(std::string_view bytes);

    // Takes a new size as xterm does, without reflowing: rows and columns
    // are cut or padded with blanks, the cursor kept inside and on its row
    // (the rows scroll up when it would fall below the last one).
    void resize(int columns, int rows);

    // Takes a new width as tmux does: each run of rows that wrapped into one
    // another is one line, laid out again on the new width (a wide character
    // that does not fit goes to the next row), and the cursor keeps its place
    // in its line. Every row counts, blank ones too: when they come to more
    // than the screen has, the top ones go off it (tmux keeps the bottom), but
    // not the cursor's.
    void reflow(int columns);

    // The text shown on row `r` (UTF-8), blanks and spaces at its end left out.
    [[nodiscard]] std::string row(int r) const;

    // The style of each character on row `r`, one letter a character as
    // `row` has them: ' ' plain, 'h' faint (the hint), 'u' underlined, 'r'
    // underlined in red, '?' any other; spaces at its end left out.
    [[nodiscard]] std::string styles(int r) const;

    // What was written into rows `first` to `last`, in order, with no blank
    // cell in it: a line that wrapped over those rows, whole.
    [[nodiscard]] std::string text(int first, int last) const;

    // What was written from row `first` up to the cursor, in the same way.
    [[nodiscard]] std::string textBeforeCursor(int first) const;

    [[nodiscard]] int cursorRow() const { return cursorY; }
    [[nodiscard]] int cursorColumn() const { return cursorX; }
    [[nodiscard]] bool wrapPending() const { return pending; }
    // Whether the text wrapped from row `r` into the next one.
    [[nodiscard]] bool wraps(int r) const { return wraps_[rowIndex(r)] != 0; }
    [[nodiscard]] int columns() const { return width; }
    [[nodiscard]] int rows() const { return height; }
    // How many rows have scrolled off the top since the start.
    [[nodiscard]] int scrolled() const { return scrolledOff; }
    // The scrollback, oldest first: the rows that went off the top, and the
    // rows that an erase of the whole screen from its top left corner (ESC [ J
    // there, ESC [ 2 J anywhere) copied into it, as tmux (scroll-on-clear)
    // and GNU screen do, each as `row` shows it; and how many such erases
    // copied a row that was not blank.
    [[nodiscard]] const std::vector<std::string>& scrollback() const { return history; }
    [[nodiscard]] int clears() const { return cleared; }

    // No fault so far; otherwise `fault()` says what came, and where.
    [[nodiscard]] bool ok() const { return problem.empty(); }
    [[nodiscard]] const std::string& fault() const { return problem; }

private:
    struct Cell {
        char32_t c = 0;           // 0: blank, never written or erased
        std::uint8_t half = 0;    // 1: the left half of a wide character, 2: its right half
        std::uint32_t marks = 0;  // where its combining characters start in `marks`
        std::uint32_t markCount = 0;
        std::uint8_t style = 0;  // FAINT, UNDERLINE, RED
    };
    static constexpr std::uint8_t FAINT = 1;
    static constexpr std::uint8_t UNDERLINE = 2;
    static constexpr std::uint8_t RED = 4;
    void setStyle();
    struct Line {
        std::vector<Cell> cells;
        bool wrapped = false;  // the text went on to the next row by the wrap
    };

    void take(char32_t c);
    void control(char32_t c);
    void sequence(char final);
    void put(char32_t c, int columns);
    void join(char32_t mark);
    void blank(int y, int x);
    void erase(int y, int from, int to);
    // ESC [ n @ and ESC [ n P on the cursor's row.
    void insert(int n);
    void remove(int n);
    // Whether the cell at `x` on the cursor's row is the right half of a
    // wide character, which an insert or a delete there would cut (flagged).
    bool cutsWide(int x);
    void lineFeed();
    // Into the scrollback: the top `count` rows, or those of the whole
    // screen down to the last that is not blank.
    void keep(int count);
    void keepScreen();
    // Row `y` of the screen, counted from its top, and whether it wrapped.
    [[nodiscard]] std::size_t rowIndex(int y) const {
        return (top + static_cast<std::size_t>(y)) % static_cast<std::size_t>(height);
    }
    std::span<Cell> cells(int y) {
        return {grid.data() + rowIndex(y) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width)};
    }
    // A row's cells as `row` shows them.
    [[nodiscard]] std::string shown(std::span<const Cell> cells) const;
    // Appends `shown`, the cell's character, and the marks that combine with it.
    void appendCell(std::string& out, const Cell& cell, char32_t shown) const;
    [[nodiscard]] std::span<const Cell> cells(int y) const {
        return {grid.data() + rowIndex(y) * static_cast<std::size_t>(width),
                static_cast<std::size_t>(width)};
    }
    std::uint8_t& wrapped(int y) { return wraps_[rowIndex(y)]; }
    // The rows one by one from the top, for resizing, and back.
    [[nodiscard]] std::vector<Line> lines() const;
    void store(const std::vector<Line>& rows);
    void flag(const char* what);

    int width = 1;
    int height = 1;
    // The rows' cells, end to end, the top row at `top` and the others after
    // it in turn (the first ones after the last), so that a scroll moves none.
    std::vector<Cell> grid;
    std::vector<std::uint8_t> wraps_;  // each row's wrap flag, in the same order
    // Each row's cells past which none has been written since it was last
    // blank, in the same order; and the width the rows were laid out with.
    std::vector<int> reach_;
    std::size_t rowWidth = 0;
    std::size_t top = 0;
    std::u32string marks;  // the combining characters of every cell, end to end
    int cursorX = 0;
    int cursorY = 0;
    bool pending = false;  // the last column is written; the next character wraps
    std::uint8_t pen = 0;  // the style of what is written next
    int scrolledOff = 0;
    std::vector<std::string> history;
    int cleared = 0;
    std::string problem;
    std::size_t fed = 0;  // bytes taken so far, to say where a fault was

    // The reader's state between bytes.
    enum class State { Text, Escape, Sequence } state = State::Text;
    editor::Utf8Reader utf8;  // a UTF-8 character being read
    int parameters[2] = {0, 0};
    int parameterCount = 0;
    bool badSequence = false;
};
