// Line editing for a person at a terminal: the editing keys, history of this
// run, Tab completion of command words and stored values, Ctrl-C to take
// back a half-typed command. The console reads through it only when both
// standard input and output are terminals; a build without a line-editing
// library has none, and reads plainly everywhere.
#pragma once

#include <memory>
#include <string_view>

#include "storage/int_set.h"

class LineEditor {
public:
    // The editor for this process's terminal, completing from `table`, which
    // must outlive it; null when standard input or output is not a terminal,
    // or when the build has no line editing.
    static std::unique_ptr<LineEditor> open(const IntSet& table);
    ~LineEditor();

    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    enum class Read {
        Line,       // `line` holds the line, with its line end
        End,        // Ctrl-D at an empty line: the end of the input
        Withdrawn,  // Ctrl-C: what was typed of the current command is taken back
        Failed,     // the terminal could not be read; errno tells why
    };

    // Shows `prompt`, the text written since the last line end, and lets the
    // person edit one line. `line` stays valid until the next call.
    Read readLine(std::string_view prompt, std::string_view& line);

    struct State;  // the library's side, out of sight of the console

private:
    explicit LineEditor(std::unique_ptr<State> opened);

    std::unique_ptr<State> state;
};
