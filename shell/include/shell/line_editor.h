// Line editing for a person at a terminal, with the program's own editor
// (editor/): the editing keys, history of this run, Tab completion through a
// callback, Ctrl-C to take back a half-typed command. The console reads
// through it only when both standard input and output are terminals (on
// Windows, consoles that process virtual-terminal output) that echo and read
// by line; a build without line editing reads plainly everywhere.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "editor/marks.h"
#include "shell/completion.h"

// How reading one line ended.
enum class LineRead {
    Line,       // the line was read, with its line end
    End,        // Ctrl-D at an empty line: the end of the input
    Withdrawn,  // Ctrl-C: what was typed of the current command is taken back
    Failed,     // the terminal could not be read; errno tells why
};

// Shows `prompt`, the text written since the last line end, and reads one
// line into `line`, which stays valid until the next call.
using ReadLine = std::function<LineRead(std::string_view prompt, std::string_view& line)>;

// What Tab offers for the word that ends `before`, the line up to the
// cursor: at most `limit` matches.
using Completer = std::function<Completion(std::string_view before, std::size_t limit)>;

class LineEditor {
public:
    // The editor for the terminal at `in` and `out` (which the caller found
    // to be a terminal), completing through `complete` and drawing the line
    // marked where `marks` says; null when `in` is no
    // terminal, or one that does not echo a line at a time, and in a build
    // that reads plainly.
    static std::unique_ptr<LineEditor> open(int in, int out, Completer complete,
                                            editor::MarkLine marks = nullptr);
    ~LineEditor();

    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // Reads one line as ReadLine describes.
    LineRead readLine(std::string_view prompt, std::string_view& line);

    // Gives the terminal back as the program found it, if an editor changed
    // it; for a way out that skips the editor's own (out of memory).
    static void restoreTerminal();

    struct State;  // the editor's side, out of sight of the console

private:
    explicit LineEditor(std::unique_ptr<State> opened);

    std::unique_ptr<State> state;
};
