// The line editor, free of any terminal and any platform: bytes as a
// terminal sends them go in, one at a time; the bytes to draw come out, and
// what the line came to. Keys (keys.h) are turned into commands by one table
// (bindings.h), the line (line.h) applies them, the painter (screen.h) draws
// it. The terminal's own side (raw mode, signals, reading and writing) is in
// terminal.h. The editor knows nothing of what the lines mean: completion is
// a callback.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/marks.h"
#include "editor/widths.h"

namespace editor {

// What Tab offers for the word that ends the text before the cursor.
struct Matches {
    std::size_t typed = 0;           // how many bytes of the word are already typed
    std::vector<std::string> words;  // the first matches, in the order to list them
    std::size_t more = 0;            // how many further matches were left out
    bool complete = false;           // a single match: the word ends after it
};

// Completes `before`, the line up to the cursor; lists at most `limit` matches.
using Complete = std::function<Matches(std::string_view before, std::size_t limit)>;

// The longest text that every one of `words` begins with, which Tab inserts.
std::string commonPrefix(const std::vector<std::string>& words);

// A terminal's size in columns and rows, each at least 1.
struct Size {
    int columns = 80;
    int rows = 24;
};

// Where the terminal reports its cursor (ESC [ row ; column R), counted from 1.
struct CursorReport {
    int row = 1;
    int column = 1;
};

// What a key made of the line.
enum class Event {
    None,       // editing goes on
    Line,       // Enter: `line()` holds the line, with its line end
    End,        // Ctrl-D at an empty line: the end of the input
    Withdrawn,  // Ctrl-C: the line is taken back
    Suspend,    // Ctrl-Z: the caller stops the program, then calls `redraw`
    Quit,       // Ctrl-\: the caller quits as the terminal's key would
};

struct Options {
    bool dumb = false;      // the one-row painter: TERM dumb, empty or unset
    bool interrupt = true;  // Ctrl-C withdraws the line; off, it does nothing
    bool suspend = true;    // Ctrl-Z is Event::Suspend; off, it does nothing
    bool quit = true;       // Ctrl-\ is Event::Quit; off, it does nothing
    bool zEnds = false;     // with suspend off, Ctrl-Z at an empty line is the end of
                            // the input, as at a Windows console
    bool colour = true;     // marks may be drawn in colour: NO_COLOR is unset or empty
};

class Editor {
public:
    // Tab completes through `complete`; the line is drawn marked where
    // `marks` says (not by the one-row painter). Either may be null.
    Editor(Complete complete, Options options, MarkLine marks = nullptr);
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Starts a new line after `prompt` (the text written since the last line
    // end) on a terminal of `size`, and appends its drawing to `out`.
    void begin(std::string_view prompt, Size size, std::string& out);

    // Takes one byte typed at the terminal; appends what it draws to `out`.
    // A key sent as several bytes acts once its last byte has come.
    Event feed(unsigned char byte, std::string& out);

    // Takes the bytes of one read, up to the one whose key makes an event
    // (`used` says how many were taken), and draws the line once, after
    // them: keys typed ahead, and pastes, are drawn as they stand at the end.
    Event feed(std::string_view bytes, std::string& out, std::size_t& used);

    // The two halves of `feed`: `take` takes one byte and acts on its key,
    // drawing only what an event draws (the line it ends, a listing, a
    // withdrawn line); `draw` then draws the line once for all the bytes
    // taken since it was last drawn, or nothing if they changed nothing.
    Event take(unsigned char byte, std::string& out);
    void draw(std::string& out);

    // The terminal changed its size: the line is drawn again for it. With
    // `report`, where the terminal put the cursor on the new size, asked
    // after the change: it tells the painter how the terminal moved the rows
    // of the line (see screen.h).
    void resize(Size size, std::string& out, std::optional<CursorReport> report = std::nullopt);

    // The graphemes that terminals draw in different widths (widths.h):
    // the kinds drawn so far, a bit each, and how the terminal was found to
    // draw the sample of one, which the line is drawn by from the next
    // drawing on. Whether that changes the rule: the line is then drawn
    // again whole at the next `resize`, or at the next key.
    [[nodiscard]] unsigned disputed() const;
    bool measured(Disputed kind, int columns);

    // The screen no longer shows the line (after a stop and `fg`): it is
    // drawn afresh on a row of its own.
    void redraw(std::string& out);

    // After Event::Line: the line as typed, with a line end ("\n") after it.
    // Valid until the next call of `begin`.
    [[nodiscard]] std::string_view line() const;
    // After Event::Line: whether the line went into the history.
    [[nodiscard]] bool remembered() const;

    // Between lines: adds `line` (without a line end) to the history, as an
    // entered line goes there (a history kept from an earlier run).
    void remember(std::string_view line);

    // Whether a bracketed paste has begun and not yet ended: a line that a
    // pasted line end ended is followed by more of the paste.
    [[nodiscard]] bool pasting() const;

    // What is being edited now and where the cursor is, as bytes into it.
    [[nodiscard]] std::string_view text() const;
    [[nodiscard]] std::size_t cursor() const;

    // How many rows of the line as drawn lie below the cursor's: a way out
    // that must end the line (out of memory, a failed read) moves down past
    // them first.
    [[nodiscard]] int rowsBelowCursor() const;

    struct State;  // the line, the key reader and the painter

private:
    std::unique_ptr<State> state;
};

}  // namespace editor
