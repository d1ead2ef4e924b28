// The screen behind the terminal in memory (system/memory_terminal.h), which
// answers where its cursor is: the screen model, of either kind of terminal
// on a change of width, one that cuts its rows (xterm, pyte) or one that
// wraps them again (tmux). Bracketed paste's marks, which the model does not
// take, are left out of what it is given.
#pragma once

#include <string>
#include <string_view>

#include "screen_model.h"
#include "system/memory_terminal.h"

class AnsweringScreen : public memory_terminal::Display {
public:
    // `row`: where the run starts, below as many rows of what was written
    // before (on a terminal that wraps its rows again, the blank rows below
    // count too, and a line that grows there pushes the top rows off).
    explicit AnsweringScreen(bool rewrapping, int row = 0) : rewraps(rewrapping), startRow(row) {}

    void reset(int columns, int rows) override {
        screen.reset(columns, rows);
        for (int r = 0; r < startRow; ++r) {
            screen.feed("~\r\n");
        }
        held.clear();
    }

    void written(std::string_view bytes) override {
        held += bytes;
        for (const std::string_view mark : {"\x1b[?2004h", "\x1b[?2004l"}) {
            for (std::size_t at = held.find(mark); at != std::string::npos; at = held.find(mark)) {
                held.erase(at, mark.size());
            }
        }
        // A mark may be cut between two writes: its start waits for the rest.
        const std::size_t start = held.rfind('\x1b');
        const std::size_t keep =
            start != std::string::npos && std::string_view("\x1b[?2004h").starts_with(
                                              std::string_view(held).substr(start))
                ? start
                : held.size();
        screen.feed(std::string_view(held).substr(0, keep));
        held.erase(0, keep);
    }

    void resized(int columns) override {
        if (columns == screen.columns()) {
            return;
        }
        if (rewraps) {
            screen.reflow(columns);
        } else {
            screen.resize(columns, screen.rows());
        }
    }

    [[nodiscard]] int cursorRow() const override { return screen.cursorRow() + 1; }
    [[nodiscard]] int cursorColumn() const override { return screen.cursorColumn() + 1; }

    Screen screen{80, 24};

private:
    bool rewraps;
    int startRow;
    std::string held;  // the start of a mark, cut off by the end of a write
};
