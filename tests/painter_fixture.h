// What the painter's tests share: a painter drawing onto a screen model, and
// what the screen should show of a line, worked out apart from the painter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/screen.h"
#include "screen_model.h"

namespace onscreen {

// A painter drawing onto a screen model, below a row that holds "~" and
// `above` rows of "." before it (what the program wrote before), the rows
// many enough that nothing scrolls.
struct Terminal {
    Screen screen;
    editor::Painter painter;
    std::string sent;  // what the last call sent

    explicit Terminal(int width, bool dumb = false, int height = 400, int above = 0);
    void draw(std::string_view prompt, std::string_view text, std::size_t cursor);
    void finish();
};

// `text` as the painter draws it from the first column of a screen `width`
// wide: as `shown` has it, with a space in the last column of a row where a
// wide character does not fit and goes on to the next. (The lines drawn
// here have no ^ of their own.)
std::string drawnAt(std::string_view text, int width);

// The screen shows the row above (unless a terminal that reflows pushed it
// off the top), then the prompt and the text once and nothing else, with the
// cursor `cursor` bytes into the text.
void expectShown(const Terminal& t, std::string_view prompt, std::string_view text,
                 std::size_t cursor);

// The columns that `text` (UTF-8, as `shown` writes it) takes.
int columnsIn(std::string_view text);

// The rows that `line` takes from the first column of a screen `width`
// wide, as the painter draws it, each as the screen model shows a row.
std::vector<std::string> rowsDrawn(std::string_view line, int width);

// The screen shows rows of the prompt and the text in order around the
// cursor, which is where it should be, blank rows below the line's end, and
// the rows shown wrap into one another, one line for the terminal.
void expectWindow(const Terminal& t, std::string_view prompt, std::string_view text,
                  std::size_t cursor);

}  // namespace onscreen
