// The terminal's side of line editing: whether to edit at all, the terminal
// set up for one line and given back after it, its size, the bytes typed and
// the drawing written, and the signals that arrive meanwhile. One file per
// platform implements it: terminal_posix.cpp, whose system calls go through
// terminal_calls.h, so that a terminal in memory can stand in for them, and
// terminal_windows.cpp, the Windows console, where the console's modes stand
// for the terminal's and what belongs to signals and job control alone does
// nothing (that file says what each comes to). Nothing here opens a file or
// reads a terminal database.
#pragma once

#include <string_view>

#include "editor/editor.h"

namespace editor::terminal {

// Whether lines are to be edited on the terminal at `in` and `out`: `out`
// is a terminal, as the caller has found (its output is line buffered for
// it), and so is `in`, which echoes what is typed, a line at a time (ECHO and
// ICANON on). Remembers the terminal's settings as found, to give them back,
// and installs the handlers of the signals that may come while a line is
// edited, learning at once which the program was started with ignored (those
// stay ignored). Called once, first; `close` undoes it.
bool open(int in, int out);

// The signal dispositions as they were before `open`; at the end of the run.
void close() noexcept;

// The editor's options for this terminal: the one-row painter where TERM is
// dumb, empty or unset; no key for a signal that was ignored at the start;
// no colour where NO_COLOR is set and not empty.
Options options();

// The window's size; 80 columns by 24 rows when the terminal cannot tell.
Size size();

// A clock in milliseconds that only goes forward, for deadlines that run
// from a moment rather than from the last key.
long long milliseconds();

// What came from the terminal.
enum class Input {
    Bytes,     // bytes were typed (or pasted): at least one
    Resized,   // the window changed its size
    Resumed,   // the program was stopped and has been continued: draw afresh
    End,       // the terminal has no more to read
    TimedOut,  // nothing came before the deadline `read` was given
    Failed,    // the terminal could not be read; errno tells why
};

// The terminal set up for editing one line, for as long as this lives: raw
// mode (every key arrives as typed, none is echoed and none raises a
// signal), the handlers of the signals that may arrive meanwhile, and
// bracketed paste when `paste`. An outside SIGINT, SIGQUIT, SIGTERM or
// SIGHUP gives the terminal back and ends the program by that signal; a
// SIGTSTP gives it back and stops, and `read` reports Resumed once the
// program is continued; SIGWINCH makes `read` report Resized. A way out
// made by a signal writes without waiting: a terminal that takes no output
// (a stalled one, a pseudo-terminal nobody reads) cannot keep the program
// from ending, and its modes are given back all the same.
class Editing {
public:
    explicit Editing(bool paste);
    ~Editing();  // the terminal and the signals as they were before
    Editing(const Editing&) = delete;
    Editing& operator=(const Editing&) = delete;

    // Waits for what is typed, and reads all the terminal has of it (up to
    // 4 KiB) into `bytes`, valid until the next call; or for a signal that
    // the editor acts on; or, when `milliseconds` is not -1, until that
    // many have passed with nothing typed (a signal that the editor does not
    // act on may start them again).
    Input read(std::string_view& bytes, int milliseconds = -1);

    // Writes `drawing` whole (a non-blocking terminal is waited on); false
    // when the terminal cannot take it.
    bool write(std::string_view drawing);

    // What the screen shows now: a line whose drawing has `rowsBelow` rows
    // below the cursor's, or, when -1, none (its last drawing ended it). Any
    // way out, a signal's too, first moves past those rows and ends the line.
    static void showing(int rowsBelow) noexcept;

    // Writes `last`, the drawing that ends the line, and gives the terminal
    // back, in one write.
    void close(std::string_view last);

    // Ctrl-Z: stops the program as the terminal's key would have; `read`
    // reports Resumed once it is continued.
    static void stop();

    // Ctrl-\: quits as the terminal's key would have, the terminal given back.
    static void quit();
};

// Ends the line shown (see `showing`), if one is being edited, and gives the
// terminal back as it was found. Allocates nothing: a way out when memory
// has run out.
void restore() noexcept;

}  // namespace editor::terminal
